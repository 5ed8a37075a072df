// The HTML cleaner: any page is cleaned into markup the document loader reads or refuses.
#include "base/dom/document.h"
#include "base/dom/htmlclean.h"
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPtr<HTMLCleaner> cleaner = new HTMLCleaner;
    cleaner->Clean(tlfuzz::BlockOf(data, size));
    TPtr<CDocument> document = new CDocument;
    if (document->LoadHTML(tlfuzz::BlockOf(data, size))) {
        TPtr<CBlock> out = new CBlock;
        document->SaveEx(out);
    }
    return 0;
}
