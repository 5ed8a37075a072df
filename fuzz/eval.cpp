// String expressions: any text is evaluated in the infix and the postfix form, parsed, and has its
// variables resolved.
#include "base/xtext/eval.h"
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = tlfuzz::CTextOf(data, size);
    TPtr<CEval> eval = new CEval;
    eval->Evaluate(text.c_str(), efInfix);
    eval->Evaluate(text.c_str(), efPostfix);
    eval->Parse(text.c_str());
    eval->Resolve(text.c_str());
    return 0;
}
