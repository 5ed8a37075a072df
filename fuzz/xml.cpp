// XML documents: any bytes load or are refused; a loaded document that saves loads again, and
// saves to the same markup.
#include "base/dom/document.h"
#include "fuzz/fuzzing.h"

namespace {

std::string saved(TPtr<CDocument> document, bool& ok) {
    TPtr<CBlock> out = new CBlock;
    ok = document->SaveEx(out);
    return ok ? tlfuzz::TextOf(out) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPtr<CDocument> document = new CDocument;
    if (!document->LoadEx(tlfuzz::BlockOf(data, size))) return 0;
    bool ok = false;
    const std::string first = saved(document, ok);
    if (!ok) return 0;
    TPtr<CDocument> again = new CDocument;
    tlfuzz::Require(again->LoadEx(tlfuzz::BlockOf(reinterpret_cast<const uint8_t*>(first.data()),
                                                  first.size())),
                    "a saved document loads again", first);
    const std::string second = saved(again, ok);
    tlfuzz::Require(ok && second == first, "a reloaded document saves to the same markup",
                    first + "\n----\n" + second);
    return 0;
}
