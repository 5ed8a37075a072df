// Zintra source: any text compiles or is refused with a message; what compiles is written as a
// compiled module, which the module reader takes and the dumper lists.
#include "base/core/riff.h"
#include "base/core/strlist.h"
#include "language/compiler/dezintra.h"
#include "language/compiler/modfile.h"
#include "language/runtime/zintrel.h"
#include "language/zintra.h"
#include "window/system/events/system.h"
#include "fuzz/fuzzing.h"

namespace {

TPtr<CStrList> linesOf(const std::string& text) {
    TPtr<CStrList> lines = new CStrList;
    for (size_t begin = 0; begin <= text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        lines->StrInsert(text.substr(begin, end - begin).c_str(), atTail);
        begin = end + 1;
    }
    return lines;
}

CZintrel& runtime() {
    static const bool made = [] {
        CSystem::CreateInstance();
        CSystem::GetInstance()->KivsPath(TL_KIVS);
        return true;
    }();
    static CZintrel zintrel;
    (void)made;
    return zintrel;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte asks for debug names, which add the chunks the debugger reads.
    const bool debug = (data[0] & 1) != 0;
    const std::string text = tlfuzz::CTextOf(data + 1, size - 1);
    TPtr<CRifList> rif = new CRifList;
    if (!runtime().Compile(linesOf(text), rif, debug)) return 0;
    const std::string kob = (tlfuzz::ScratchFolder() / "FUZZ.kob").string();
    const std::string lst = (tlfuzz::ScratchFolder() / "FUZZ.lst").string();
    tlfuzz::Require(rif->Save(kob.c_str()), "a compiled module is written");
    // A procedure unit is written under a form of its own.
    TPtr<CRifList> again = new CRifList(rif->FormID());
    tlfuzz::Require(again->Load(kob.c_str()), "a written module is read");
    aModImage image;
    // An empty unit ("module m endmodule" on one line) compiles to no NAME chunk: the reader
    // refuses it, as the loader does, and there is nothing to list.
    if (!rif->FindChunk(kChunkName)) {
        tlfuzz::Require(!image.Read(*again), "an empty unit is refused");
        return 0;
    }
    tlfuzz::Require(image.Read(*again), "a compiled module's chunks decode", image.Message());
    CDeZintra dumper;
    dumper.DeZintraer(kob.c_str(), lst.c_str(), "");
    return 0;
}
