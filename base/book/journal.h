// aJournal: the rollback journal of a book file, a file beside it named as the book with
// "-journal" added. Before bytes already in the book file are overwritten, their old bytes go to
// the journal; when the operation has made all its writes, the journal is deleted. An operation
// that stops half-way (a write refused, a process killed) leaves the journal behind, and putting
// its old bytes back leaves the book as it was before the operation: the overwrites of one
// operation land whole or not at all. Bytes appended need no journal: nothing reaches them until
// an overwrite (a descriptor, a bucket's link) does.
//
// The journal takes no lock: its owner holds the journal lock while it writes, puts back or
// deletes it (base/book/localbook.h).
//
// Format, integers little-endian:
//   header   "TVJRNL01" (8), the book file's size when the journal began (4), check (4)
//   record   offset (4), length (4), the old bytes (length), check (4) of the three before it
// A record is written, and synced to the disk, before the bytes it holds are overwritten. A
// record cut short or whose check fails (a stop while it was written, or a power loss before its
// sync) was never followed by its overwrite: it ends the journal, and so does one reaching past
// the size in the header. Putting back runs from the last record to the first, so that a range
// saved twice ends as it was first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/file.h"

class aJournal {
public:
    // A range of the book file: offset and length.
    struct Range {
        uint32_t offset;
        uint32_t length;
    };

    // The book file's name, as its file object holds it.
    explicit aJournal(const std::string& bookName);

    const std::string& Path() const { return path_; }
    // A journal file lies beside the book (one look at its name).
    bool Exists() const;
    // This object's journal is open: an operation has saved ranges and not yet ended.
    bool Started() const { return bool(file_); }

    // Makes a new journal for the book at its size now; the name must be free.
    bool Start(CFile& book);
    // Saves the old bytes of the ranges, one record each, in one write followed by a sync.
    // Ranges this journal holds already, and bytes at or past the book's size when the journal
    // began, are left out.
    bool Save(CFile& book, const std::vector<Range>& ranges);
    // The operation is done: the journal is deleted and what was written stays.
    bool Finish();
    // Puts back the journal on disk, this object's own or one left by a writer that is gone,
    // then deletes it; nothing to put back when there is none. A journal that cannot be read or
    // put back whole stays, to be put back by the next one.
    bool RollBack(CFile& book);

    // The code of the last failure.
    uint32_t Failure() const { return failure_; }

private:
    bool fail(uint32_t code);
    // Closes this object's journal file, if open.
    void drop();
    bool putBack(CFile& book, const std::string& bytes);
    bool saved(const Range& range) const;

    std::string path_;
    TPtr<CFile> file_;
    uint32_t bookSize_ = 0;
    std::vector<Range> saved_;
    // The records of a save, made here.
    std::vector<char> buffer_;
    uint32_t failure_ = 0;
};
