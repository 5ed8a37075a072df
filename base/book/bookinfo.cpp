/*
 * Turns a book's header record into a fixed-size byte area at offset 0 of an open file, and back.
 * Writing checks the texts first and builds the area in memory, so a refused header never reaches
 * the file. Reading splits the area into template and text, hands them to the record, and only
 * then replaces the used size and the identity, so a failed read leaves both as they were.
 */
#include "base/book/bookinfo.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/book/bytes.h"
#include "base/core/file.h"

namespace {

CFile& fileOf(const TPtr<CAtom>& object) {
    TL_ASSERT_AS(object && object->Isa(iFile), "File");
    return static_cast<CFile&>(*object);
}

bool holdsLineEnd(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// The text from at to its end within the area; at moves past the end (a pair counts once).
std::string takeText(const std::vector<char>& area, size_t& at, bool& ended) {
    const size_t start = at;
    while (at < area.size() && area[at] != '\0' && area[at] != '\r' && area[at] != '\n') ++at;
    std::string text(area.data() + start, at - start);
    ended = at < area.size();
    if (!ended) return text;
    const char end = area[at++];
    // Only the other one of CR and LF joins the end: "A\r\nB" gives A and B, but "A\n\nB" gives A
    // and then an empty text.
    if (end != '\0' && at < area.size() && (area[at] == '\r' || area[at] == '\n') &&
        area[at] != end) {
        ++at;
    }
    return text;
}

}  // namespace

CBookInfo::CBookInfo(uint16_t headerSize) : headerSize_(headerSize) { SetTypeCode(kType); }

bool CBookInfo::WriteFile(TPtr<CAtom> target, bool) {
    SetError(0);
    CFile& file = fileOf(target);
    TL_ASSERT_AS(headerSize_ > kCounterSize, "hdrSize");
    const std::string names = GetTemplate();
    const std::string text = GetDelimStrD();
    const uint16_t room = identity_ != 0 ? IdentityAt() : CounterAt();
    // The 2 counts the two NULs. With a 512-byte area and an identity the room is 496, so the
    // texts may have 494 characters together; without an identity, 502.
    if (names.size() + text.size() + 2 > room) return Fail(errBookHeaderFull);
    if (holdsLineEnd(names) || holdsLineEnd(text)) return Fail(errRecordLineEnd);
    // Another process may raise the counter at any time: only a file without it yet gets it.
    const uint32_t size = file.Size();
    if (file.CAtom::Error()) return Fail(file.CAtom::Error());
    const uint16_t written = size >= headerSize_ ? CounterAt() : headerSize_;
    // The zero fill supplies both NULs and wipes what a longer earlier text left behind.
    std::vector<char> area(written, '\0');
    std::memcpy(area.data(), names.data(), names.size());
    std::memcpy(area.data() + names.size() + 1, text.data(), text.size());
    if (identity_ != 0) book::Put64(area.data() + IdentityAt(), identity_);
    if (!file.Seek(0, fromStart) || !file.WriteBlock(area.data(), written)) {
        return Fail(file.CAtom::Error() ? file.CAtom::Error() : errFileWrite);
    }
    SetDirty(false);
    return true;
}

bool CBookInfo::ReadFile(TPtr<CAtom> source, bool) {
    SetError(0);
    CFile& file = fileOf(source);
    std::vector<char> area(headerSize_);
    if (!file.Seek(0, fromStart)) return Fail(errFileWhere);
    uint32_t got = 0;
    file.ReadBlock(area.data(), headerSize_, &got);
    area.resize(got);
    size_t at = 0;
    bool ended = false;
    const std::string names = takeText(area, at, ended);
    if (!ended) return Fail(file.CAtom::Error() ? file.CAtom::Error() : errEndOfFile);
    const std::string text = takeText(area, at, ended);
    // A text cut off by the end of the data is accepted if it has characters; the template must
    // have its end.
    if (text.empty() && !ended)
        return Fail(file.CAtom::Error() ? file.CAtom::Error() : errEndOfFile);
    if (!SetTemplate(names.c_str()) || !NewRecord(text.c_str())) return false;
    usedSize_ = uint16_t(at);
    // For 512 bytes: the texts took at most 496 and at least 504 were read, otherwise these bytes
    // are text or absent.
    identity_ = usedSize_ <= IdentityAt() && area.size() >= CounterAt()
                    ? book::Get64(area.data() + IdentityAt())
                    : 0;
    return true;
}
