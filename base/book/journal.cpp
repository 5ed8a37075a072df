#include "base/book/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "base/book/bytes.h"
#include "base/core/errors.h"
#include "base/core/paths.h"
#include "base/core/syslog.h"
#include "platform/os/fileops.h"

namespace {

constexpr char kMagic[8] = {'T', 'V', 'J', 'R', 'N', 'L', '0', '2'};
constexpr uint32_t kSizeAt = 8;
constexpr uint32_t kCounterAt = 12;
constexpr uint32_t kSaltAt = 20;
constexpr uint32_t kEndAt = 24;
constexpr uint32_t kCheckedHead = 28;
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
    return book::Get64(header + kCounterAt) ^ uint64_t(book::Get32(header + kSaltAt)) << 17;
}

bool cleared(const char* header) {
    return std::all_of(header, header + sizeof kMagic, [](char c) { return c == 0; });
}

}  // namespace

aJournal::aJournal(const std::string& bookName)
    : path_(bookName + "-journal"), salt_(std::random_device()()) {
    const size_t step = path_.rfind('/');
    folder_ = step == std::string::npos ? "." : step == 0 ? "/" : path_.substr(0, step);
}

bool aJournal::Exists() const {
    uint32_t ignored = 0;
    return FileExists(path_.c_str(), ignored);
}

bool aJournal::Hot() const {
    char head[sizeof kMagic];
    uint32_t done = 0;
    int32_t error = 0;
    return os::ReadHead(path_.c_str(), head, sizeof head, done, error) && done == sizeof head &&
           !cleared(head);
}

bool aJournal::fail(uint32_t code) {
    failure_ = code;
    return false;
}

void aJournal::drop() {
    if (file_.IsOpen()) file_.Close();
    saved_.clear();
    unsynced_ = false;
}

bool aJournal::writeHeader() {
    char header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    book::Put32(header + kSizeAt, bookSize_);
    book::Put64(header + kCounterAt, counter_);
    book::Put32(header + kSaltAt, salt_);
    book::Put32(header + kEndAt, end_);
    book::Put32(header + kCheckedHead, checkOf(header, kCheckedHead));
    seed_ = seedOf(header);
    return file_.WriteAt(0, header, kHeaderSize);
}

// The file is opened afresh for each journal: another process may have set the last one aside.
bool aJournal::Start(CFile& book, uint64_t counter) {
    failure_ = 0;
    drop();
    bookSize_ = book.Size();
    if (book.CAtom::Error() != 0) return fail(errFileWrite);
    made_ = !file_.Open(path_.c_str(), os::OpenMode::UpdateExistingCached);
    if (made_ && (file_.Error() != ENOENT || !file_.Open(path_.c_str(), os::OpenMode::UpdateCached)))
        return fail(errFileWrite);
    counter_ = counter;
    salt_ += 0x9E3779B9u;
    end_ = kHeaderSize;
    if (writeHeader()) return true;
    drop();
    return fail(errFileWrite);
}

bool aJournal::saved(const Range& range) const {
    return std::any_of(saved_.begin(), saved_.end(), [&](const Range& r) {
        return range.offset >= r.offset && range.offset + range.length <= r.offset + r.length;
    });
}

bool aJournal::Save(CFile& book, const std::vector<Range>& ranges, bool sync) {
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
    if (fresh.empty()) return !sync || Sync();
    if (total > UINT32_MAX - end_) return fail(errFileWrite);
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
    bool written = file_.WriteAt(end_, buffer_.data(), uint32_t(total));
    end_ += uint32_t(total);
    written = written && writeHeader();
    unsynced_ = true;
    if (buffer_.size() > kKeptBuffer) std::vector<char>().swap(buffer_);
    return (written && (!sync || Sync())) || fail(errFileWrite);
}

bool aJournal::Sync() {
    if (!unsynced_) return true;
    if (!file_.SyncData()) return fail(errFileWrite);
    int32_t error = 0;
    if (made_ && !os::SyncFolder(folder_.c_str(), error)) return fail(errFileWrite);
    made_ = false;
    unsynced_ = false;
    return true;
}

bool aJournal::Finish() {
    failure_ = 0;
    const bool done = clear();
    drop();
    return done || fail(errFileWrite);
}

// The header's bytes go to zero: nothing is left to put back. Not synced: a header that a power
// loss brings back belongs to a journal whose operation raised the counter, which is then only
// cleared again.
bool aJournal::clear() {
    const char zeros[kHeaderSize] = {};
    return file_.WriteAt(0, zeros, kHeaderSize);
}

const char* aJournal::foreign(const std::string& bytes, const Binding& binding,
                              uint32_t bookSize, std::vector<size_t>& records) const {
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return "not a journal of this form";
    if (book::Get32(bytes.data() + kCheckedHead) != checkOf(bytes.data(), kCheckedHead)) {
        return "its header is damaged";
    }
    const uint32_t size = book::Get32(bytes.data() + kSizeAt);
    const uint64_t counter = book::Get64(bytes.data() + kCounterAt);
    const uint64_t seed = seedOf(bytes.data());
    if (size > bookSize) return "it began past the end of the book";
    if (binding.counter < counter || binding.counter - counter > 1) {
        return "it began at another change of the book";
    }
    const size_t end = std::min<size_t>(bytes.size(), book::Get32(bytes.data() + kEndAt));
    for (size_t at = kHeaderSize; at <= end && end - at >= kRecordHead + kCheckSize;) {
        const char* record = bytes.data() + at;
        const uint64_t offset = book::Get32(record);
        const uint64_t length = book::Get32(record + 4);
        // Cut short, or never synced: no overwrite followed, and nothing after it counts.
        if (end - at - kRecordHead - kCheckSize < length) break;
        const uint32_t check = book::Get32(record + kRecordHead + length);
        if (check != checkOf(record, kRecordHead + length, seed)) break;
        if (offset < binding.first || offset + length > size) return "a record lies outside it";
        records.push_back(at);
        at += kRecordHead + length + kCheckSize;
    }
    return nullptr;
}

// The last whole record is put back first; the bytes put back are on the disk before the
// journal is cleared.
bool aJournal::putBack(CFile& book, const std::string& bytes, const std::vector<size_t>& records) {
    for (auto at = records.rbegin(); at != records.rend(); ++at) {
        const char* record = bytes.data() + *at;
        if (!book.WriteBlockAt(book::Get32(record), record + kRecordHead,
                               book::Get32(record + 4))) {
            book.Error();
            return false;
        }
    }
    if (records.empty() || book.SyncData()) return true;
    book.Error();
    return false;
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

aJournal::Recovery aJournal::RollBack(CFile& book, const Binding& binding, Whose whose) {
    failure_ = 0;
    drop();
    std::string bytes(kHeaderSize, '\0');
    uint32_t done = 0;
    int32_t error = 0;
    if (!os::ReadHead(path_.c_str(), bytes.data(), kHeaderSize, done, error)) {
        if (error == ENOENT) return Recovery::nothing;
        fail(errFileRead);
        return Recovery::failed;
    }
    if (done < sizeof kMagic || cleared(bytes.data())) return Recovery::nothing;
    if (done < kHeaderSize) return setAside("its header is cut short");
    os::FileInfo info;
    const uint32_t bookSize = book.Size();
    const bool sized = book.CAtom::Error() == 0 && os::GetFileInfo(path_.c_str(), info, error);
    // Only the bytes up to the records' end are read, however large the file grew.
    const uint64_t end = book::Get32(bytes.data() + kEndAt);
    bytes.resize(std::max<uint64_t>(kHeaderSize, std::min<uint64_t>(info.size, end)));
    if (!sized || !os::ReadHead(path_.c_str(), bytes.data(), uint32_t(bytes.size()), done, error)) {
        fail(errFileRead);
        return Recovery::failed;
    }
    bytes.resize(done);
    std::vector<size_t> records;
    if (const char* why = foreign(bytes, binding, bookSize, records)) return setAside(why);
    // Found with the counter one above its own: its operation was done.
    const bool committed =
        whose == Whose::found && binding.counter != book::Get64(bytes.data() + kCounterAt);
    if (!committed && !putBack(book, bytes, records)) {
        fail(errFileWrite);
        return Recovery::failed;
    }
    if (!file_.Open(path_.c_str(), os::OpenMode::UpdateExistingCached) || !clear()) {
        drop();
        fail(errFileWrite);
        return Recovery::failed;
    }
    drop();
    return committed || records.empty() ? Recovery::nothing : Recovery::putBack;
}
