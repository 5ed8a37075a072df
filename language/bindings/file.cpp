// Module "CFILE": files on disk and the standard streams, CFile.
#include <algorithm>
#include <optional>
#include <string>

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
bool FileRefused(CFile* file, uint32_t code) {
    file->SetError(code);
    return false;
}

// The file is open.
struct FileOpened {
    template <typename... A>
    static bool Ready(CFile* file, const A&...) {
        return file->IsOpen() || FileRefused(file, errNotOpen);
    }
};
// A character read refused reads as the end of a line, as at the end of the file.
struct FileOpenedForChar : FileOpened {
    static constexpr int32_t kRefused = CFile::kEndOfLine;
};
// Open, with a record to fill.
struct FileOpenedWithRecord {
    static bool Ready(CFile* file, const TPtr<CRecord>& record) {
        return record && FileOpened::Ready(file);
    }
};
// Not open: an open from another thread than the one that opened it waits for the Close; one
// from the same thread could never be served.
struct FileNotOpenHere {
    template <typename... A>
    static bool Ready(CFile* file, const A&...) {
        return !file->OpenHere() || FileRefused(file, errFileOpen);
    }
};
// A disk file (not a standard stream) not open here, for an update.
struct FileForUpdate {
    static bool Ready(CFile* file) {
        if (file->StdInOut() != notStd) return FileRefused(file, errFileNotForOutput);
        return FileNotOpenHere::Ready(file);
    }
};
struct FileCreatable {
    static bool Ready(CFile* file) {
        return (file->StdInOut() == notStd && !file->OpenHere()) ||
               FileRefused(file, errFileCreate);
    }
};
struct FileDeletable {
    static bool Ready(CFile* file) { return !file->IsOpen() || FileRefused(file, errFileDelete); }
};
// A delimiter the file can hold; a longer one is refused and the old one stays.
struct FileDelimiterFits {
    static bool Ready(CFile*, const char* delimiter) {
        return std::char_traits<char>::length(delimiter) < sizeName;
    }
};
// A copy of no file is no file.
struct FileToCopy {
    static bool Ready(const TPtr<CFile>& other) { return bool(other); }
};

// The block is the script's text: the count is held to the text's length, so nothing past it
// is written, and the text is freed after the call.
int32_t FileWriteTextBlock(aVar*& sp) {
    Arg<uint32_t> count;
    Arg<const char*> text;
    count.Pop(sp);
    text.Pop(sp);
    anObject self;
    CFile* file = nullptr;
    if (const int32_t answer = popReceiver<CFile>(sp, self, file)) return answer;
    if (!FileOpened::Ready(file)) {
        pushBool(sp, false);
        return 0;
    }
    const size_t length = std::char_traits<char>::length(text.Get());
    pushBool(sp, file->WriteBlock(text.Get(), uint32_t(std::min<size_t>(count.Get(), length))));
    return 0;
}

const aSlot kFileSlots[] = {
    BFile::New<>(),
    BFile::New<const char*>(),
    BFile::New<const char*, const char*, bool>(),
    BFile::NewIf<FileToCopy, TPtr<CFile>>(),
    BFile::Ima(),
    BFile::IAm(),
    BFile::Isa(),
    BFile::Fn<&CFile::Path>("Path"),
    BFile::Fn<&CFile::Name>("Name"),
    BFile::Static<&CFile::GetDefaultDelim>("GetDefaultDelim"),
    BFile::FnIf<&CFile::SetEOLDelim, FileDelimiterFits>("SetEOLDelim"),
    BFile::Fn<&CFile::Exists>("Exists"),
    BFile::Fn<&CFile::Rename>("Rename"),
    BFile::Fn<&CFile::Backup>("Backup"),
    BFile::FnIf<&CFile::Delete, FileDeletable>("Delete"),
    BFile::FnIf<&CFile::Create, FileCreatable>("Create"),
    BFile::Fn<&CFile::IsOpen>("IsOpen"),
    BFile::FnIf<&CFile::OpenInput, FileNotOpenHere>("OpenInput"),
    BFile::FnIf<&CFile::OpenOutput, FileNotOpenHere>("OpenOutput"),
    BFile::FnIf<&CFile::OpenAppend, FileNotOpenHere>("OpenAppend"),
    BFile::FnIf<&CFile::OpenUpdate, FileForUpdate>("OpenUpdate"),
    BFile::FnIf<&CFile::Close, FileOpened>("Close"),
    BFile::FnIf<&CFile::GetFileData, FileOpenedWithRecord>("GetFileData"),
    BFile::FnIf<&CFile::atEOF, FileOpened>("atEOF"),
    BFile::Proc<&CFile::SetError>("SetError"),
    BFile::Proc<static_cast<uint32_t (CFile::*)(uint32_t)>(&CFile::Error)>("Error"),
    BFile::Fn<static_cast<uint32_t (CFile::*)()>(&CFile::Error)>("Error"),
    BFile::FnIf<&CFile::Lock, FileOpened>("Lock"),
    BFile::FnIf<&CFile::Unlock, FileOpened>("Unlock"),
    BFile::FnIf<&CFile::Size, FileOpened>("Size"),
    BFile::FnIf<&CFile::Seek, FileOpened>("Seek"),
    BFile::FnIf<&CFile::Where, FileOpened>("Where"),
    BFile::FnIf<&CFile::Flush, FileOpened>("Flush"),
    BFile::FnIf<&CFile::ReadChar, FileOpenedForChar>("ReadChar"),
    BFile::FnIf<static_cast<std::optional<std::string> (CFile::*)()>(&CFile::ReadString),
                FileOpened, aLineOrNone>("ReadString"),
    BFile::FnIf<&CFile::WriteChar, FileOpened>("WriteChar"),
    BFile::FnIf<&CFile::WriteString, FileOpened>("WriteString"),
    BFile::FnIf<&CFile::WriteSubStr, FileOpened>("WriteSubStr"),
    BFile::Own<Ret<bool>, Arg<const char*>, Arg<uint32_t>>(FileWriteTextBlock, "WriteBlock"),
};

}  // namespace

const aTable kFileTable = BFile::Table(kFileSlots);
