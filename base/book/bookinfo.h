// CBookInfo: a book's header record and the fixed area at the start of the book file that holds
// it. The area is the template text and its NUL, the record text and its NUL, then zero bytes;
// its last 8 bytes hold the book's change counter (a little-endian uint64 that every write of
// the book raises; 0 in books made before it), which the header's writes leave alone. The 8
// bytes before the counter hold the book's identity (a little-endian uint64 drawn when the book
// is made, which its journals carry); a book made before it has zeros there, or its texts, and
// so none. Readers of the texts stop at their NULs and never see either. The bytes behind the
// area belong to the key hash and are never touched.
//
// A header whose texts would reach into the counter, or into the identity of a header that has
// one, is refused (errBookHeaderFull) and nothing is written;
// a line end inside it is refused too (errRecordLineEnd), since it would end a text on reading.
#pragma once
#include <cstdint>

#include "base/core/record.h"

class CBookInfo : public CRecord {
    TL_TYPE(BookInfo, CRecord)
public:
    // The area a book file gives its header.
    static constexpr uint16_t kBookHeaderSize = 512;
    // The change counter's bytes at the end of the area.
    static constexpr uint16_t kCounterSize = 8;
    // The identity's bytes, before the counter.
    static constexpr uint16_t kIdentitySize = 8;

    explicit CBookInfo(uint16_t headerSize);

    uint16_t HeaderSize() const { return headerSize_; }
    // Where the change counter lies.
    uint16_t CounterAt() const { return uint16_t(headerSize_ - kCounterSize); }
    uint16_t IdentityAt() const { return uint16_t(CounterAt() - kIdentitySize); }
    // The book's identity, as read or as made for a new book; 0: none.
    uint64_t Identity() const { return identity_; }
    void Identity(uint64_t identity) { identity_ = identity; }
    // The bytes the texts took, with their ends, when the area was last read. A header made
    // before the counter may reach into the counter's bytes: its book keeps no count.
    uint16_t UsedSize() const { return usedSize_; }

    // The target is an open CFile; the area before the counter is written at offset 0 in one
    // write, the identity in it (the counter's zeros too when the file does not reach the area's
    // end yet), and the record's changed mark is cleared. A failing file leaves its code in both
    // objects.
    bool WriteFile(TPtr<CAtom> target, bool flag) override;
    // Reads the area at offset 0: template and text each end at the first NUL, CR or LF (CR LF
    // and LF CR are one end) and never reach past the area. The identity is read when the texts
    // end before it.
    bool ReadFile(TPtr<CAtom> source, bool flag) override;

private:
    uint16_t headerSize_;
    uint16_t usedSize_ = 0;
    uint64_t identity_ = 0;
};
