// The local book's reads kept across calls, the change counter that says whether they still
// hold, and what a write of this object forgets of them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/book/bytes.h"
#include "base/book/localbook.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"

CLocalBook::Kept::Span CLocalBook::Kept::Add(const std::vector<uint32_t>& list) {
    const Span span{uint32_t(nodes.size()), uint32_t(list.size())};
    nodes.insert(nodes.end(), list.begin(), list.end());
    return span;
}

void CLocalBook::Kept::Drop() {
    Empty();
    dropped = ++generation;
}

void CLocalBook::Kept::Empty() {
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
}

bool CLocalBook::ChangeCount(uint64_t& count) {
    if (!file_->FileIsOpen()) return false;
    count = 0;
    if (!counted_) return true;
    char bytes[CBookInfo::kCounterSize] = {};
    if (!file_->ReadBlockAt(GetBookInfo()->CounterAt(), bytes, sizeof bytes, nullptr)) {
        file_->Error();
        return false;
    }
    count = book::Get64(bytes);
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
    if (!made || !ReadGeneration(now) || generation > now || generation < kept_.dropped) return;
    for (TPtr<CAtom>& kept : kept_.derived) {
        if (kept->Ima() == made->Ima()) {
            kept = made;
            return;
        }
    }
    // Making room may drop everything, the generation it was made in with it.
    keepRoom(1);
    if (generation >= kept_.dropped) kept_.derived.push_back(made);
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

bool CLocalBook::ManifestHolds(uint32_t location, const CAtom* manifest) {
    uint32_t at = 0;
    return manifest && file_->FileIsOpen() && keptValid() &&
           kept_.manifestAt.find(location, at) && kept_.manifests[at].Ptr() == manifest;
}

bool CLocalBook::RefsHold(const aReadMark& mark) {
    return mark.stamp != 0 && file_->FileIsOpen() && keptValid() &&
           mark.at < kept_.refs.size() && kept_.refs[mark.at].stamp == mark.stamp;
}

bool CLocalBook::keptValid() {
    if (!counted_ || bookHeld_ || writing_) return false;
    return reading_ > 0 ? readChecked_ : checkCounter();
}

// The book reads as it did: what readers made of their reads stays good, so the generation
// stays. Once a write moves it, their checks fail where the entries went, and they read again.
void CLocalBook::keepRoom(size_t more) {
    const size_t most =
        std::max(Kept::kMostEntries, size_t(sizeSeen_ / Kept::kBytesPerEntry));
    if (kept_.Entries() + more > most || kept_.nodes.size() >= Kept::kMostNodes) kept_.Empty();
}

void CLocalBook::forgetManifest(uint32_t location) {
    uint32_t at = 0;
    if (kept_.manifestAt.find(location, at)) kept_.manifests[at] = TPtr<CManifest>();
}

// A lookup remembers the places of the entries it was made of, which never move until a drop.
void CLocalBook::forgetKey(const char* prepared, uint32_t chain) {
    uint32_t key = Kept::kNone;
    uint32_t chained = Kept::kNone;
    if (kept_.keyAt.find(prepared, key)) kept_.keys[key].known = false;
    if (chain != 0 && kept_.chainAt.find(chain, chained)) kept_.chains[chained].known = false;
    if (key == Kept::kNone && chained == Kept::kNone) return;
    for (Kept::Refs& refs : kept_.refs) {
        if ((key != Kept::kNone && (refs.key == key || refs.name == key)) ||
            (chained != Kept::kNone && refs.chain == chained)) {
            refs.stamp = 0;
        }
    }
}

// Every raise is made under the journal lock, after a hot journal is put back: while a journal
// lives only its writer raises the counter, once, as the last write of its run, so that a
// journal left behind finds the book's counter at its own, or one above when its run landed;
// a put back raises it by two before its journal is cleared.
bool CLocalBook::raiseCounter(uint64_t& before, uint64_t step) {
    const bool held = journalHeld_;
    if (!held && !takeJournal()) return false;
    bool raised = held || !journaling_ || rollBack(aJournal::Whose::found);
    const uint32_t at = GetBookInfo()->CounterAt();
    char bytes[CBookInfo::kCounterSize] = {};
    raised = raised && file_->ReadBlockAt(at, bytes, sizeof bytes, nullptr);
    if (raised) {
        before = book::Get64(bytes);
        book::Put64(bytes, before + step);
        raised = file_->WriteBlockAt(at, bytes, sizeof bytes);
    }
    if (!raised) failFile(errFileWrite);
    if (!held) giveJournal();
    return raised;
}

void CLocalBook::changed() {
    ++kept_.generation;
    raiseDue_ = true;
}

// The counter as this object last knew it, raised by this object's run alone, still says what
// is kept holds: the run forgot what it changed.
bool CLocalBook::raise(uint64_t step) {
    if (!counted_) return true;
    uint64_t before = 0;
    if (raiseCounter(before, step)) {
        if (before != kept_.count) kept_.Drop();
        kept_.count = before + step;
        return true;
    }
    kept_.Drop();
    readChecked_ = false;
    SysLog::Log('D', "CLocalBook: Could not raise the change counter of %s (%lu)", NamePtr(),
                static_cast<unsigned long>(code()));
    return false;
}

bool CLocalBook::findKeyRead(char* prepared, uint32_t& location, uint32_t* entry) {
    if (!entry) return findKey(prepared, location);
    uint32_t at = Kept::kNone;
    if (kept_.keyAt.find(prepared, at) && kept_.keys[at].known) {
        *entry = at;
        location = kept_.keys[at].location;
        return kept_.keys[at].found;
    }
    const bool found = findKey(prepared, location);
    *entry = Kept::kNone;
    if (code() != 0) return found;
    if (at == Kept::kNone) {
        at = uint32_t(kept_.keys.size());
        kept_.keyAt.add(prepared, at);
        kept_.keys.emplace_back();
    }
    kept_.keys[at] = Kept::Key{true, found, location};
    *entry = at;
    return found;
}

bool CLocalBook::chainRead(uint32_t chain, std::vector<uint32_t>& nodes, uint32_t* entry) {
    if (!entry) return file_->GetAllRefs(chain, nodes);
    uint32_t at = Kept::kNone;
    if (kept_.chainAt.find(chain, at) && kept_.chains[at].known) {
        *entry = at;
        kept_.Append(kept_.chains[at].span, nodes);
        return true;
    }
    *entry = Kept::kNone;
    std::vector<uint32_t> read;
    if (!file_->GetAllRefs(chain, read)) {
        nodes.insert(nodes.end(), read.begin(), read.end());
        return false;
    }
    nodes.insert(nodes.end(), read.begin(), read.end());
    if (at == Kept::kNone) {
        at = uint32_t(kept_.chains.size());
        kept_.chainAt.add(chain, at);
        kept_.chains.emplace_back();
    }
    kept_.chains[at] = Kept::Chain{true, kept_.Add(read)};
    *entry = at;
    return true;
}

// One lookup of a relation key is a name lookup, a key lookup and a chain read: kept whole, it
// is one.
void CLocalBook::refsRead(char kind, const char* key, std::vector<uint32_t>& nodes, bool cut,
                          aReadMark& mark) {
    mark = aReadMark{};
    if (StrEmpty(key) || !file_->FileIsOpen() || !keptValid()) {
        findRefs(kind, key, nodes, cut, true, nullptr);
        return;
    }
    std::string& text = kept_.text;
    text.assign(1, kind);
    text += cut ? '1' : '0';
    text += key;
    uint32_t at = Kept::kNone;
    if (kept_.refAt.find(text, at) && kept_.refs[at].stamp != 0) {
        kept_.Append(kept_.refs[at].span, nodes);
        mark = aReadMark{at, kept_.refs[at].stamp};
        return;
    }
    // Two keys, a chain and the lookup itself; a drop takes the lookup's old place too.
    keepRoom(4);
    if (!kept_.refAt.find(text, at)) at = Kept::kNone;
    Kept::Refs made;
    std::vector<uint32_t> read;
    findRefs(kind, key, read, cut, true, &made);
    nodes.insert(nodes.end(), read.begin(), read.end());
    if (code() != 0) return;
    if (at == Kept::kNone) {
        at = uint32_t(kept_.refs.size());
        kept_.refAt.add(text, at);
        kept_.refs.emplace_back();
    }
    made.span = kept_.Add(read);
    made.stamp = ++kept_.stamps;
    kept_.refs[at] = made;
    mark = aReadMark{at, made.stamp};
}
