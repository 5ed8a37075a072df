#include "base/book/journal.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "base/book/bytes.h"
#include "base/core/paths.h"
#include "base/core/syslog.h"

namespace {

constexpr char kMagic[8] = {'T', 'V', 'J', 'R', 'N', 'L', '0', '2'};
constexpr uint32_t kCheckedHead = 24;
constexpr uint32_t kHeaderSize = kCheckedHead + 4;
// A record's offset and length before its bytes, and its check after them.
constexpr uint32_t kRecordHead = 8;
constexpr uint32_t kCheckSize = 4;
// The most a journal object keeps of its record buffer between saves.
constexpr size_t kKeptBuffer = 256 * 1024;
// The journals set aside beside one book: "<book>-journal.1.bak" up to this number.
constexpr uint32_t kMostSetAside = 999;

// A check of the bytes that a record cut short or never synced fails: eight bytes at a time,
// multiplied and folded, so that saving a large part costs little beside copying it. Records are
// checked under their journal's seed: bytes left in the file by an earlier journal fail.
uint32_t checkOf(const char* bytes, size_t n, uint64_t seed = 0) {
    uint64_t h = (0x6A09E667F3BCC908ull ^ n) + seed * 0xBF58476D1CE4E5B9ull;
    const auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 32;
    };
    size_t at = 0;
    for (; at + 8 <= n; at += 8) mix(book::Get64(bytes + at));
    uint64_t tail = 0;
    for (size_t i = n; i > at; --i) tail = tail << 8 | uint8_t(bytes[i - 1]);
    mix(tail);
    return uint32_t(h);
}

// The seed of a journal's record checks: its counter and salt.
uint64_t seedOf(const char* header) {
    return book::Get64(header + 12) ^ uint64_t(book::Get32(header + 20)) << 17;
}

}  // namespace

aJournal::aJournal(const std::string& bookName)
    : path_(bookName + "-journal"), salt_(std::random_device()()) {}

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

bool aJournal::Start(CFile& book, uint64_t counter) {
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
    book::Put64(header + 12, counter);
    book::Put32(header + 20, salt_ += 0x9E3779B9u);
    book::Put32(header + kCheckedHead, checkOf(header, kCheckedHead));
    seed_ = seedOf(header);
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
                    checkOf(record, kRecordHead + range.length, seed_));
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

const char* aJournal::foreign(const std::string& bytes, const Binding& binding,
                              uint32_t bookSize, std::vector<size_t>& records) const {
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return "not a journal of this form";
    if (book::Get32(bytes.data() + kCheckedHead) != checkOf(bytes.data(), kCheckedHead)) {
        return "its header is damaged";
    }
    const uint32_t size = book::Get32(bytes.data() + 8);
    const uint64_t counter = book::Get64(bytes.data() + 12);
    const uint64_t seed = seedOf(bytes.data());
    if (size > bookSize) return "it began past the end of the book";
    if (binding.counter < counter || binding.counter - counter > 1) {
        return "it began at another change of the book";
    }
    for (size_t at = kHeaderSize; bytes.size() - at >= kRecordHead + kCheckSize;) {
        const char* record = bytes.data() + at;
        const uint64_t offset = book::Get32(record);
        const uint64_t length = book::Get32(record + 4);
        // Cut short, or never synced: no overwrite followed, and nothing after it counts.
        if (bytes.size() - at - kRecordHead - kCheckSize < length) break;
        const uint32_t check = book::Get32(record + kRecordHead + length);
        if (check != checkOf(record, kRecordHead + length, seed)) {
            break;
        }
        if (offset < binding.first || offset + length > size) return "a record lies outside it";
        records.push_back(at);
        at += kRecordHead + length + kCheckSize;
    }
    return nullptr;
}

// The last whole record is put back first.
bool aJournal::putBack(CFile& book, const std::string& bytes, const std::vector<size_t>& records) {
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

// Renamed, never replacing a journal set aside before.
aJournal::Recovery aJournal::setAside(const char* why) {
    for (uint32_t n = 1; n <= kMostSetAside; ++n) {
        const std::string aside = path_ + "." + std::to_string(n) + ".bak";
        uint32_t error = 0;
        if (FileExists(aside.c_str(), error)) continue;
        if (!RenameFile(path_.c_str(), aside.c_str(), error)) break;
        SysLog::Log('D', "aJournal: %s is not its book's journal (%s): set aside as %s",
                    path_.c_str(), why, aside.c_str());
        return Recovery::setAside;
    }
    SysLog::Log('D', "aJournal: %s is not its book's journal (%s) and cannot be set aside",
                path_.c_str(), why);
    fail(errFileWrite);
    return Recovery::failed;
}

aJournal::Recovery aJournal::RollBack(CFile& book, const Binding& binding) {
    failure_ = 0;
    drop();
    if (!Exists()) return Recovery::nothing;
    TPtr<CFile> journal = new CFile(path_.c_str());
    std::string bytes;
    bool read = journal->OpenInput();
    if (read) {
        bytes.resize(journal->Size());
        read = bytes.empty() || journal->ReadBlock(bytes.data(), uint32_t(bytes.size()), nullptr);
        journal->Close();
    }
    const uint32_t bookSize = book.Size();
    if (!read || book.CAtom::Error() != 0) {
        journal->Error();
        fail(errFileWrite);
        return Recovery::failed;
    }
    // A journal cut before its header was whole held no record yet.
    std::vector<size_t> records;
    if (bytes.size() >= kHeaderSize) {
        if (const char* why = foreign(bytes, binding, bookSize, records)) return setAside(why);
        if (!putBack(book, bytes, records)) {
            fail(errFileWrite);
            return Recovery::failed;
        }
    }
    uint32_t error = 0;
    if (!RemoveFile(path_.c_str(), error)) {
        fail(errFileWrite);
        return Recovery::failed;
    }
    return records.empty() ? Recovery::nothing : Recovery::putBack;
}
