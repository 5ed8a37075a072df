#include "base/book/refs.h"

#include <algorithm>
#include <cstring>

#include "base/book/bytes.h"
#include "base/book/ref.h"
#include "base/core/syslog.h"

namespace {

constexpr uint32_t kNoNode = 0xFFFFFFFF;

bool holdsNode(uint32_t value) { return value != 0 && value != kNoNode; }

}  // namespace

char* aRefBucket::Slot(char* bucket, int16_t i, int16_t n) {
    TL_ASSERT_AS(i >= 0 && i < n, "_iSlot < _nrSlots");
    return bucket + 4 + 4 * i;
}

CRefs::CRefs(uint32_t reserve, const char* name)
    : CHash(reserve + 4, name), refBucket_(aRefBucket::Size(nrRefs_), '\0') {
    SetTypeCode(kType);
}

bool CRefs::SetSizes(int32_t nrRefs, int32_t nrSlots, int32_t sizeKey, int32_t expectedKeys) {
    if (FileIsOpen()) return true;
    if (nrRefs < 0 || nrRefs > kMaxRefs) return Fail(errHashSizes);
    if (!CHash::SetSizes(nrSlots, sizeKey, expectedKeys)) return false;
    if (nrRefs == 0) return true;
    nrRefs_ = int16_t(nrRefs);
    refBucket_.assign(aRefBucket::Size(nrRefs_), '\0');
    return true;
}

bool CRefs::Create() {
    TL_ASSERT_AS(nrRefs_ > 0, "nrSlots > 0");
    Forget();
    if (!CHash::Create() || !OpenUpdate()) return false;
    char bytes[2];
    book::Put16(bytes, uint16_t(nrRefs_));
    if (!Seek(Reserve() - 2, fromStart) || !WriteBlock(bytes, 2) || !Flush()) return closeFailed();
    return Close();
}

bool CRefs::Open() {
    currentBucket_ = 0;
    currentSlot_ = -1;
    Forget();
    if (!CHash::Open()) return false;
    char bytes[2];
    if (!Seek(Reserve() - 2, fromStart) || !ReadBlock(bytes, 2, nullptr)) return closeFailed();
    const auto nrRefs = int16_t(book::Get16(bytes));
    if (nrRefs <= 0 || nrRefs > kMaxRefs) {
        SetError(errHashDamaged);
        return closeFailed();
    }
    nrRefs_ = nrRefs;
    refBucket_.assign(aRefBucket::Size(nrRefs_), '\0');
    return true;
}

// A bucket that runs past the end of the file is damage. The read itself tells: asking the
// file's size first would cost a system call for every bucket.
bool CRefs::readRefs(uint32_t location) {
    currentBucket_ = 0;
    if (location < homeEnd()) return Fail(errHashDamaged);
    if (!readAt(location, refBucket_)) {
        const uint32_t code = CAtom::Error();
        if (code == errEndOfFile || code == errFileShortRead) return Fail(errHashDamaged);
        return failWith(errFileRead);
    }
    currentBucket_ = location;
    return true;
}

bool CRefs::writeRefs(uint32_t location, const std::vector<char>& bucket, bool fresh) {
    if (!fresh) return overwrite(location, bucket);
    return WriteBlockAt(location, bucket.data(), uint32_t(bucket.size())) || failWith(errFileWrite);
}

uint32_t CRefs::slotValue(int16_t i) {
    return book::Get32(aRefBucket::Slot(refBucket_.data(), i, nrRefs_));
}

bool CRefs::nextBucket() {
    const uint32_t next = book::Get32(refBucket_.data());
    if (next == 0) return false;
    // A chain with more buckets than the file can hold loops. The file's size is asked only
    // when the walk passes the bound it gave last.
    if (++steps_ > stepBound_) {
        stepBound_ = uint32_t(Size() / refBucket_.size());
        if (steps_ > stepBound_) return Fail(errHashDamaged);
    }
    if (!readRefs(next)) return false;
    currentSlot_ = 0;
    return true;
}

bool CRefs::GetFirstRef(uint32_t chain, TPtr<CRef> ref) {
    CAtom::SetError(0);
    TL_ASSERT_AS(nrRefs_ > 0, "nrSlots > 0");
    if (chain == 0 || !readRefs(chain)) return false;
    currentSlot_ = -1;
    steps_ = 0;
    stepBound_ = 0;
    return GetNextRef(ref);
}

// The walk reads the chain through a window of buckets: a chain written in one go lies bucket
// after bucket (a word index built word by word), so a window read where the last one ended
// holds four times as many buckets as the last, up to kMostAhead bytes and the end of the file;
// a bucket elsewhere is read alone, as is a chain's first. The window is read afresh by every
// walk.
bool CRefs::GetAllRefs(uint32_t chain, std::vector<uint32_t>& nodes) {
    CAtom::SetError(0);
    TL_ASSERT_AS(nrRefs_ > 0, "nrSlots > 0");
    currentBucket_ = 0;
    const uint32_t bucketSize = uint32_t(refBucket_.size());
    uint32_t windowAt = 0;
    uint32_t windowBuckets = 0;
    // The file's size in buckets, asked when the walk first leaves its first bucket.
    uint32_t fileBuckets = 0;
    uint32_t steps = 0;
    for (uint32_t at = chain; at != 0;) {
        const bool inWindow = at >= windowAt && uint64_t(at) + bucketSize <=
                                                    uint64_t(windowAt) + windowBuckets * bucketSize;
        if (!inWindow) {
            const bool runsOn = windowBuckets > 0 && at == windowAt + windowBuckets * bucketSize;
            const uint32_t wanted = runsOn ? windowBuckets * 4 : 1;
            if (!readWindow(at, wanted, fileBuckets, windowBuckets)) return false;
            windowAt = at;
        }
        const char* bucket = ahead_.data() + (at - windowAt);
        for (int16_t i = 0; i < nrRefs_; ++i) {
            const uint32_t value = book::Get32(bucket + 4 + 4 * i);
            if (holdsNode(value)) nodes.push_back(value);
        }
        at = book::Get32(bucket);
        if (at == 0) break;
        // A chain with more buckets than the file can hold loops. The size is asked again when
        // the walk passes the bound it gave last: another writer may have added buckets.
        if (++steps > fileBuckets) {
            fileBuckets = Size() / bucketSize;
            if (steps > fileBuckets) return Fail(errHashDamaged);
        }
    }
    return true;
}

// The window holds whole buckets of what the file holds, as the held overwrites leave them: a
// damaged link cannot make it large.
bool CRefs::readWindow(uint32_t at, uint32_t wanted, uint32_t fileBuckets, uint32_t& got) {
    const uint32_t bucketSize = uint32_t(refBucket_.size());
    got = 0;
    if (at < homeEnd()) return Fail(errHashDamaged);
    uint32_t buckets = std::min(wanted, std::max<uint32_t>(1, kMostAhead / bucketSize));
    if (fileBuckets > 0) {
        const uint32_t fileSize = fileBuckets * bucketSize;
        const uint32_t room = at < fileSize ? (fileSize - at) / bucketSize : 0;
        buckets = std::max<uint32_t>(1, std::min(buckets, room));
    }
    if (ahead_.size() < size_t(buckets) * bucketSize) ahead_.resize(size_t(buckets) * bucketSize);
    uint32_t done = 0;
    // The file may have shrunk since its size was asked (a journal put back): what was read
    // of whole buckets serves, and a first bucket cut short is damage, as for a single read.
    if (!ReadBlockAt(at, ahead_.data(), buckets * bucketSize, &done) && done < bucketSize) {
        const uint32_t code = CAtom::Error();
        if (code == errEndOfFile || code == errFileShortRead) return Fail(errHashDamaged);
        return failWith(errFileRead);
    }
    CAtom::SetError(0);
    got = done / bucketSize;
    overHeld(at, ahead_.data(), got * bucketSize);
    return true;
}

bool CRefs::GetNextRef(TPtr<CRef> ref) {
    CAtom::SetError(0);
    TL_ASSERT_AS(ref, "_ref");
    if (currentBucket_ == 0) return false;
    for (;;) {
        if (++currentSlot_ >= nrRefs_ && !nextBucket()) return false;
        const uint32_t value = slotValue(currentSlot_);
        if (holdsNode(value)) {
            ref->Loc(value);
            return true;
        }
    }
}

// The new bucket, holding the node, goes to the end of the file first; then the chain's last
// bucket (in the buffer, at last) links to it.
uint32_t CRefs::appendRefs(uint32_t last, uint32_t node) {
    TL_ASSERT_AS(nrRefs_ > 0, "nrSlots > 0");
    const uint32_t fresh = Size();
    if (fresh < homeEnd()) return failWith(errFileWhere), 0;
    std::vector<char> bucket(refBucket_.size(), '\0');
    book::Put32(aRefBucket::Slot(bucket.data(), 0, nrRefs_), node);
    if (!writeRefs(fresh, bucket, true)) return currentBucket_ = 0;
    if (last != 0) {
        book::Put32(refBucket_.data(), fresh);
        if (!writeRefs(last, refBucket_)) return currentBucket_ = 0;
    }
    refBucket_ = bucket;
    currentBucket_ = fresh;
    currentSlot_ = 0;
    return fresh;
}

int16_t CRefs::nodeSlot(uint32_t node) {
    for (int16_t i = 0; i < nrRefs_; ++i) {
        if (slotValue(i) == node) return i;
    }
    return -1;
}

int16_t CRefs::freeSlot() {
    for (int16_t i = 0; i < nrRefs_; ++i) {
        if (!holdsNode(slotValue(i))) return i;
    }
    return -1;
}

bool CRefs::fillSlot(aRef slot, uint32_t node) {
    SysLog::Log('D', "refs::addToBucket 3");
    book::Put32(aRefBucket::Slot(refBucket_.data(), slot.iSlot, nrRefs_), node);
    if (!writeRefs(slot.location, refBucket_)) return false;
    SysLog::Log('D', "refs::addToBucket 4");
    SysLog::Log('D', "refs::addToBucket 5");
    currentSlot_ = slot.iSlot;
    return true;
}

// The whole chain is looked at: a node standing after a free slot is not added again. The walk
// stops at the node; otherwise it ends with the last bucket in the buffer.
bool CRefs::survey(uint32_t chain, uint32_t node, Survey& found) {
    if (!readRefs(chain)) return false;
    steps_ = 0;
    stepBound_ = 0;
    for (;;) {
        for (int16_t i = 0; i < nrRefs_; ++i) {
            const uint32_t value = slotValue(i);
            if (value == node) {
                found.holder = currentBucket_;
                return true;
            }
            if (holdsNode(value)) continue;
            if (found.first.iSlot < 0) found.first = {currentBucket_, i};
            found.end.free.push_back({currentBucket_, i});
        }
        if (book::Get32(refBucket_.data()) == 0) break;
        SysLog::Log('D', "refs::addToBucket 1");
        if (!nextBucket()) return false;
    }
    found.end.last = currentBucket_;
    while (!found.end.free.empty() && found.end.free.back().location == currentBucket_) {
        found.end.free.pop_back();
    }
    return true;
}

uint32_t CRefs::insertRef(uint32_t chain, uint32_t node, bool learn) {
    if (chain == 0) return appendRefs(0, node);
    Survey found;
    if (!survey(chain, node, found)) return 0;
    if (found.holder != 0) {
        SysLog::Log('D', "refs::addToBucket 3");
        SysLog::Log('D', "refs::addToBucket 5");
        return found.holder;
    }
    ChainEnd& end = found.end;
    uint32_t at = 0;
    if (found.first.iSlot < 0) {
        SysLog::Log('D', "refs::addToBucket 2");
        at = end.last = appendRefs(end.last, node);
    } else if ((found.first.location == currentBucket_ || readRefs(found.first.location)) &&
               fillSlot(found.first, node)) {
        at = found.first.location;
        if (!end.free.empty()) end.free.pop_front();
    }
    if (at == 0 || end.last == chain) {
        ends_.erase(chain);
    } else if (learn || ends_.count(chain) != 0) {
        ends_[chain] = std::move(end);
    }
    return at;
}

uint32_t CRefs::InsertRef(uint32_t chain, TPtr<CRef> node) {
    CAtom::SetError(0);
    TL_ASSERT_AS(node, "_ref");
    return insertRef(chain, node->Loc(), false);
}

// Only the bucket written is read, afresh: what another writer did there is seen; a link past
// the last bucket known or a known free slot taken sends the insertion back to a whole read.
CRefs::Placed CRefs::place(ChainEnd& end, uint32_t node, uint32_t& at) {
    const bool hole = !end.free.empty();
    const uint32_t bucket = hole ? end.free.front().location : end.last;
    if (!readRefs(bucket)) return Placed::failed;
    at = bucket;
    if (nodeSlot(node) >= 0) return Placed::yes;
    const int16_t free = freeSlot();
    if (hole) {
        if (free != end.free.front().iSlot) return Placed::stale;
        if (!fillSlot({bucket, free}, node)) return Placed::failed;
        end.free.pop_front();
        return Placed::yes;
    }
    if (book::Get32(refBucket_.data()) != 0) return Placed::stale;
    if (free >= 0) return fillSlot({bucket, free}, node) ? Placed::yes : Placed::failed;
    SysLog::Log('D', "refs::addToBucket 2");
    at = appendRefs(bucket, node);
    if (at == 0) return Placed::failed;
    end.last = at;
    return Placed::yes;
}

uint32_t CRefs::InsertNewRef(uint32_t chain, TPtr<CRef> node) {
    CAtom::SetError(0);
    TL_ASSERT_AS(node, "_ref");
    const auto known = ends_.find(chain);
    if (known == ends_.end()) return insertRef(chain, node->Loc(), true);
    uint32_t at = 0;
    const Placed placed = place(known->second, node->Loc(), at);
    if (placed == Placed::yes) return at;
    ends_.erase(known);
    return placed == Placed::stale ? insertRef(chain, node->Loc(), true) : 0;
}

bool CRefs::chainEmpty(uint32_t chain) {
    TPtr<CRef> any = new CRef;
    if (GetFirstRef(chain, any)) return false;
    return CAtom::Error() == 0;
}

bool CRefs::DeleteRef(uint32_t chain, TPtr<CRef> node) {
    CAtom::SetError(0);
    TL_ASSERT_AS(node, "_ref");
    // The slot freed would be missed by what is known of the chain.
    Forget();
    if (chain == 0 || !readRefs(chain)) return false;
    steps_ = 0;
    stepBound_ = 0;
    for (;;) {
        for (int16_t i = 0; i < nrRefs_; ++i) {
            if (slotValue(i) != node->Loc()) continue;
            char* at = aRefBucket::Slot(refBucket_.data(), i, nrRefs_);
            char* const end = refBucket_.data() + refBucket_.size();
            std::memmove(at, at + 4, size_t(end - at) - 4);
            book::Put32(end - 4, 0);
            if (!writeRefs(currentBucket_, refBucket_)) return false;
            return chainEmpty(chain);
        }
        if (!nextBucket()) return false;
    }
}
