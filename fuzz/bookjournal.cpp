// Book files with a journal beside them, as a writer that was stopped leaves one: the input is
// the journal's length (4 bytes, little-endian), the journal, then the book file. Opening the
// book puts the journal back when it is the book's own, else sets it aside; either way the
// book never grows by it (a journal holds only bytes the book had), and its keys and nodes read
// as the book target reads them.
#include <filesystem>
#include <fstream>

#include "base/book/localbook.h"
#include "base/book/ref.h"
#include "base/book/refs.h"
#include "base/core/factory.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "fuzz/fuzzing.h"

namespace {

constexpr int32_t kMostKeys = 200;
constexpr uint32_t kLengthSize = 4;

void write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The journals set aside by earlier inputs go, so that every input meets the same folder.
void clearFolder(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kLengthSize) return 0;
    uint32_t length = 0;
    for (uint32_t i = 0; i < kLengthSize; ++i) length |= uint32_t(data[i]) << (8 * i);
    if (length > size - kLengthSize) return 0;
    CFactory::CreateInstance();
    const std::filesystem::path folder = tlfuzz::ScratchFolder();
    clearFolder(folder);
    const std::filesystem::path path = folder / "journal.tov";
    const uint8_t* journal = data + kLengthSize;
    const size_t bookSize = size - kLengthSize - length;
    write(path, journal + length, bookSize);
    write(path.string() + "-journal", journal, length);
    TPtr<CLocalBook> book = new CLocalBook(path.c_str());
    const bool opened = book->Open();
    tlfuzz::Require(std::filesystem::file_size(path) <= bookSize,
                    "a journal put back stays within its book");
    if (!opened) return 0;
    if (TPtr<CRefs> refs = book->GetFile()) {
        TPtr<CRecord> key = new CRecord;
        int32_t keys = 0;
        for (bool more = refs->GetFirstKey(key); more && keys < kMostKeys;
             more = refs->GetNextKey(key), ++keys) {
            TPtr<CRef> node = new CRef(uint32_t(StrToLong(key->GetField(2).c_str())));
            book->GetManifest(node);
            book->GetContent(node);
        }
    }
    book->Close();
    return 0;
}
