// The local book's reads kept across calls, and the change counter that says whether they
// still hold.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/book/localbook.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"

namespace {

uint64_t counterValue(const uint8_t* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

void counterBytes(uint64_t value, uint8_t* bytes) {
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(value >> (8 * i));
}

}  // namespace

CLocalBook::Kept::Span CLocalBook::Kept::Add(const std::vector<uint32_t>& list) {
    const Span span{uint32_t(nodes.size()), uint32_t(list.size())};
    nodes.insert(nodes.end(), list.begin(), list.end());
    return span;
}

void CLocalBook::Kept::Drop() {
    manifestAt.clear();
    manifests.clear();
    keyAt.clear();
    keys.clear();
    chainAt.clear();
    chains.clear();
    refAt.clear();
    refs.clear();
    nodes.clear();
    derived.clear();
    ++generation;
}

bool CLocalBook::ChangeCount(uint64_t& count) {
    if (!file_->FileIsOpen()) return false;
    count = 0;
    if (!counted_) return true;
    uint8_t bytes[CBookInfo::kCounterSize] = {};
    if (!file_->ReadBlockAt(GetBookInfo()->CounterAt(), bytes, sizeof bytes, nullptr)) {
        file_->Error();
        return false;
    }
    count = counterValue(bytes);
    return true;
}

bool CLocalBook::checkCounter() {
    uint64_t count = 0;
    if (!ChangeCount(count)) {
        kept_.Drop();
        return false;
    }
    if (count != kept_.count) {
        kept_.Drop();
        kept_.count = count;
    }
    return true;
}

void CLocalBook::BeginRead() {
    if (reading_++ == 0) readChecked_ = checkCounter();
}

void CLocalBook::EndRead() {
    if (reading_ > 0) --reading_;
}

bool CLocalBook::ReadGeneration(uint64_t& generation) {
    if (reading_ == 0 || !readChecked_ || !counted_ || bookHeld_ || writing_) return false;
    if (!file_->FileIsOpen()) return false;
    generation = kept_.generation;
    return true;
}

void CLocalBook::KeepDerived(TPtr<CAtom> made, uint64_t generation) {
    uint64_t now = 0;
    if (!made || !ReadGeneration(now) || now != generation) return;
    for (TPtr<CAtom>& kept : kept_.derived) {
        if (kept->Ima() == made->Ima()) {
            kept = made;
            return;
        }
    }
    // Making room may drop the generation it was made in.
    keepRoom();
    if (kept_.generation == generation) kept_.derived.push_back(made);
}

TPtr<CAtom> CLocalBook::TakeDerived(int16_t type) {
    uint64_t now = 0;
    if (!ReadGeneration(now)) return TPtr<CAtom>();
    for (auto kept = kept_.derived.begin(); kept != kept_.derived.end(); ++kept) {
        if ((*kept)->Ima() != type) continue;
        TPtr<CAtom> taken = *kept;
        kept_.derived.erase(kept);
        return taken;
    }
    return TPtr<CAtom>();
}

bool CLocalBook::keptValid() {
    if (!counted_ || bookHeld_ || writing_) return false;
    return reading_ > 0 ? readChecked_ : checkCounter();
}

void CLocalBook::keepRoom() {
    if (kept_.Entries() >= Kept::kMostEntries) kept_.Drop();
}

// The counter lock is taken last and held for one read and one write only: writers of
// different nodes do not wait for each other's whole writes.
bool CLocalBook::raiseCounter() {
    const uint32_t at = GetBookInfo()->CounterAt();
    if (!takeLock(at, doWait, CBookInfo::kCounterSize, kShortLockPauseMs)) return false;
    uint8_t bytes[CBookInfo::kCounterSize] = {};
    bool raised = file_->ReadBlockAt(at, bytes, sizeof bytes, nullptr);
    if (raised) {
        counterBytes(counterValue(bytes) + 1, bytes);
        raised = file_->WriteBlockAt(at, bytes, sizeof bytes);
    }
    if (!raised) failFile(errFileWrite);
    file_->Unlock(at, CBookInfo::kCounterSize);
    return raised;
}

bool CLocalBook::changed() {
    kept_.Drop();
    readChecked_ = false;
    if (!counted_) return true;
    const uint32_t kept = code();
    if (raiseCounter()) {
        if (kept) SetError(kept);
        return true;
    }
    SysLog::Log('D', "CLocalBook: Could not raise the change counter of %s (%lu)", NamePtr(),
                static_cast<unsigned long>(code()));
    return false;
}

bool CLocalBook::findKeyRead(char* prepared, uint32_t& location) {
    if (!keptValid()) return findKey(prepared, location);
    if (uint32_t at = 0; kept_.keyAt.find(prepared, at)) {
        location = kept_.keys[at].second;
        return kept_.keys[at].first;
    }
    const bool found = findKey(prepared, location);
    if (code() != 0) return found;
    keepRoom();
    kept_.keyAt.add(prepared, uint32_t(kept_.keys.size()));
    kept_.keys.emplace_back(found, location);
    return found;
}

bool CLocalBook::chainRead(uint32_t chain, std::vector<uint32_t>& nodes) {
    if (!keptValid()) return file_->GetAllRefs(chain, nodes);
    if (uint32_t at = 0; kept_.chainAt.find(chain, at)) {
        kept_.Append(kept_.chains[at], nodes);
        return true;
    }
    std::vector<uint32_t> read;
    if (!file_->GetAllRefs(chain, read)) {
        nodes.insert(nodes.end(), read.begin(), read.end());
        return false;
    }
    keepRoom();
    nodes.insert(nodes.end(), read.begin(), read.end());
    kept_.chainAt.add(chain, uint32_t(kept_.chains.size()));
    kept_.chains.push_back(kept_.Add(read));
    return true;
}

// One lookup of a relation key is a name lookup, a key lookup and a chain read: kept whole, it
// is one.
void CLocalBook::refsRead(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut) {
    if (StrEmpty(key) || !file_->FileIsOpen() || !keptValid()) {
        findRefs(kind, key, nodes, cut, true);
        return;
    }
    std::string& text = kept_.text;
    text.assign(1, kind);
    text += cut ? '1' : '0';
    text += key;
    if (uint32_t at = 0; kept_.refAt.find(text, at)) {
        kept_.Append(kept_.refs[at], nodes);
        return;
    }
    std::vector<uint32_t> read;
    findRefs(kind, key, read, cut, true);
    nodes.insert(nodes.end(), read.begin(), read.end());
    if (code() != 0) return;
    keepRoom();
    kept_.refAt.add(text, uint32_t(kept_.refs.size()));
    kept_.refs.push_back(kept_.Add(read));
}
