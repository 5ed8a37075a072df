// Templates: any document runs as a template script in the sandbox (no file outside the scratch
// folder, no program, no other host) and fails with a message or makes its output.
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/xtext/xtext.h"
#include "fuzz/fuzzing.h"
#include "fuzz/sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tlfuzz::Sandbox sandbox;
    TPtr<CVars> vars = new CVars;
    TPtr<CXText> text = new CXText(tlfuzz::BlockOf(data, size), vars);
    if (text->Evaluate("")) text->GetOutput();
    return 0;
}
