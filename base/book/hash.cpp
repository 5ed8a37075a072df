/*
 * Stores text keys with 32-bit locations in buckets on disk, reaching a key by hashing it to a
 * home bucket and following that bucket's links. The key operations share search, which leaves the
 * last bucket read in bucket_, its location in current_ and the slots it met in found_ and
 * available_; a change is then made in that buffer and the bucket written whole. Bucket reads
 * prefer held overwrites, and overwrites ask the guard first. Create needs a bucket count,
 * normally from SetSizes, and leaves the file closed, so Open must follow before keys are used.
 * The key walk keeps its own buffer and position, apart from those of search.
 */
#include "base/book/hash.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/book/bytes.h"
#include "base/book/ref.h"
#include "base/core/record.h"
#include "base/core/strings.h"

namespace {

// The table is made in pieces of this many zero bytes.
constexpr uint32_t kZeroPiece = 256 * 1024;

constexpr uint32_t kNextAt = 0;
constexpr uint32_t kFlagAt = 4;
constexpr uint32_t kSlotsAt = 8;

// Trial division up to the square root is enough, as a composite number has a factor no larger
// than that. For the counts SetSizes asks for, this is fewer than 720 divisions.
bool isPrime(uint32_t n) {
    if (n < 2) return false;
    for (uint32_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) return false;
    }
    return true;
}

}  // namespace

bool aHashDesc::Read(CFile& file, uint32_t offset) {
    char bytes[kDiskSize];
    // A failed seek or read leaves the fields as they were. The values are not weighed here; Open
    // does that.
    if (!file.Seek(offset, fromStart) || !file.ReadBlock(bytes, kDiskSize, nullptr)) return false;
    nrBuckets = book::Get32(bytes);
    nrSlots = book::Get16(bytes + 4);
    sizeKey = book::Get16(bytes + 6);
    return true;
}

bool aHashDesc::Write(CFile& file, uint32_t offset) const {
    char bytes[kDiskSize];
    book::Put32(bytes, nrBuckets);
    book::Put16(bytes + 4, nrSlots);
    book::Put16(bytes + 6, sizeKey);
    return file.Seek(offset, fromStart) && file.WriteBlock(bytes, kDiskSize);
}

// hd_ is declared before bucket_, so its default sizes are set when the buffer is made: 8 + 16 x
// (64 + 4) = 1096 bytes.
CHash::CHash(uint32_t reserve, const char* name)
    : CFile(name), reserve_(reserve), bucket_(hd_.BucketSize(), '\0') {
    SetTypeCode(kType);
}

uint32_t CHash::PrimeAtLeast(uint32_t estimate) {
    // An estimate of 0 stays 0, which Create refuses as a table without buckets.
    if (estimate < 2) return estimate;
    uint32_t n = estimate;
    while (!isPrime(n)) ++n;
    return n;
}

bool CHash::SetSizes(int32_t nrSlots, int32_t sizeKey, int32_t expectedKeys) {
    CAtom::SetError(0);
    if (FileIsOpen() || (nrSlots == 0 && sizeKey == 0)) return true;
    // The new sizes are tried on a copy, so a refusal leaves hd_ and the buffer matching each
    // other.
    aHashDesc sizes = hd_;
    if (nrSlots != 0) sizes.nrSlots = uint16_t(nrSlots);
    if (sizeKey != 0) sizes.sizeKey = uint16_t(sizeKey);
    if (nrSlots < 0 || nrSlots > 0xFFFF || sizeKey < 0 || expectedKeys < 0 || sizes.sizeKey < 2 ||
        sizes.sizeKey >= kKeySizeLimit || sizes.BucketSize() > 0xFFFF) {
        return Fail(errHashSizes);
    }
    const uint64_t n = uint64_t(expectedKeys);
    // Room for a quarter more keys than expected, in whole buckets: 100 keys in buckets of 16
    // slots give (100 + 25 + 15) / 16 = 8, and the next prime is 11.
    const uint64_t estimate = (n + n / 4 + sizes.nrSlots - 1) / sizes.nrSlots;
    sizes.nrBuckets = PrimeAtLeast(uint32_t(std::min<uint64_t>(estimate, kMaxEstimate)));
    hd_ = sizes;
    bucket_.assign(hd_.BucketSize(), '\0');
    return true;
}

bool CHash::failWith(uint32_t code) {
    const uint32_t pending = CAtom::Error();
    return Fail(pending ? pending : code);
}

bool CHash::closeFailed() {
    // The code is taken before Close, so the first failure is reported whatever Close does to the
    // object's error.
    const uint32_t code = CAtom::Error();
    if (FileIsOpen()) Close();
    return Fail(code ? code : errFileWrite);
}

bool CHash::Create() {
    CAtom::SetError(0);
    if (hd_.nrBuckets == 0) return Fail(errHashSizes);
    if (!CFile::Create() || !OpenUpdate()) return false;
    const uint64_t total =
        uint64_t(reserve_) + aHashDesc::kDiskSize + uint64_t(hd_.nrBuckets) * hd_.BucketSize();
    if (total > uint64_t(INT32_MAX)) {
        SetError(errHashSizes);
        return closeFailed();
    }
    // Zeros throughout, the sizes written over them: one pass of sequential writes.
    const std::vector<char> zeros(std::min<uint64_t>(total, kZeroPiece), '\0');
    for (uint64_t at = 0; at < total; at += zeros.size()) {
        // The last piece is what remains: a total of 300000 bytes is written as 262144 and then
        // 37856.
        const uint32_t piece = uint32_t(std::min<uint64_t>(zeros.size(), total - at));
        if (!WriteBlock(zeros.data(), piece)) return closeFailed();
    }
    // The sizes go in last. Until then the file shows no bucket count, and Open refuses it.
    if (!hd_.Write(*this, reserve_) || !Flush()) return closeFailed();
    return Close();
}

uint32_t CHash::homeEnd() const {
    return reserve_ + aHashDesc::kDiskSize + hd_.nrBuckets * hd_.BucketSize();
}

bool CHash::followable(uint32_t next, uint32_t fileSize) const {
    // The file's size is compared with a bucket's first, because the unsigned subtraction would
    // wrap for a smaller file.
    return next >= homeEnd() && fileSize >= hd_.BucketSize() && next <= fileSize - hd_.BucketSize();
}

bool CHash::Open() {
    CAtom::SetError(0);
    current_ = found_ = available_ = aRef{};
    walking_ = false;
    if (!OpenUpdate()) return false;
    // The sizes are read into a local, so a refused file leaves hd_ as it was.
    aHashDesc sizes;
    if (!sizes.Read(*this, reserve_)) return closeFailed();
    const uint64_t end =
        uint64_t(reserve_) + aHashDesc::kDiskSize + uint64_t(sizes.nrBuckets) * sizes.BucketSize();
    // The end was summed in 64 bits, so damaged sizes cannot wrap round to a value that seems to
    // fit the file. A sizeKey of 2 is the least that holds one character and its NUL.
    if (sizes.nrBuckets == 0 || sizes.nrSlots == 0 || sizes.sizeKey < 2 ||
        sizes.sizeKey >= kKeySizeLimit || sizes.BucketSize() > 0xFFFF || end > Size()) {
        SetError(errHashDamaged);
        return closeFailed();
    }
    hd_ = sizes;
    bucket_.assign(hd_.BucketSize(), '\0');
    return true;
}

// The sum wraps at 32 bits. Characters mapped to 1 and 2 give 1 x 43 + 2 = 45, which is bucket 1
// of 11. Stored keys are found only through this value, so a change here would send searches of
// existing files to other buckets.
uint32_t CHash::myHash(const char* key) const {
    uint32_t h = 0;
    for (const char* p = key; *p; ++p) {
        const uint8_t c = MapChar(*p);
        if (c != 0) h = h * 43 + c;
    }
    return hd_.nrBuckets ? h % hd_.nrBuckets : 0;
}

char* CHash::slot(std::vector<char>& buffer, int32_t i) const {
    TL_ASSERT_AS(i >= 0 && i < hd_.nrSlots, "_iSlot < _hd.nrSlots");
    // With keys of 64 bytes a slot takes 68, so slot 2 starts at 8 + 2 x 68 = 144 and its key at
    // 148.
    return buffer.data() + kSlotsAt + size_t(i) * (hd_.sizeKey + 4u);
}

void CHash::putKey(std::vector<char>& buffer, int32_t i, const char* key, uint32_t location) const {
    char* at = slot(buffer, i);
    // The key was cut to at most sizeKey - 1 characters by cutKey, so a zero always remains after
    // it to end it.
    std::memset(at + 4, 0, hd_.sizeKey);
    std::memcpy(at + 4, key, std::strlen(key));
    book::Put32(at, location);
    // The flag stays set while the bucket continues, so that filling a freed slot never cuts
    // the keys of the next buckets off; a bucket whose last slot fills continues from now on.
    const bool continues = i == hd_.nrSlots - 1 || book::Get32(buffer.data() + kNextAt) != 0 ||
                           book::Get32(buffer.data() + kFlagAt) != 0;
    book::Put32(buffer.data() + kFlagAt, continues ? 1 : 0);
}

bool CHash::cutKey(char* key) {
    TL_ASSERT_AS(key, "_key");
    // With a sizeKey of 64, a key of 70 characters keeps its first 63. Longer keys that agree in
    // those 63 are one key to the table.
    if (std::strlen(key) >= hd_.sizeKey) key[hd_.sizeKey - 1] = '\0';
    return key[0] != '\0' || Fail(errBookKeyEmpty);
}

bool CHash::readBucket(uint32_t location, std::vector<char>& buffer) {
    if (&buffer == &bucket_ && current_.location == location) return true;
    // The location is forgotten before the read, so a read that fails halfway cannot pass for a
    // loaded bucket. 0 can mean none because buckets start at reserve + 8 or later.
    if (&buffer == &bucket_) current_.location = 0;
    if (!readAt(location, buffer)) return failWith(errFileRead);
    if (&buffer == &bucket_) current_.location = location;
    return true;
}

bool CHash::readAt(uint32_t location, std::vector<char>& bucket) {
    if (const auto found = held_.empty() ? held_.end() : held_.find(location);
        found != held_.end() && found->second.size() == bucket.size()) {
        std::copy(found->second.begin(), found->second.end(), bucket.begin());
        return true;
    }
    return ReadBlockAt(location, bucket.data(), uint32_t(bucket.size()), nullptr);
}

void CHash::overHeld(uint32_t offset, char* bytes, uint32_t n) const {
    const uint64_t end = uint64_t(offset) + n;
    for (const auto& [location, bucket] : held_) {
        // Only the overlap is copied: for 100 bytes read at 1000 and a bucket held at 1050, the
        // bucket's first 50 bytes go to bytes + 50.
        const uint64_t from = std::max<uint64_t>(offset, location);
        const uint64_t to = std::min<uint64_t>(end, uint64_t(location) + bucket.size());
        if (from < to) {
            std::copy(bucket.begin() + long(from - location), bucket.begin() + long(to - location),
                      bytes + (from - offset));
        }
    }
}

bool CHash::overwrite(uint32_t location, const std::vector<char>& bucket) {
    // The guard is asked even while overwrites are held, so a refused bucket never enters held_. A
    // later overwrite of the same bucket replaces the held one, and WriteHeld writes just the
    // latest.
    if (!guarded(location, uint32_t(bucket.size()))) return false;
    if (holding_) {
        held_[location] = bucket;
        return true;
    }
    return WriteBlockAt(location, bucket.data(), uint32_t(bucket.size())) ||
           failWith(errFileWrite);
}

bool CHash::WriteHeld() {
    bool written = true;
    // The map has no order to rely on. The first failed write ends the loop, and the buckets not
    // yet written are dropped with the rest.
    for (const auto& [location, bucket] : held_) {
        written = WriteBlockAt(location, bucket.data(), uint32_t(bucket.size()));
        if (!written) break;
    }
    DropHeld();
    return written || failWith(errFileWrite);
}

// The bucket buffer may hold a held bucket that was never written: it is read again.
void CHash::DropHeld() {
    if (!held_.empty()) current_.location = 0;
    held_.clear();
    holding_ = false;
}

bool CHash::guarded(uint32_t offset, uint32_t length) {
    return !guard_ || guard_(offset, length) || Fail(errFileWrite);
}

bool CHash::writeBucket(uint32_t location, const std::vector<char>& buffer, bool fresh) {
    // An appended bucket has no old bytes to save, so it passes by the guard and the holding.
    const bool written = fresh ? WriteBlockAt(location, buffer.data(), uint32_t(buffer.size())) ||
                                     failWith(errFileWrite)
                               : overwrite(location, buffer);
    // The buffer already carries the change that did not reach the file, so its location is
    // forgotten and the next read fetches the bucket again.
    if (!written && &buffer == &bucket_) current_.location = 0;
    return written;
}

// Follows the key's chain from its home bucket until the key or the chain's end. Nothing read
// before the call is used: the buffer is read again even when it held the home bucket.
CHash::Found CHash::search(const char* key) {
    TL_ASSERT_AS(hd_.nrBuckets > 0, "hd.nrBuckets > 0");
    found_ = available_ = aRef{};
    current_.location = 0;
    state_ = searchContinue;
    const size_t length = std::strlen(key);
    uint32_t location = reserve_ + aHashDesc::kDiskSize + myHash(key) * hd_.BucketSize();
    uint32_t fileSize = 0;
    uint32_t steps = 0;
    for (;;) {
        if (!readBucket(location, bucket_)) {
            state_ = searchEnded;
            return Found::failed;
        }
        for (int32_t i = 0; i < hd_.nrSlots; ++i) {
            const char* text = slot(bucket_, i) + 4;
            if (text[0] == '\0') {
                // Only the first free slot is kept, and the search goes on: DeleteKey may have
                // freed a slot here while the key sits in a later bucket.
                if (available_.iSlot < 0) available_ = aRef{location, int16_t(i)};
            } else if (std::memcmp(text, key, length) == 0 && text[length] == '\0') {
                // The byte after the compared ones must be NUL as well, so the key "ab" does not
                // match a stored "abc".
                found_ = aRef{location, int16_t(i)};
                state_ = searchFound;
                return Found::yes;
            }
        }
        const uint32_t next = book::Get32(bucket_.data() + kNextAt);
        // A bucket whose last slot is filled has its flag set before any bucket follows it, so
        // next must be tested too.
        if (book::Get32(bucket_.data() + kFlagAt) == 0 || next == 0) break;
        if (fileSize == 0) fileSize = Size();
        // A link that cannot be followed ends the chain as if there were none: the key counts as
        // missing, without an error.
        if (!followable(next, fileSize)) break;
        // A chain longer than the file has buckets loops.
        if (++steps > fileSize / hd_.BucketSize()) {
            SetError(errHashDamaged);
            state_ = searchEnded;
            return Found::failed;
        }
        location = next;
    }
    state_ = searchEnded;
    return Found::no;
}

bool CHash::FindKey(char* key, TPtr<CRef> ref) {
    CAtom::SetError(0);
    TL_ASSERT_AS(ref, "_ref");
    ref->Loc(0);
    if (!cutKey(key)) return false;
    // False covers both a missing key and a failed search; only the latter leaves an error in the
    // object.
    if (search(key) != Found::yes) return false;
    ref->Loc(book::Get32(slot(bucket_, found_.iSlot)));
    return true;
}

// The new bucket, holding the key, is on the disk before the chain's last bucket (in the
// buffer) links to it: the file writes through, so each write is there when it returns.
bool CHash::appendBucket(const char* key, uint32_t location) {
    const uint32_t last = current_.location;
    const uint32_t fresh = Size();
    // A bucket placed below this point would overwrite a home bucket, and followable would refuse
    // the link to it.
    if (fresh < homeEnd()) return failWith(errFileWhere);
    std::vector<char> bucket(hd_.BucketSize(), '\0');
    putKey(bucket, 0, key, location);
    if (!writeBucket(fresh, bucket, true)) return false;
    book::Put32(bucket_.data() + kNextAt, fresh);
    book::Put32(bucket_.data() + kFlagAt, 1);
    return writeBucket(last, bucket_);
}

bool CHash::InsertKey(char* key, TPtr<CRef> ref) {
    CAtom::SetError(0);
    TL_ASSERT_AS(ref, "_ref");
    if (!cutKey(key)) return false;
    const Found found = search(key);
    if (found == Found::yes) return true;
    if (found == Found::failed) return false;
    if (available_.location == 0) return appendBucket(key, ref->Loc());
    // The free slot may lie in an earlier bucket than the one search read last. If it is the same
    // bucket, the buffer is used as it stands.
    if (!readBucket(available_.location, bucket_)) return false;
    putKey(bucket_, available_.iSlot, key, ref->Loc());
    return writeBucket(current_.location, bucket_);
}

bool CHash::UpdateKey(char* key, TPtr<CRef> ref) {
    CAtom::SetError(0);
    TL_ASSERT_AS(ref, "_ref");
    if (!cutKey(key) || search(key) != Found::yes) return false;
    book::Put32(slot(bucket_, found_.iSlot), ref->Loc());
    return writeBucket(current_.location, bucket_);
}

bool CHash::DeleteKey(char* key, TPtr<CRef> ref) {
    CAtom::SetError(0);
    TL_ASSERT_AS(ref, "_ref");
    ref->Loc(0);
    if (!cutKey(key) || search(key) != Found::yes) return false;
    // The location is read before the slots move over it.
    ref->Loc(book::Get32(slot(bucket_, found_.iSlot)));
    // The later slots move down one; the last becomes free. Flag and next stay.
    const size_t slotSize = hd_.sizeKey + 4u;
    char* from = slot(bucket_, found_.iSlot);
    char* const end = bucket_.data() + bucket_.size();
    // With 16 slots of 68 bytes, deleting slot 14 moves the 68 bytes of slot 15 down; deleting
    // slot 15 moves nothing, and the clearing alone frees it.
    std::memmove(from, from + slotSize, size_t(end - from) - slotSize);
    std::memset(end - slotSize, 0, slotSize);
    return writeBucket(current_.location, bucket_);
}

void CHash::walkRecord(TPtr<CRecord> record, const char* text) {
    TL_ASSERT_AS(std::strlen(text) < sizeString, "strlen(work) < sizeString");
    record->NewRecord(text);
}

bool CHash::walkHome(uint32_t index, TPtr<CRecord> record, bool first) {
    walkHome_ = index;
    walkSteps_ = 0;
    walkCount_ = hd_.nrSlots;
    const uint32_t location = reserve_ + aHashDesc::kDiskSize + index * hd_.BucketSize();
    if (!readBucket(location, walkBucket_)) return false;
    // The first record shows the bucket count instead of the index: 11 buckets show as 11, 9, 8
    // and so on to 0, though the first one read is bucket 10.
    const uint64_t shown = first ? hd_.nrBuckets : index;
    char text[sizeLine];
    std::snprintf(text, sizeof text, "|*|H|%" PRIu64 "|%" PRIu64 "|%d|%d|%" PRIu32, shown,
                  shown * hd_.BucketSize(), int(hd_.nrSlots), int(hd_.sizeKey), hd_.BucketSize());
    walkRecord(record, text);
    return true;
}

bool CHash::GetFirstKey(TPtr<CRecord> record) {
    CAtom::SetError(0);
    TL_ASSERT_AS(record, "_record");
    walking_ = false;
    if (hd_.nrBuckets == 0) {
        walkRecord(record, "|*|E");
        return false;
    }
    // readAt fills as many bytes as the buffer holds, so it must have a whole bucket's size before
    // walkHome reads.
    walkBucket_.assign(hd_.BucketSize(), '\0');
    walking_ = walkHome(hd_.nrBuckets - 1, record, true);
    return walking_;
}

bool CHash::GetNextKey(TPtr<CRecord> record) {
    CAtom::SetError(0);
    TL_ASSERT_AS(walking_, "keyBucket");
    TL_ASSERT_AS(record, "_record");
    if (walkCount_ > 0) {
        while (walkCount_ > 0) {
            const char* at = slot(walkBucket_, --walkCount_);
            if (at[4] != '\0') {
                std::string text = "|";
                // The length is bounded by the key field, so a damaged key without its NUL does
                // not run on into the next slot.
                text.append(at + 4, strnlen(at + 4, hd_.sizeKey));
                text += '|';
                text += std::to_string(book::Get32(at));
                walkRecord(record, text.c_str());
                return true;
            }
        }
        // Used slots come first, so this record marks a bucket without keys. After a key in slot 0
        // the count is already 0, and the next call moves on directly.
        walkRecord(record, "|*|B");
        return true;
    }
    const uint32_t next = book::Get32(walkBucket_.data() + kNextAt);
    const uint32_t fileSize = next ? Size() : 0;
    // The steps are counted from each home bucket. A chain that loops is left once the count
    // passes the buckets the file could hold, and the walk goes on with the next home bucket,
    // where search would report damage.
    if (next != 0 && followable(next, fileSize) && ++walkSteps_ <= fileSize / hd_.BucketSize()) {
        if (!readBucket(next, walkBucket_)) return walking_ = false;
        walkCount_ = hd_.nrSlots;
        walkRecord(record, ("|*|C|" + std::to_string(next)).c_str());
        return true;
    }
    if (walkHome_ == 0) {
        walking_ = false;
        walkBucket_.clear();
        walkRecord(record, "|*|E");
        return false;
    }
    // A failed read ends the walk, and GetFirstKey must start a new one.
    return walking_ = walkHome(walkHome_ - 1, record, false);
}
