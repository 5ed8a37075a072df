// CBookInfo: a book's header record and the fixed area at the start of the book file that holds
// it. The area is the template text and its NUL, the record text and its NUL, then zero bytes
// to the area's end; the bytes behind the area belong to the key hash and are never touched.
//
// A header that would not fit its area is refused (errBookHeaderFull) and nothing is written;
// a line end inside it is refused too (errRecordLineEnd), since it would end a text on reading.
#pragma once
#include <cstdint>

#include "base/core/record.h"

class CBookInfo : public CRecord {
    TL_TYPE(BookInfo, CRecord)
public:
    // The area a book file gives its header.
    static constexpr uint16_t kBookHeaderSize = 512;

    explicit CBookInfo(uint16_t headerSize);

    uint16_t HeaderSize() const { return headerSize_; }

    // The target is an open CFile; the area is written at offset 0 in one write, and the
    // record's changed mark is cleared. A failing file leaves its code in both objects.
    bool WriteFile(TPtr<CAtom> target, bool flag) override;
    // Reads the area at offset 0: template and text each end at the first NUL, CR or LF (CR LF
    // and LF CR are one end) and never reach past the area.
    bool ReadFile(TPtr<CAtom> source, bool flag) override;

private:
    uint16_t headerSize_;
};
