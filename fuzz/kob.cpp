// Compiled modules: any file is read by the module reader, or refused with a message; what reads
// is adopted as a loaded module whose code decodes within its procedures, and the dumper lists
// any file without crashing.
#include <fstream>

#include "base/core/riff.h"
#include "language/compiler/dezintra.h"
#include "language/compiler/modfile.h"
#include "language/compiler/opcodes.h"
#include "language/runtime/frame.h"
#include "language/runtime/moddesc.h"
#include "fuzz/fuzzing.h"

namespace {

void adopt(aModImage&& image) {
    TPtr<CModDesc> desc = new CModDesc("FUZZ");
    desc->Adopt(std::move(image));
    for (size_t n = 0; n < desc->procs.size(); ++n) {
        if (!desc->procs[n].code) continue;
        aFrame frame(desc, nullptr, 1, int16_t(n));
        for (const uint32_t* pc = frame.bod; pc < frame.end;) {
            const anIR ir = anIR::Decode(*pc);
            tlfuzz::Require(ir.op < opCount, "a read module holds only known instructions");
            pc += 1 + InlineCount(ir);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string kob = (tlfuzz::ScratchFolder() / "FUZZ.kob").string();
    const std::string lst = (tlfuzz::ScratchFolder() / "FUZZ.lst").string();
    std::ofstream(kob, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    TPtr<CRifList> rif = new CRifList(kFormModule);
    if (rif->Load(kob.c_str())) {
        aModImage image;
        if (image.Read(*rif)) adopt(std::move(image));
    }
    CDeZintra dumper;
    dumper.DeZintraer(kob.c_str(), lst.c_str(), "");
    return 0;
}
