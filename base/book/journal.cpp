#include "base/book/journal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>

#include "base/book/bytes.h"
#include "base/book/partname.h"
#include "base/core/errors.h"
#include "base/core/paths.h"
#include "base/core/syslog.h"
#include "platform/os/fileops.h"

namespace {

constexpr char kMagic[8] = {'T', 'V', 'J', 'R', 'N', 'L', '0', '3'};
constexpr uint32_t kSizeAt = 8;
constexpr uint32_t kCounterAt = 12;
constexpr uint32_t kSaltAt = 20;
constexpr uint32_t kEndAt = 24;
constexpr uint32_t kIdentityAt = 28;
constexpr uint32_t kCheckedHead = 36;
constexpr uint32_t kHeaderSize = kCheckedHead + 4;
// The form before books had an identity: the same fields up to the end, then the check.
constexpr char kFormerMagic[8] = {'T', 'V', 'J', 'R', 'N', 'L', '0', '2'};
constexpr uint32_t kFormerCheckedHead = 28;
constexpr uint32_t kFormerHeaderSize = kFormerCheckedHead + 4;
// A record of a fresh part file's name has this offset, which no byte of a book has.
constexpr uint32_t kNameMark = 0xFFFFFFFF;
// A fresh name: "<file>.", kIdLength letters and digits, ".new"; no longer than a name may be.
constexpr size_t kIdLength = 32;
constexpr char kFreshEnd[] = ".new";
constexpr size_t kMostName = 255;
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

bool former(const char* header) { return std::memcmp(header, kFormerMagic, sizeof kMagic) == 0; }

// The size of a header of this form; 0 for no form of a journal.
uint32_t headerSizeOf(const char* header) {
    if (std::memcmp(header, kMagic, sizeof kMagic) == 0) return kHeaderSize;
    return former(header) ? kFormerHeaderSize : 0;
}

// A header whose form and check hold: what it says can be weighed.
bool wholeHeader(const char* header) {
    const uint32_t size = headerSizeOf(header);
    return size != 0 && book::Get32(header + size - 4) == checkOf(header, size - 4);
}

// The book has moved two changes or more past the journal.
bool passedBy(const char* header, const aJournal::Binding& binding) {
    const uint64_t counter = book::Get64(header + kCounterAt);
    return wholeHeader(header) && counter < binding.counter && binding.counter - counter > 1;
}

}  // namespace

aJournal::aJournal(const std::string& bookName) : salt_(std::random_device()()) { Bind(bookName); }

void aJournal::Bind(const std::string& bookName) {
    drop();
    path_ = bookName + "-journal";
    const size_t step = bookName.rfind('/');
    folder_ = FolderOf(bookName);
    book_ = step == std::string::npos ? bookName : bookName.substr(step + 1);
}

bool aJournal::Exists() const {
    uint32_t ignored = 0;
    return FileExists(path_.c_str(), ignored);
}

// A link at the journal's name is hot too: it is never read through, and recovery sets it aside.
bool aJournal::Hot() const {
    char head[sizeof kMagic];
    uint32_t done = 0;
    int32_t error = 0;
    if (!os::ReadHead(path_.c_str(), head, sizeof head, done, error)) return error == ELOOP;
    return done == sizeof head && !cleared(head);
}

bool aJournal::fail(uint32_t code) {
    failure_ = code;
    return false;
}

void aJournal::drop() {
    if (file_.IsOpen()) file_.Close();
    saved_.clear();
    names_ = 0;
    unsynced_ = false;
    broken_ = false;
}

// A file of more than one name (a hard link) is never written: what went to it would reach a
// file outside the book's folder, or another book's journal.
bool aJournal::oneName() {
    os::FileInfo info;
    if (file_.Info(info) && info.links == 1) return true;
    file_.Close();
    return false;
}

bool aJournal::writeHeader() {
    char header[kHeaderSize];
    std::memcpy(header, kMagic, sizeof kMagic);
    book::Put32(header + kSizeAt, bookSize_);
    book::Put64(header + kCounterAt, counter_);
    book::Put32(header + kSaltAt, salt_);
    book::Put32(header + kEndAt, end_);
    book::Put64(header + kIdentityAt, identity_);
    book::Put32(header + kCheckedHead, checkOf(header, kCheckedHead));
    seed_ = seedOf(header);
    return file_.WriteAt(0, header, kHeaderSize);
}

// The file is opened afresh for each journal: another process may have set the last one aside.
// A journal whose name a power loss could take away would leave the run's overwrites without
// one: a file made here is in its folder on the disk before anything is saved in it.
bool aJournal::Start(CFile& book, uint64_t counter, uint64_t identity) {
    failure_ = 0;
    drop();
    bookSize_ = book.Size();
    if (book.CAtom::Error() != 0) return fail(errFileWrite);
    // Never written through a link at its name, which another process may have put there since
    // the last recovery set one aside: a symbolic link fails the run, a file of other names is
    // set aside and a new one made.
    bool made = !file_.Open(path_.c_str(), os::OpenMode::UpdateExistingCached, os::Links::refuse);
    if (!made && !oneName()) {
        if (setAside("it has other names (a hard link)") != Recovery::setAside)
            return fail(errFileWrite);
        made = true;
    } else if (made && file_.Error() != ENOENT) {
        return fail(errFileWrite);
    }
    if (made &&
        (!file_.Open(path_.c_str(), os::OpenMode::UpdateCached, os::Links::refuse) || !oneName()))
        return fail(errFileWrite);
    int32_t error = 0;
    counter_ = counter;
    identity_ = identity;
    salt_ += 0x9E3779B9u;
    end_ = kHeaderSize;
    if ((!made || os::SyncFolder(folder_.c_str(), error)) && writeHeader()) return true;
    drop();
    return fail(errFileWrite);
}

std::vector<aJournal::Range> aJournal::unsaved(Range range) const {
    std::vector<Range> pieces;
    uint64_t at = range.offset;
    const uint64_t end = uint64_t(range.offset) + range.length;
    for (const Range& done : saved_) {
        const uint64_t doneEnd = uint64_t(done.offset) + done.length;
        if (doneEnd <= at) continue;
        if (done.offset >= end) break;
        if (done.offset > at) pieces.push_back({uint32_t(at), uint32_t(done.offset - at)});
        at = doneEnd;
        if (at >= end) return pieces;
    }
    pieces.push_back({uint32_t(at), uint32_t(end - at)});
    return pieces;
}

// Kept in order, ranges that touch made one.
void aJournal::markSaved(const Range& range) {
    auto at = std::lower_bound(saved_.begin(), saved_.end(), range,
                               [](const Range& a, const Range& b) { return a.offset < b.offset; });
    at = saved_.insert(at, range);
    if (at != saved_.begin() && std::prev(at)->offset + std::prev(at)->length == at->offset) {
        std::prev(at)->length += at->length;
        at = std::prev(saved_.erase(at));
    }
    if (std::next(at) != saved_.end() && at->offset + at->length == std::next(at)->offset) {
        at->length += std::next(at)->length;
        saved_.erase(std::next(at));
    }
}

bool aJournal::Save(CFile& book, const std::vector<Range>& ranges, bool sync) {
    failure_ = 0;
    if (broken_) return fail(errFileWrite);
    std::vector<Range> fresh;
    size_t total = 0;
    for (Range range : ranges) {
        if (range.offset >= bookSize_) continue;
        range.length = std::min(range.length, bookSize_ - range.offset);
        if (range.length == 0) continue;
        for (const Range& piece : unsaved(range)) {
            fresh.push_back(piece);
            markSaved(piece);
            total += kRecordHead + piece.length + kCheckSize;
        }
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
    }
    return append(uint32_t(total), sync);
}

// A write that fails leaves the end where it was and the journal broken: a record saved after
// a hole would never be put back, as the put back stops at the hole.
bool aJournal::append(uint32_t total, bool sync) {
    if (broken_) return fail(errFileWrite);
    const uint32_t at = end_;
    end_ += total;
    unsynced_ = true;
    const bool written =
        file_.WriteAt(at, buffer_.data(), total) && writeHeader() && (!sync || Sync());
    if (buffer_.size() > kKeptBuffer) std::vector<char>().swap(buffer_);
    if (written) return true;
    end_ = at;
    broken_ = true;
    return fail(errFileWrite);
}

bool aJournal::SaveName(const std::string& fresh) {
    failure_ = 0;
    std::string target;
    if (!file_.IsOpen() || broken_ || names_ >= kMostNames || !FreshTarget(fresh, target))
        return fail(errFileWrite);
    const uint32_t total = kRecordHead + uint32_t(fresh.size()) + kCheckSize;
    if (total > UINT32_MAX - end_) return fail(errFileWrite);
    if (buffer_.size() < total) buffer_.resize(total);
    char* record = buffer_.data();
    book::Put32(record, kNameMark);
    book::Put32(record + 4, uint32_t(fresh.size()));
    std::memcpy(record + kRecordHead, fresh.data(), fresh.size());
    book::Put32(record + kRecordHead + fresh.size(),
                checkOf(record, kRecordHead + fresh.size(), seed_));
    if (!append(total, true)) return false;
    ++names_;
    return true;
}

bool aJournal::FreshTarget(const std::string& name, std::string& target) {
    const size_t endSize = sizeof kFreshEnd - 1;
    if (name.size() > kMostName || name.size() < 2 + kIdLength + endSize) return false;
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    if (name.compare(name.size() - endSize, endSize, kFreshEnd) != 0) return false;
    const size_t id = name.size() - endSize - kIdLength;
    if (name[id - 1] != '.') return false;
    for (size_t i = id; i < id + kIdLength; ++i) {
        if (!std::isalnum(uint8_t(name[i]))) return false;
    }
    target = name.substr(0, id - 1);
    return !target.empty() && target != "." && target != "..";
}

bool aJournal::Sync() {
    if (!unsynced_) return true;
    if (!file_.SyncData()) return fail(errFileWrite);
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
// loss brings back belongs to a journal whose run raised the counter, which is then only cleared
// again.
bool aJournal::clear() {
    const char zeros[kHeaderSize] = {};
    return file_.WriteAt(0, zeros, kHeaderSize);
}

// After a put back the journal's clear is on the disk with the book's: the next run's journal
// never meets this one's header again. A file of other names is not written: its name beside the
// book goes instead, and the folder is synced (its other names keep it as it is).
bool aJournal::clearFound() {
    if (!file_.Open(path_.c_str(), os::OpenMode::UpdateExistingCached, os::Links::refuse)) {
        drop();
        return false;
    }
    if (!oneName()) {
        drop();
        int32_t error = 0;
        const bool removed =
            os::RemoveFile(path_.c_str(), error) && os::SyncFolder(folder_.c_str(), error);
        if (removed) {
            SysLog::Log('D', "aJournal: %s has other names (a hard link): its name was removed",
                        path_.c_str());
        }
        return removed;
    }
    const bool cleared = clear() && file_.SyncData();
    drop();
    return cleared;
}

const char* aJournal::otherBook(const char* header, const Binding& binding) {
    if (!wholeHeader(header)) return nullptr;
    if (book::Get32(header + kSizeAt) < binding.least) return "it began below what the book holds";
    if (!former(header) && book::Get64(header + kIdentityAt) != binding.identity)
        return "it was written for another book";
    return nullptr;
}

const char* aJournal::foreignHeader(const char* header, const Binding& binding, uint32_t bookSize) {
    if (headerSizeOf(header) == 0) return "not a journal of this form";
    if (!wholeHeader(header)) return "its header is damaged";
    const uint64_t counter = book::Get64(header + kCounterAt);
    if (binding.counter < counter || binding.counter - counter > 1) {
        return "it began at another change of the book";
    }
    if (book::Get32(header + kSizeAt) > bookSize) return "it began past the end of the book";
    return nullptr;
}

// No byte is saved twice and every record holds one at least: a record's head and check per
// byte between the first offset a record may reach and the size the journal began with; and
// the names of a run's part files.
uint64_t aJournal::mostRecords(const char* header, const Binding& binding, uint32_t bookSize) {
    const uint32_t size = std::min(book::Get32(header + kSizeAt), bookSize);
    const uint64_t bytes = size > binding.first ? size - binding.first : 0;
    const uint64_t names = former(header) ? 0 : kMostNames;
    return bytes * (kRecordHead + kCheckSize + 1) + names * (kRecordHead + kMostName + kCheckSize);
}

const char* aJournal::foreignRecords(const std::string& bytes, const Binding& binding,
                                     uint32_t bookSize, std::vector<size_t>& records,
                                     std::vector<std::string>& names) {
    const uint32_t size = std::min(book::Get32(bytes.data() + kSizeAt), bookSize);
    const uint64_t seed = seedOf(bytes.data());
    const bool named = !former(bytes.data());
    const size_t end = std::min<size_t>(bytes.size(), book::Get32(bytes.data() + kEndAt));
    for (size_t at = headerSizeOf(bytes.data());
         at <= end && end - at >= kRecordHead + kCheckSize;) {
        const char* record = bytes.data() + at;
        const uint64_t offset = book::Get32(record);
        const uint64_t length = book::Get32(record + 4);
        // Cut short, or never synced: no overwrite followed, and nothing after it counts.
        if (end - at - kRecordHead - kCheckSize < length) break;
        const uint32_t check = book::Get32(record + kRecordHead + length);
        if (check != checkOf(record, kRecordHead + length, seed)) break;
        at += kRecordHead + length + kCheckSize;
        if (named && offset == kNameMark) {
            std::string name(record + kRecordHead, length);
            std::string target;
            if (names.size() >= kMostNames || !FreshTarget(name, target))
                return "a name is not of a part file's fresh file";
            names.push_back(std::move(name));
            continue;
        }
        if (offset < binding.first || offset + length > size) return "a record lies outside it";
        records.push_back(size_t(record - bytes.data()));
    }
    return nullptr;
}

// Only a plain file at a fresh name whose file is no file the system keeps beside its books is
// the run's: what else stands there, or names, was not made by it and is left as it is. Any
// other name is finished, whatever the rule for new part files was when the run wrote it. A name
// gone was dealt with before (a recovery cut short).
bool aJournal::freshOfRun(const std::string& name, std::string& target) const {
    FreshTarget(name, target);
    if (const char* why =
            PartFileRefusal(folder_, target, folder_ + "/" + book_, PartUse::rename)) {
        SysLog::Log('D', "aJournal: %s names %s, which is no part file (%s): left as it is",
                    path_.c_str(), name.c_str(), why);
        return false;
    }
    const std::string fresh = folder_ + "/" + name;
    os::FileInfo entry;
    int32_t error = 0;
    if (!os::GetEntryInfo(fresh.c_str(), entry, error)) {
        if (error != ENOENT) {
            SysLog::Log('D', "aJournal: %s names %s, which cannot be looked at (%d): left as it is",
                        path_.c_str(), name.c_str(), int(error));
        }
        return false;
    }
    if (entry.regular && !entry.link) return true;
    SysLog::Log('D', "aJournal: %s names %s, which is no plain file: left as it is", path_.c_str(),
                name.c_str());
    return false;
}

bool aJournal::finishNames(const std::vector<std::string>& names) {
    int32_t error = 0;
    for (const std::string& name : names) {
        std::string target;
        if (!freshOfRun(name, target)) continue;
        const std::string fresh = folder_ + "/" + name;
        if (!os::Replace(fresh.c_str(), (folder_ + "/" + target).c_str(), error)) {
            SysLog::Log('D', "aJournal: %s could not be renamed %s (%d): left as it is",
                        fresh.c_str(), target.c_str(), int(error));
        }
    }
    return names.empty() || os::SyncFolder(folder_.c_str(), error);
}

bool aJournal::dropNames(const std::vector<std::string>& names) {
    int32_t error = 0;
    for (const std::string& name : names) {
        std::string target;
        if (!freshOfRun(name, target)) continue;
        const std::string fresh = folder_ + "/" + name;
        if (!os::RemoveFile(fresh.c_str(), error) && error != ENOENT) {
            SysLog::Log('D', "aJournal: %s could not be removed (%d): left as it is", fresh.c_str(),
                        int(error));
        }
    }
    return names.empty() || os::SyncFolder(folder_.c_str(), error);
}

// The last whole record is put back first; the bytes put back and the cut are on the disk before
// the journal is cleared.
bool aJournal::putBack(CFile& book, const std::string& bytes, const std::vector<size_t>& records,
                       uint32_t size, uint32_t bookSize) {
    for (auto at = records.rbegin(); at != records.rend(); ++at) {
        const char* record = bytes.data() + *at;
        if (!book.WriteBlockAt(book::Get32(record), record + kRecordHead,
                               book::Get32(record + 4))) {
            book.Error();
            return false;
        }
    }
    if ((size >= bookSize || book.Truncate(size)) && book.SyncData()) return true;
    book.Error();
    return false;
}

// Its run was put back (the put back's raise on the disk, its clear not), or it landed and its
// fresh files have their names: what remains of them goes.
aJournal::Recovery aJournal::clearPassed(const std::vector<std::string>& names) {
    if (!dropNames(names) || !clearFound()) {
        fail(errFileWrite);
        return Recovery::failed;
    }
    SysLog::Log('D', "aJournal: %s was written before the last changes of its book: cleared",
                path_.c_str());
    return Recovery::nothing;
}

// Renamed, never replacing a journal set aside before: a name taken by anything, a symbolic link
// that leads nowhere included, or taken between the look and the rename, passes to the next.
aJournal::Recovery aJournal::setAside(const char* why) {
    for (uint32_t n = 1; n <= kMostSetAside; ++n) {
        const std::string aside = path_ + "." + std::to_string(n) + ".bak";
        os::FileInfo taken;
        int32_t error = 0;
        if (os::GetEntryInfo(aside.c_str(), taken, error)) continue;
        if (error != ENOENT) break;
        if (!os::Rename(path_.c_str(), aside.c_str(), error)) {
            if (error == EEXIST) continue;
            break;
        }
        SysLog::Log('D', "aJournal: %s is not its book's journal (%s): set aside as %s",
                    path_.c_str(), why, aside.c_str());
        return Recovery::setAside;
    }
    SysLog::Log('D', "aJournal: %s is not its book's journal (%s) and cannot be set aside",
                path_.c_str(), why);
    fail(errFileWrite);
    return Recovery::failed;
}

aJournal::Recovery aJournal::RollBack(CFile& book, const Binding& binding, Whose whose,
                                      const std::function<bool()>& moved) {
    failure_ = 0;
    drop();
    char header[kHeaderSize] = {};
    uint32_t done = 0;
    int32_t error = 0;
    if (!os::ReadHead(path_.c_str(), header, kHeaderSize, done, error)) {
        if (error == ENOENT) return Recovery::nothing;
        if (error == ELOOP) return setAside("it is a symbolic link");
        fail(errFileRead);
        return Recovery::failed;
    }
    if (done < sizeof kMagic || cleared(header)) return Recovery::nothing;
    const uint32_t headerSize = headerSizeOf(header);
    if (done < std::max(headerSize, kFormerHeaderSize)) return setAside("its header is cut short");
    const uint32_t bookSize = book.Size();
    os::FileInfo info;
    if (book.CAtom::Error() != 0 || !os::GetFileInfo(path_.c_str(), info, error)) {
        book.Error();
        fail(errFileRead);
        return Recovery::failed;
    }
    // Another book's journal is never cleared: it is set aside, whatever its count.
    if (const char* why = otherBook(header, binding)) return setAside(why);
    const bool passed = passedBy(header, binding);
    if (const char* why = passed ? nullptr : foreignHeader(header, binding, bookSize))
        return setAside(why);
    // Only the bytes up to the records' end are read, and no more than a journal of this book
    // can hold, however large the file grew.
    const uint64_t end = std::min<uint64_t>({book::Get32(header + kEndAt), info.size,
                                             headerSize + mostRecords(header, binding, bookSize)});
    std::string bytes(std::max<uint64_t>(headerSize, end), '\0');
    if (!os::ReadHead(path_.c_str(), bytes.data(), uint32_t(bytes.size()), done, error)) {
        fail(errFileRead);
        return Recovery::failed;
    }
    bytes.resize(done);
    if (bytes.size() < headerSize) return setAside("its header is cut short");
    std::vector<size_t> records;
    std::vector<std::string> names;
    const char* foreign = foreignRecords(bytes, binding, bookSize, records, names);
    if (foreign && !passed) return setAside(foreign);
    if (passed) return clearPassed(foreign ? std::vector<std::string>() : names);
    // Found with the counter one above its own: its run landed.
    const bool landed =
        whose == Whose::found && binding.counter != book::Get64(bytes.data() + kCounterAt);
    const uint32_t size = book::Get32(bytes.data() + kSizeAt);
    const bool changes = !landed && (!records.empty() || size < bookSize);
    if ((changes && (!putBack(book, bytes, records, size, bookSize) || (moved && !moved()))) ||
        !(landed ? finishNames(names) : dropNames(names)) || !clearFound()) {
        fail(errFileWrite);
        return Recovery::failed;
    }
    return changes ? Recovery::putBack : Recovery::nothing;
}
