// The local book's writes: runs of them (each write operation, and BeginWrites to EndWrites
// around several), the rollback journal that keeps a run whole, and how a run lands.
//
// A run lands in this order, each step on the disk before the next begins: the journal's
// records (the old bytes of everything the run overwrote, or holds to overwrite), then the held
// overwrites with every other byte of the run, then the change counter raised as the run's last
// write. So a journal found at its own counter belongs to a run that did not land, and is put
// back; one found with the counter one above its own belongs to a run that landed, and is only
// cleared. A run whose journal holds nothing waits for the disk once, after its raise.
#include <vector>

#include "base/book/localbook.h"
#include "base/core/syslog.h"

bool CLocalBook::takeJournal() {
    if (!takeLock(kJournalLockAt, doWait, 1, kShortLockPauseMs)) return false;
    journalHeld_ = true;
    return true;
}

void CLocalBook::giveJournal() {
    journalHeld_ = false;
    file_->Unlock(kJournalLockAt, 1);
    file_->Error();
}

bool CLocalBook::rollBack(aJournal::Whose whose) {
    if (whose == aJournal::Whose::found && !journal_.Hot()) return true;
    aJournal::Binding binding;
    binding.first = CBookInfo::kBookHeaderSize;
    if (!ChangeCount(binding.counter)) return Fail(errFileRead);
    switch (journal_.RollBack(*file_, binding, whose)) {
        case aJournal::Recovery::nothing:
        case aJournal::Recovery::setAside: return true;
        case aJournal::Recovery::failed: return Fail(errFileWrite);
        case aJournal::Recovery::putBack: break;
    }
    // What was read of the bytes put back, here and in other processes, no longer holds.
    file_->Forget();
    kept_.Drop();
    ++kept_.generation;
    const uint32_t kept = code();
    raise();
    SetError(kept);
    return true;
}

bool CLocalBook::recoverHot() {
    if (!takeJournal()) return false;
    const bool put = rollBack(aJournal::Whose::found);
    giveJournal();
    return put;
}

bool CLocalBook::hotJournal() const {
    return journaling_ && !journalHeld_ && journal_.Hot();
}

bool CLocalBook::journalSave(const std::vector<aJournal::Range>& ranges, bool sync) {
    if (!journaling_ || writes_ == 0) return true;
    if (!journal_.Started()) {
        if (!takeJournal()) return false;
        uint64_t counter = 0;
        if (!rollBack(aJournal::Whose::found) || !ChangeCount(counter) ||
            !journal_.Start(*file_, counter)) {
            giveJournal();
            return Fail(errFileWrite);
        }
    }
    return journal_.Save(*file_, ranges, sync) || Fail(errFileWrite);
}

void CLocalBook::journalBegin() {
    if (writes_++ > 0) return;
    doomed_ = false;
    raiseDue_ = false;
    if (journaling_) file_->HoldOverwrites();
}

bool CLocalBook::journalEnd(bool done) {
    if (!done) doomed_ = true;
    if (--writes_ > 0) return done;
    return land() && done;
}

bool CLocalBook::land() {
    const uint32_t kept = code();
    const bool journaled = journal_.Started();
    bool landed = !doomed_ && (!journaled || journal_.Sync()) && file_->WriteHeld();
    if (landed && raiseDue_) {
        landed = (!journaled || file_->SyncData()) && raise() && file_->SyncData();
    }
    file_->DropHeld();
    // A journal that cannot be cleared is put back: the run fails whole, as any other failure
    // of a write makes it.
    landed = landed && (!journaled || journal_.Finish());
    if (!landed) {
        file_->Forget();
        kept_.Drop();
        if (journaled) rollBack(aJournal::Whose::own);
    }
    if (journalHeld_) giveJournal();
    if (kept != 0) {
        SetError(kept);
    } else if (!landed && code() == 0) {
        Fail(doomed_ ? errBookWritesDropped : errFileWrite);
    }
    return landed;
}

bool CLocalBook::BeginWrites() {
    pending("BeginWrites");
    if (!file_->FileIsOpen()) return Fail(errBookOpen);
    if (!bookLock("BeginWrites")) return false;
    ++runs_;
    journalBegin();
    return true;
}

bool CLocalBook::EndWrites(bool keep) {
    if (runs_ == 0) return Fail(errBookLocked);
    --runs_;
    SetError(0);
    const bool landed = journalEnd(keep);
    bookUnlock();
    if (keep) return landed;
    // Dropped as asked: only a failure to put the run back is one.
    if (code() == errBookWritesDropped) SetError(0);
    return code() == 0;
}
