// The template XML reader: any file is cut into top-level pieces, each of which the document
// loader then reads or refuses, until the end or an error.
#include <fstream>

#include "base/core/file.h"
#include "base/dom/document.h"
#include "base/xtext/xmlfile.h"
#include "fuzz/fuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = (tlfuzz::ScratchFolder() / "pieces.xml").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    TPtr<CXMLFile> reader = new CXMLFile(path.c_str(), "");
    // Each piece is at least one byte of the input, so the input's size bounds the pieces.
    for (size_t n = 0; n <= size; ++n) {
        TPtr<CBlock> piece = reader->GetXML();
        if (!piece) return 0;
        TPtr<CDocument> document = new CDocument;
        document->LoadEx(piece);
    }
    tlfuzz::Broken("the reader ends within the input");
}
