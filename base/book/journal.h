// aJournal: the rollback journal of a book file, a file beside it named as the book with
// "-journal" added. Before bytes already in the book file are overwritten, their old bytes go to
// the journal; when the operation has made all its writes, the journal's header is cleared. An
// operation that stops half-way (a write refused, a process killed, a power loss) leaves the
// journal behind, and putting its old bytes back leaves the book as it was before the operation:
// the overwrites of one operation land whole or not at all. Bytes appended need no journal:
// nothing reaches them until an overwrite (a descriptor, a bucket's link) does.
//
// The file is kept from one operation to the next, as SQLite keeps a persistent journal: an
// operation writes over it and clears its header at the end, so that it costs no file made or
// removed (the folder is synced once, when the file is first made).
//
// The journal takes no lock: its owner holds the journal lock while it writes, puts back or
// clears it (base/book/localbook.h).
//
// Format, integers little-endian:
//   header   "TVJRNL02" (8), the book file's size (4) and change counter (8) when the journal
//            began, a salt (4) new for each journal, the end of its records (4), check (4) of
//            the 28 bytes before it; all zeros once the operation ended
//   record   offset (4), length (4), the old bytes (length), check (4) of the three before it
//            under a seed of the counter and salt
// A record is written, and synced to the disk, before the bytes it holds are overwritten. A
// record cut short or whose check fails (a stop while it was written, or a power loss before its
// sync) was never followed by its overwrite: it ends the journal, as its end does. Bytes of
// earlier journals past the end, or left where a record was never synced, fail the checks of
// this one's seed. Putting back runs from the last record to the first, so that a range saved
// twice ends as it was first.
//
// A journal found beside the book (its writer gone) is the book's own only as the book is now
// (Binding): its size is not past the book file's, and every whole record lies between the
// binding's first offset and that size (appends are never saved). Its change counter is the
// book's: it is put back. Or one below: its operation raised the counter as its last write, so
// it was done; the journal is only cleared. Any other journal was not written for this book: it
// is set aside whole, renamed "<book>-journal.<n>.bak" with the first free n, and logged; the
// book stays as it is.
#pragma once
#include <cstdint>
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
    // and where the bytes an overwrite may reach begin (those before are never journaled).
    struct Binding {
        uint64_t counter = 0;
        uint32_t first = 0;
    };
    // What RollBack did.
    enum class Recovery { nothing, putBack, setAside, failed };
    // Whose journal RollBack puts back: one found beside the book, or this object's own, which
    // is put back whether or not its operation raised the counter.
    enum class Whose { found, own };

    // The book file's name, as its file object holds it.
    explicit aJournal(const std::string& bookName);

    const std::string& Path() const { return path_; }
    // A journal file lies beside the book (one look at its name), cleared or not.
    bool Exists() const;
    // The journal file holds a journal, of a writer that lives or is gone (one look at its
    // first bytes).
    bool Hot() const;
    // This object's journal is open: an operation has saved ranges and not yet ended.
    bool Started() const { return file_.IsOpen(); }

    // Begins a journal for the book at its size now and the change counter given.
    bool Start(CFile& book, uint64_t counter);
    // Saves the old bytes of the ranges, one record each, in one write behind the records
    // before. Ranges this journal holds already, and bytes at or past the book's size when the
    // journal began, are left out. With sync the records are on the disk when it returns (an
    // overwrite follows at once), else they wait for Sync.
    bool Save(CFile& book, const std::vector<Range>& ranges, bool sync = true);
    // Every record saved is on the disk.
    bool Sync();
    // The operation is done: the journal's header is cleared and what was written stays.
    bool Finish();
    // Puts back the journal on disk, this object's own or one left by a writer that is gone,
    // syncs the book and clears the journal; or sets it aside when it is not the book's own;
    // nothing when there is none. A journal that cannot be read, put back whole or set aside
    // stays (failed), to be dealt with by the next one.
    Recovery RollBack(CFile& book, const Binding& binding, Whose whose);

    // The code of the last failure.
    uint32_t Failure() const { return failure_; }

private:
    bool fail(uint32_t code);
    // Closes this object's journal file, if open.
    void drop();
    bool writeHeader();
    // Why the journal is not the book's own; null when it is, its whole records (their places
    // in the bytes) then in records.
    const char* foreign(const std::string& bytes, const Binding& binding, uint32_t bookSize,
                        std::vector<size_t>& records) const;
    bool putBack(CFile& book, const std::string& bytes, const std::vector<size_t>& records);
    bool clear();
    Recovery setAside(const char* why);
    bool saved(const Range& range) const;

    std::string path_;
    std::string folder_;
    os::File file_;
    // The journal file was made by this journal: its folder is synced with its first records.
    bool made_ = false;
    // Records written since the last sync.
    bool unsynced_ = false;
    uint32_t bookSize_ = 0;
    uint64_t counter_ = 0;
    // The salt of the last journal begun, and the seed of the records of this one.
    uint32_t salt_;
    uint64_t seed_ = 0;
    // Where the next record goes.
    uint32_t end_ = 0;
    std::vector<Range> saved_;
    // The records of a save, made here.
    std::vector<char> buffer_;
    uint32_t failure_ = 0;
};
