// Book files: any file opens as a book or is refused; an opened book's keys are walked and every
// node they name is read (descriptor, manifest, content, parts), a bounded number of steps.
#include <fstream>

#include "base/book/localbook.h"
#include "base/book/ref.h"
#include "base/book/refs.h"
#include "base/core/factory.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "fuzz/fuzzing.h"

namespace {

constexpr int32_t kMostKeys = 2000;
constexpr int16_t kMostParts = 4;

void readNode(CLocalBook& book, uint32_t location) {
    TPtr<CRecord> desc = new CRecord;
    book.GetDesc(location, desc);
    TPtr<CRef> node = new CRef(location);
    book.GetManifest(node);
    book.GetContent(node);
    for (int16_t part = 0; part < kMostParts; ++part) book.ReadPart(node, part, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CFactory::CreateInstance();
    const std::string path = (tlfuzz::ScratchFolder() / "fuzz.tov").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    TPtr<CLocalBook> book = new CLocalBook(path.c_str());
    if (!book->Open()) return 0;
    if (TPtr<CRefs> refs = book->GetFile()) {
        TPtr<CRecord> key = new CRecord;
        int32_t keys = 0;
        for (bool more = refs->GetFirstKey(key); more && keys < kMostKeys;
             more = refs->GetNextKey(key), ++keys)
            readNode(*book, uint32_t(StrToLong(key->GetField(2).c_str())));
    }
    book->Close();
    return 0;
}
