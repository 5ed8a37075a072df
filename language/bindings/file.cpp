// Module "CFILE": files on disk and the standard streams, CFile.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "base/core/errors.h"
#include "base/core/file.h"
#include "base/core/prefixb.h"
#include "base/core/record.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using BFile = Bind<CFile>;

// A line read, or an empty text at the end of the file or on an error.
struct aLineOrNone {
    static constexpr const char* kText = "$";
    static void Push(aVar*& sp, const std::optional<std::string>& line) {
        pushStr(sp, line ? *line : std::string());
    }
};

// Scripts are outside input: a call that the file's state or the script's values would make
// fail the file's assertions is refused, the file's error code saying why.
bool fileRefused(CFile& file, uint32_t code) {
    file.SetError(code);
    return false;
}

// The file is open.
bool fileOpened(CFile& file) { return file.IsOpen() || fileRefused(file, errNotOpen); }

// Not open: an open from another thread than the one that opened it waits for the Close; one
// from the same thread could never be served.
bool fileNotOpenHere(CFile& file) { return !file.OpenHere() || fileRefused(file, errFileOpen); }

template <bool (CFile::*Open)()>
bool fileOpen(CFile& file) {
    return fileNotOpenHere(file) && (file.*Open)();
}

// A disk file (not a standard stream) not open here, for an update.
bool fileOpenUpdate(CFile& file) {
    if (file.StdInOut() != notStd) return fileRefused(file, errFileNotForOutput);
    return fileNotOpenHere(file) && file.OpenUpdate();
}

bool fileCreate(CFile& file) {
    if (file.StdInOut() != notStd || file.OpenHere()) return fileRefused(file, errFileCreate);
    return file.Create();
}

bool fileDelete(CFile& file) {
    if (file.IsOpen()) return fileRefused(file, errFileDelete);
    return file.Delete();
}

// A delimiter the file can hold; a longer one is refused and the old one stays.
void fileSetEOLDelim(CFile& file, const char* delimiter) {
    if (std::char_traits<char>::length(delimiter) < sizeName) file.SetEOLDelim(delimiter);
}

// A copy of no file is no file.
CFile* newFileCopy(TPtr<CFile> other) { return other ? MakeNew<CFile>(std::move(other)) : nullptr; }

bool fileClose(CFile& file) { return fileOpened(file) && file.Close(); }
bool fileAtEOF(CFile& file) { return fileOpened(file) && file.atEOF(); }
bool fileFlush(CFile& file) { return fileOpened(file) && file.Flush(); }
bool fileLock(CFile& file, uint32_t offset, uint32_t length) {
    return fileOpened(file) && file.Lock(offset, length);
}
bool fileUnlock(CFile& file, uint32_t offset, uint32_t length) {
    return fileOpened(file) && file.Unlock(offset, length);
}
uint32_t fileSize(CFile& file) { return fileOpened(file) ? file.Size() : 0; }
bool fileSeek(CFile& file, uint32_t offset, EBase base) {
    return fileOpened(file) && file.Seek(offset, base);
}
uint32_t fileWhere(CFile& file) { return fileOpened(file) ? file.Where() : 0; }

// Open, with a record to fill.
void fileGetFileData(CFile& file, TPtr<CRecord> record) {
    if (record && fileOpened(file)) file.GetFileData(std::move(record));
}

// A character read refused reads as the end of a line, as at the end of the file.
int32_t fileReadChar(CFile& file, bool upper) {
    return fileOpened(file) ? file.ReadChar(upper) : CFile::kEndOfLine;
}
std::optional<std::string> fileReadString(CFile& file) {
    if (!fileOpened(file)) return std::nullopt;
    return file.ReadString();
}

bool fileWriteChar(CFile& file, int32_t c) { return fileOpened(file) && file.WriteChar(c); }
bool fileWriteString(CFile& file, const char* text) {
    return fileOpened(file) && file.WriteString(text);
}
bool fileWriteSubStr(CFile& file, const char* text) {
    return fileOpened(file) && file.WriteSubStr(text);
}
// The block is the script's text: the count is held to the text's length, so nothing past it
// is written.
bool fileWriteBlock(CFile& file, const char* text, uint32_t count) {
    const size_t length = std::char_traits<char>::length(text);
    return fileOpened(file) && file.WriteBlock(text, uint32_t(std::min<size_t>(count, length)));
}

const aSlot kFileSlots[] = {
    BFile::New<>(),
    BFile::New<const char*>(),
    BFile::New<const char*, const char*, bool>(),
    BFile::Make<&newFileCopy>(),
    BFile::Ima(),
    BFile::IAm(),
    BFile::Isa(),
    BFile::Fn<&CFile::Path>("Path"),
    BFile::Fn<&CFile::Name>("Name"),
    BFile::Static<&CFile::GetDefaultDelim>("GetDefaultDelim"),
    BFile::Via<&fileSetEOLDelim>("SetEOLDelim"),
    BFile::Fn<&CFile::Exists>("Exists"),
    BFile::Fn<&CFile::Rename>("Rename"),
    BFile::Fn<&CFile::Backup>("Backup"),
    BFile::Via<&fileDelete>("Delete"),
    BFile::Via<&fileCreate>("Create"),
    BFile::Fn<&CFile::IsOpen>("IsOpen"),
    BFile::Via<&fileOpen<&CFile::OpenInput>>("OpenInput"),
    BFile::Via<&fileOpen<&CFile::OpenOutput>>("OpenOutput"),
    BFile::Via<&fileOpen<&CFile::OpenAppend>>("OpenAppend"),
    BFile::Via<&fileOpenUpdate>("OpenUpdate"),
    BFile::Via<&fileClose>("Close"),
    BFile::Via<&fileGetFileData>("GetFileData"),
    BFile::Via<&fileAtEOF>("atEOF"),
    BFile::Proc<&CFile::SetError>("SetError"),
    BFile::Proc<static_cast<uint32_t (CFile::*)(uint32_t)>(&CFile::Error)>("Error"),
    BFile::Fn<static_cast<uint32_t (CFile::*)()>(&CFile::Error)>("Error"),
    BFile::Via<&fileLock>("Lock"),
    BFile::Via<&fileUnlock>("Unlock"),
    BFile::Via<&fileSize>("Size"),
    BFile::Via<&fileSeek>("Seek"),
    BFile::Via<&fileWhere>("Where"),
    BFile::Via<&fileFlush>("Flush"),
    BFile::Via<&fileReadChar>("ReadChar"),
    BFile::Via<&fileReadString, aLineOrNone>("ReadString"),
    BFile::Via<&fileWriteChar>("WriteChar"),
    BFile::Via<&fileWriteString>("WriteString"),
    BFile::Via<&fileWriteSubStr>("WriteSubStr"),
    BFile::Via<&fileWriteBlock>("WriteBlock"),
};

}  // namespace

const aTable kFileTable = BFile::Table(kFileSlots);
