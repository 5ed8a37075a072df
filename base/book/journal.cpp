#include "base/book/journal.h"

#include <algorithm>
#include <cstring>

#include "base/book/bytes.h"
#include "base/core/paths.h"

namespace {

constexpr char kMagic[8] = {'T', 'V', 'J', 'R', 'N', 'L', '0', '1'};
constexpr uint32_t kHeaderSize = 16;
// A record's offset and length before its bytes, and its check after them.
constexpr uint32_t kRecordHead = 8;
constexpr uint32_t kCheckSize = 4;
// The most a journal object keeps of its record buffer between saves.
constexpr size_t kKeptBuffer = 256 * 1024;

// A check of the bytes that a record cut short or never synced fails: eight bytes at a time,
// multiplied and folded, so that saving a large part costs little beside copying it.
uint32_t checkOf(const char* bytes, size_t n) {
    uint64_t h = 0x6A09E667F3BCC908ull ^ n;
    const auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 32;
    };
    size_t at = 0;
    for (; at + 8 <= n; at += 8) {
        mix(uint64_t(book::Get32(bytes + at)) | uint64_t(book::Get32(bytes + at + 4)) << 32);
    }
    uint64_t tail = 0;
    for (size_t i = n; i > at; --i) tail = tail << 8 | uint8_t(bytes[i - 1]);
    mix(tail);
    return uint32_t(h);
}

}  // namespace

aJournal::aJournal(const std::string& bookName) : path_(bookName + "-journal") {}

bool aJournal::Exists() const {
    uint32_t ignored = 0;
    return FileExists(path_.c_str(), ignored);
}

bool aJournal::fail(uint32_t code) {
    failure_ = code;
    return false;
}

void aJournal::drop() {
    if (file_ && file_->FileIsOpen()) file_->Close();
    file_ = TPtr<CFile>();
    saved_.clear();
}

bool aJournal::Start(CFile& book) {
    failure_ = 0;
    drop();
    bookSize_ = book.Size();
    if (book.CAtom::Error() != 0) return fail(errFileWrite);
    file_ = new CFile(path_.c_str());
    if (!file_->OpenOutput()) {
        file_ = TPtr<CFile>();
        return fail(errFileWrite);
    }
    char header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    book::Put32(header + 8, bookSize_);
    book::Put32(header + 12, checkOf(header, 12));
    if (file_->WriteBlock(header, kHeaderSize)) return true;
    drop();
    return fail(errFileWrite);
}

bool aJournal::saved(const Range& range) const {
    return std::any_of(saved_.begin(), saved_.end(), [&](const Range& r) {
        return range.offset >= r.offset && range.offset + range.length <= r.offset + r.length;
    });
}

bool aJournal::Save(CFile& book, const std::vector<Range>& ranges) {
    failure_ = 0;
    std::vector<Range> fresh;
    size_t total = 0;
    for (Range range : ranges) {
        if (range.offset >= bookSize_) continue;
        range.length = std::min(range.length, bookSize_ - range.offset);
        if (range.length == 0 || saved(range)) continue;
        fresh.push_back(range);
        total += kRecordHead + range.length + kCheckSize;
    }
    if (fresh.empty()) return true;
    // The buffer stays from one save to the next (up to kKeptBuffer): the bytes are copied in,
    // never cleared first.
    if (buffer_.size() < total) buffer_.resize(total);
    size_t at = 0;
    for (const Range& range : fresh) {
        char* record = buffer_.data() + at;
        at += kRecordHead + range.length + kCheckSize;
        book::Put32(record, range.offset);
        book::Put32(record + 4, range.length);
        if (!book.ReadBlockAt(range.offset, record + kRecordHead, range.length, nullptr)) {
            book.Error();
            return fail(errFileWrite);
        }
        book::Put32(record + kRecordHead + range.length,
                    checkOf(record, kRecordHead + range.length));
        saved_.push_back(range);
    }
    const bool written = file_->WriteBlock(buffer_.data(), uint32_t(total)) && file_->Flush();
    if (buffer_.size() > kKeptBuffer) std::vector<char>().swap(buffer_);
    return written || fail(errFileWrite);
}

bool aJournal::Finish() {
    failure_ = 0;
    drop();
    uint32_t error = 0;
    return RemoveFile(path_.c_str(), error) || fail(errFileWrite);
}

// Records are taken while they are whole; the last whole one is put back first.
bool aJournal::putBack(CFile& book, const std::string& bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0 ||
        book::Get32(bytes.data() + 12) != checkOf(bytes.data(), 12)) {
        return true;
    }
    const uint64_t size = book::Get32(bytes.data() + 8);
    std::vector<size_t> records;
    for (size_t at = kHeaderSize; bytes.size() - at >= kRecordHead + kCheckSize;) {
        const uint32_t offset = book::Get32(bytes.data() + at);
        const uint64_t length = book::Get32(bytes.data() + at + 4);
        if (bytes.size() - at - kRecordHead - kCheckSize < length) break;
        if (offset + length > size) break;
        const char* record = bytes.data() + at;
        if (book::Get32(record + kRecordHead + length) != checkOf(record, kRecordHead + length)) {
            break;
        }
        records.push_back(at);
        at += kRecordHead + length + kCheckSize;
    }
    for (auto at = records.rbegin(); at != records.rend(); ++at) {
        const char* record = bytes.data() + *at;
        if (!book.WriteBlockAt(book::Get32(record), record + kRecordHead,
                               book::Get32(record + 4))) {
            book.Error();
            return false;
        }
    }
    return true;
}

bool aJournal::RollBack(CFile& book) {
    failure_ = 0;
    drop();
    if (!Exists()) return true;
    TPtr<CFile> journal = new CFile(path_.c_str());
    std::string bytes;
    bool read = journal->OpenInput();
    if (read) {
        bytes.resize(journal->Size());
        read = bytes.empty() || journal->ReadBlock(bytes.data(), uint32_t(bytes.size()), nullptr);
        journal->Close();
    }
    if (!read) {
        journal->Error();
        return fail(errFileWrite);
    }
    if (!putBack(book, bytes)) return fail(errFileWrite);
    uint32_t error = 0;
    return RemoveFile(path_.c_str(), error) || fail(errFileWrite);
}
