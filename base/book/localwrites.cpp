// The local book's writes: runs of them (each write operation, and BeginWrites to EndWrites
// around several), the rollback journal that keeps a run whole, and how a run lands.
//
// A run begins under the book lock with its journal, which holds the file's size then: no other
// writer appends until the run ends, so cutting the file back to that size takes away the run's
// appends and nothing else. A run lands in this order, each step on the disk before the next
// begins: the journal's records (the old bytes of everything the run overwrote, or holds to
// overwrite), then the held overwrites with every other byte of the run, then the change counter
// raised as the run's last write. So a journal found at its own counter belongs to a run that
// did not land, and is put back; one found with the counter one above its own belongs to a run
// that landed, and is only cleared. A run whose journal holds nothing waits for the disk once,
// after its raise: nothing on the disk points at what it appended until an overwrite does.
//
// A run whose raise was tried and not known to be on the disk puts the counter back first, on
// the disk, before any of its bytes: a put back cut short then meets its journal at its own
// count again, never one above.
//
// A part file the run writes waits under a fresh name, named in the journal, until the run has
// landed (the folder synced with the journal's records, so that the fresh names outlast a power
// loss): then it takes the file's name, the folder is synced and the journal cleared. A run put
// back removes the fresh files; one that landed but could not name them leaves its journal for
// the next lock or opening to finish (base/book/journal.h).
#include <vector>

#include "base/book/bytes.h"
#include "base/book/localbook.h"
#include "base/core/syslog.h"
#include "platform/os/fileops.h"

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
    binding.identity = GetBookInfo()->Identity();
    binding.least = leastSize();
    if (!ChangeCount(binding.counter)) return Fail(errFileRead);
    // What was read of the bytes put back, here and in other processes, no longer holds: the
    // counter moves past the count the journal began at and the one its run's raise wrote.
    const auto moved = [this] {
        file_->Forget();
        kept_.Drop();
        ++kept_.generation;
        sizeSeen_ = 0;
        const uint32_t kept = code();
        const bool raised = raise(2) && file_->SyncData();
        SetError(kept);
        return raised;
    };
    switch (journal_.RollBack(*file_, binding, whose, moved)) {
        case aJournal::Recovery::nothing:
        case aJournal::Recovery::setAside:
        case aJournal::Recovery::putBack: return true;
        case aJournal::Recovery::failed: break;
    }
    file_->Error();
    return Fail(errFileWrite);
}

bool CLocalBook::recoverHot() {
    if (!takeJournal()) return false;
    const bool put = rollBack(aJournal::Whose::found);
    giveJournal();
    return put;
}

bool CLocalBook::hotJournal() const { return journaling_ && !journalHeld_ && journal_.Hot(); }

bool CLocalBook::journalSave(const std::vector<aJournal::Range>& ranges, bool sync) {
    if (!journaling_ || writes_ == 0) return true;
    if (!journal_.Started()) return Fail(errFileWrite);
    return journal_.Save(*file_, ranges, sync) || Fail(errFileWrite);
}

bool CLocalBook::startJournal() {
    if (!takeJournal()) return false;
    uint64_t counter = 0;
    if (rollBack(aJournal::Whose::found) && ChangeCount(counter) &&
        journal_.Start(*file_, counter, GetBookInfo()->Identity())) {
        return true;
    }
    giveJournal();
    return Fail(errFileWrite);
}

// A run that cannot begin its journal fails whole: it writes over nothing, and what it appends
// is cut away again.
void CLocalBook::journalBegin() {
    if (writes_++ > 0) return;
    doomed_ = false;
    refused_ = 0;
    raiseDue_ = false;
    raised_ = false;
    if (!journaling_) return;
    file_->HoldOverwrites();
    // A name made for the file since it was opened (a hard link, or a move) would let another
    // writer miss this run's journal: the run does not begin.
    if (!soleName("Write")) {
        refused_ = code();
    } else if (startJournal()) {
        runSize_ = journal_.BookSize();
        return;
    }
    doomed_ = true;
    runSize_ = file_->Size();
    file_->Error();
}

bool CLocalBook::journalEnd(bool done) {
    if (!done) doomed_ = true;
    if (--writes_ > 0) return done;
    return land() && done;
}

bool CLocalBook::land() {
    const uint32_t kept = code();
    const bool saved = journal_.Started() && journal_.Saved();
    // The part files' fresh names are on the disk before the run can land: a landed run's
    // journal must find them to give them their files' names.
    bool landed = !doomed_ && (!saved || journal_.Sync()) && (partFiles_.empty() || syncFolder()) &&
                  file_->WriteHeld();
    if (landed && raiseDue_) {
        raised_ = !saved || file_->SyncData();
        landed = raised_ && raise() && file_->SyncData();
    }
    file_->DropHeld();
    if (!landed) {
        file_->Forget();
        kept_.Drop();
        putRunBack();
    } else if (!namePartFiles()) {
        // The raised counter on the disk says the run landed: whoever meets the journal next
        // gives the part files their names.
        SysLog::Log('D', "CLocalBook: Could not give %s's part files their names", NamePtr());
        journal_.Leave();
    } else if (journal_.Started() && !journal_.Finish()) {
        // Whoever meets the journal next only clears it.
        SysLog::Log('D', "CLocalBook: Could not clear the journal of %s", NamePtr());
    }
    partFiles_.clear();
    if (journalHeld_) giveJournal();
    if (!landed && refused_ != 0) {
        SetError(refused_);
    } else if (kept != 0) {
        SetError(kept);
    } else if (!landed && code() == 0) {
        Fail(doomed_ ? errBookWritesDropped : errFileWrite);
    }
    return landed;
}

bool CLocalBook::namePartFiles() {
    int32_t error = 0;
    for (const PartFile& written : partFiles_) {
        if (!os::Replace(written.fresh.c_str(), written.path.c_str(), error)) return false;
    }
    return partFiles_.empty() || syncFolder();
}

void CLocalBook::putRunBack() {
    sizeSeen_ = 0;
    if (journal_.Started()) {
        if (raised_ && !lowerCounter()) {
            journal_.Leave();
            return;
        }
        rollBack(aJournal::Whose::own);
        return;
    }
    if (journaling_ && file_->Size() > runSize_) file_->Truncate(runSize_);
    file_->Error();
}

bool CLocalBook::lowerCounter() {
    if (!counted_) return true;
    char bytes[CBookInfo::kCounterSize];
    book::Put64(bytes, journal_.Counter());
    if (file_->WriteBlockAt(GetBookInfo()->CounterAt(), bytes, sizeof bytes) && file_->SyncData())
        return true;
    SysLog::Log('D', "CLocalBook: Could not put the change counter of %s back", NamePtr());
    return failFile(errFileWrite);
}

bool CLocalBook::runGoesOn() {
    if (runs_ == 0 || !doomed_) return true;
    return Fail(refused_ != 0 ? refused_ : errBookWritesDropped);
}

bool CLocalBook::inRun(bool done) {
    if (!done && runs_ > 0) doomed_ = true;
    return done;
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
