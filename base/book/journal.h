// aJournal: the rollback journal of a book file, a file beside it named as the book with
// "-journal" added. A run of writes begins it with the size the book file has on the disk then;
// before bytes already in the book file are overwritten, their old bytes go to the journal; when
// the run has made all its writes, the journal's header is cleared. A run that stops half-way (a
// write refused, a process killed, a power loss) leaves the journal behind, and putting it back
// (its old bytes, and the file cut back to the size it began with) leaves the book as it was
// before the run: the run lands whole or not at all. Bytes appended need no record: the cut takes
// them away, and nothing reaches them until an overwrite (a descriptor, a bucket's link) does.
//
// The file is kept from one run to the next, as SQLite keeps a persistent journal: a run writes
// over it and clears its header at the end, so that it costs no file made or removed (the folder
// is synced once, when the file is made).
//
// The journal takes no lock: its owner holds the journal lock while it writes, puts back or
// clears it (base/book/localbook.h).
//
// The journal is never opened, read or written through a symbolic link at its name: such a link
// counts as a hot journal that is not the book's, and is set aside (the link itself renamed).
// Nor is a file of more than one name (a hard link) ever written: a run sets it aside and makes
// a journal of its own, and a recovery that puts one back removes its name beside the book
// rather than clear it. The journal lies beside the book's file, under the name the book was
// opened by once links are resolved (CLocalBook::Open).
//
// A record that cannot be written (a full or failing disk) leaves the end where it was and the
// journal broken: every later save of the run fails, so no record ever lies behind a hole, where
// the put back, which stops at the hole, would never reach it.
//
// A run may also write part files, each kept in a file of its own beside the book: it writes the
// new version under a fresh name "<file>.<id>.new" (id: 32 letters and digits), synced, and
// names it in the journal before the file is made. The fresh files take their files' names only
// once the run has landed (its counter raised on the disk), then the folder is synced, then the
// journal cleared. So a journal put back removes the fresh files it names, and one found landed
// gives them their names: the old versions stay with a run that did not land, the new ones come
// with a run that did. A run writes at most kMostNames part files. Only a plain file at a fresh
// name is renamed or removed, and only when its file is none the system keeps beside its books
// (base/book/partname.h): never over the book, its journal, another book or journal, preferences
// or a log; a link, a folder or anything else there is left as it is, as is what cannot be
// renamed or removed, and logged.
//
// Format, integers little-endian:
//   header   "TVJRNL03" (8), the book file's size (4) and change counter (8) when the run began,
//            a salt (4) new for each journal, the end of its records (4), the book's identity
//            (8; 0 for a book made without one), check (4) of the 36 bytes before it; all zeros
//            once the run ended
//   record   offset (4), length (4), the old bytes (length), check (4) of the three before it
//            under a seed of the counter and salt; or a part file's fresh name: offset
//            0xFFFFFFFF, the name's length, the bare name, its check the same way
// Journals written before books had an identity ("TVJRNL02": no identity, check at 28, header
// of 32 bytes, no names) are read too, and judged as they were then.
// A record is written, and synced to the disk, before the bytes it holds are overwritten. A
// record cut short or whose check fails (a stop while it was written, or a power loss before its
// sync) was never followed by its overwrite: it ends the journal, as its end does. Bytes of
// earlier journals past the end, or left where a record was never synced, fail the checks of
// this one's seed. No byte of the book is saved twice, so the records of a journal hold at most
// the book's bytes once, each record at least one of them, beside kMostNames names at most.
//
// A journal found beside the book (its writer gone) is judged by its header before a record is
// read, against the book as it is now (Binding). One that carries another identity than the
// book's, or that began below the size the book's own header says the book holds, or past the
// end of the book, was not written for this book. Else its change counter is the book's: it is
// put back. Or one below: its run raised the counter as its last write, so it landed; the
// journal is only cleared, once its fresh part files have their names. Two or more below: the
// book has moved past it (its clear was lost with the power, after its put back or after its
// fresh files had their names), and it is cleared, what is left of its fresh files removed, and
// logged. A
// journal not written for this book, or one at another change, or with a record outside the book
// (before the binding's first offset, or past its size) or a name not of a fresh file, is set
// aside whole, renamed "<book>-journal.<n>.bak" with the first free n, and logged; the book
// stays as it is. No more of the file is read than the records of a journal of this book can
// take.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/core/file.h"
#include "platform/os/file.h"

class aJournal {
public:
    // A range of the book file: offset and length.
    struct Range {
        uint32_t offset;
        uint32_t length;
    };
    // What a journal on disk must match to be the book's own: the book's change counter now,
    // where the bytes an overwrite may reach begin (those before are never journaled), the
    // book's identity (0: none), and the size its header says it holds at the least (what it
    // was made with), below which no run of it began.
    struct Binding {
        uint64_t counter = 0;
        uint32_t first = 0;
        uint64_t identity = 0;
        uint32_t least = 0;
    };
    // The most part files one run writes.
    static constexpr uint32_t kMostNames = 4096;
    // What RollBack did.
    enum class Recovery { nothing, putBack, setAside, failed };
    // Whose journal RollBack puts back: one found beside the book, or this object's own, which
    // is put back whether or not its operation raised the counter.
    enum class Whose { found, own };

    // The book file's name, as its file object holds it.
    explicit aJournal(const std::string& bookName);
    // The journal of the book file of that name from now on; a journal begun is closed as it
    // stands.
    void Bind(const std::string& bookName);

    const std::string& Path() const { return path_; }
    // A journal file lies beside the book (one look at its name), cleared or not.
    bool Exists() const;
    // The journal file holds a journal, of a writer that lives or is gone (one look at its
    // first bytes).
    bool Hot() const;
    // This object's journal is open: an operation has saved ranges and not yet ended.
    bool Started() const { return file_.IsOpen(); }

    // Begins a journal for a run of writes with the book's size now, before the run's first
    // write, and the change counter given. The size must be on the disk: every run before
    // landed, with a sync, or was put back. A journal file made here is in its folder on the
    // disk when this returns. A symbolic link at the journal's name fails it (errFileWrite); a
    // file of other names there is set aside and a new one made.
    bool Start(CFile& book, uint64_t counter, uint64_t identity = 0);
    // Saves the old bytes of the ranges, in one write behind the records before: bytes this
    // journal holds already, and bytes at or past the size the journal began with, are left out.
    // With sync the records are on the disk when it returns (an overwrite follows at once), else
    // they wait for Sync.
    bool Save(CFile& book, const std::vector<Range>& ranges, bool sync = true);
    // Names the fresh file of a part file the run writes (a bare name, FreshTarget's form), on
    // the disk when it returns: before the file is made. False beyond kMostNames.
    bool SaveName(const std::string& fresh);
    // Every record saved is on the disk.
    bool Sync();
    // Some bytes or names were saved: the run overwrote what was on the disk, or wrote a part
    // file.
    bool Saved() const { return !saved_.empty() || names_ > 0; }
    // The size and change counter the journal began with.
    uint32_t BookSize() const { return bookSize_; }
    uint64_t Counter() const { return counter_; }
    // The run is done: the journal's header is cleared and what was written stays.
    bool Finish();
    // This object's journal is closed as it stands, hot, for the next to put back.
    void Leave() { drop(); }
    // Puts back the journal on disk, this object's own or one left by a writer that is gone:
    // its records, then the book cut to the size it began with, synced; then moved (the owner
    // marks the book as changed, on the disk; false stops the put back there); then the journal
    // cleared and synced. Or clears or sets it aside as the header above says; nothing when
    // there is none. putBack when the book's bytes changed. A journal that cannot be read, put
    // back whole or set aside stays (failed), to be dealt with by the next one.
    Recovery RollBack(CFile& book, const Binding& binding, Whose whose,
                      const std::function<bool()>& moved = {});

    // The code of the last failure.
    uint32_t Failure() const { return failure_; }

    // Whether the bare name is a fresh file's, "<file>.<id>.new"; its file's name to target.
    static bool FreshTarget(const std::string& name, std::string& target);

private:
    bool fail(uint32_t code);
    // Closes this object's journal file, if open.
    void drop();
    // The journal file open has one name; else it is closed.
    bool oneName();
    bool writeHeader();
    // Why a journal with this header is not the book's own; null when it is.
    static const char* foreignHeader(const char* header, const Binding& binding, uint32_t bookSize);
    // Why a journal with this header was written for another book than the binding's; null
    // when it may be the book's.
    static const char* otherBook(const char* header, const Binding& binding);
    // The most bytes of records a journal of the book can hold, beside its header.
    static uint64_t mostRecords(const char* header, const Binding& binding, uint32_t bookSize);
    // Why the records are not the book's own; null when they are, the places of the records
    // of old bytes then in records, and the fresh names in names.
    static const char* foreignRecords(const std::string& bytes, const Binding& binding,
                                      uint32_t bookSize, std::vector<size_t>& records,
                                      std::vector<std::string>& names);
    bool putBack(CFile& book, const std::string& bytes, const std::vector<size_t>& records,
                 uint32_t size, uint32_t bookSize);
    bool clear();
    // A landed run's fresh files take their names; a run put back loses them. Either way the
    // folder is on the disk as it stands before the journal is cleared. What cannot be renamed
    // or removed is logged and left: it never keeps the book from opening.
    bool finishNames(const std::vector<std::string>& names);
    bool dropNames(const std::vector<std::string>& names);
    // The fresh name is of a file the run made: its file is none the system keeps beside its
    // books (base/book/partname.h) and a plain file stands at it, not a link, a folder or
    // anything else, which is logged. Its file's name goes to target.
    bool freshOfRun(const std::string& name, std::string& target) const;
    // Writes the records in the buffer after the others, with the header.
    bool append(uint32_t total, bool sync);
    // The journal file's header cleared and on the disk.
    bool clearFound();
    Recovery setAside(const char* why);
    // A journal the book moved past: its fresh files removed, and cleared.
    Recovery clearPassed(const std::vector<std::string>& names);
    // What the range adds to the bytes saved: the pieces of it not saved yet, in order.
    std::vector<Range> unsaved(Range range) const;
    void markSaved(const Range& range);

    std::string path_;
    std::string folder_;
    // The book file's name without its folder.
    std::string book_;
    os::File file_;
    // Records written since the last sync.
    bool unsynced_ = false;
    // A record could not be written: nothing more is saved in this journal.
    bool broken_ = false;
    uint32_t bookSize_ = 0;
    uint64_t counter_ = 0;
    uint64_t identity_ = 0;
    // The salt of the last journal begun, and the seed of the records of this one.
    uint32_t salt_;
    uint64_t seed_ = 0;
    // Where the next record goes.
    uint32_t end_ = 0;
    // The bytes saved, as ranges apart and in order, and the names saved.
    std::vector<Range> saved_;
    uint32_t names_ = 0;
    // The records of a save, made here.
    std::vector<char> buffer_;
    uint32_t failure_ = 0;
};
