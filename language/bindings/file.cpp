// Module "CFILE": files on disk and the standard streams, CFile.
#include <algorithm>
#include <optional>
#include <string>

#include "base/core/file.h"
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
    const size_t length = std::char_traits<char>::length(text.Get());
    pushBool(sp, file->WriteBlock(text.Get(), uint32_t(std::min<size_t>(count.Get(), length))));
    return 0;
}

const aSlot kFileSlots[] = {
    BFile::New<>(),
    BFile::New<const char*>(),
    BFile::New<const char*, const char*, bool>(),
    BFile::New<TPtr<CFile>>(),
    BFile::Ima(),
    BFile::IAm(),
    BFile::Isa(),
    BFile::Fn<&CFile::Path>("Path"),
    BFile::Fn<&CFile::Name>("Name"),
    BFile::Static<&CFile::GetDefaultDelim>("GetDefaultDelim"),
    BFile::Fn<&CFile::SetEOLDelim>("SetEOLDelim"),
    BFile::Fn<&CFile::Exists>("Exists"),
    BFile::Fn<&CFile::Rename>("Rename"),
    BFile::Fn<&CFile::Backup>("Backup"),
    BFile::Fn<&CFile::Delete>("Delete"),
    BFile::Fn<&CFile::Create>("Create"),
    BFile::Fn<&CFile::IsOpen>("IsOpen"),
    BFile::Fn<&CFile::OpenInput>("OpenInput"),
    BFile::Fn<&CFile::OpenOutput>("OpenOutput"),
    BFile::Fn<&CFile::OpenAppend>("OpenAppend"),
    BFile::Fn<&CFile::OpenUpdate>("OpenUpdate"),
    BFile::Fn<&CFile::Close>("Close"),
    BFile::Fn<&CFile::GetFileData>("GetFileData"),
    BFile::Fn<&CFile::atEOF>("atEOF"),
    BFile::Proc<&CFile::SetError>("SetError"),
    BFile::Proc<static_cast<uint32_t (CFile::*)(uint32_t)>(&CFile::Error)>("Error"),
    BFile::Fn<static_cast<uint32_t (CFile::*)()>(&CFile::Error)>("Error"),
    BFile::Fn<&CFile::Lock>("Lock"),
    BFile::Fn<&CFile::Unlock>("Unlock"),
    BFile::Fn<&CFile::Size>("Size"),
    BFile::Fn<&CFile::Seek>("Seek"),
    BFile::Fn<&CFile::Where>("Where"),
    BFile::Fn<&CFile::Flush>("Flush"),
    BFile::Fn<&CFile::ReadChar>("ReadChar"),
    BFile::Fn<static_cast<std::optional<std::string> (CFile::*)()>(&CFile::ReadString),
              aLineOrNone>("ReadString"),
    BFile::Fn<&CFile::WriteChar>("WriteChar"),
    BFile::Fn<&CFile::WriteString>("WriteString"),
    BFile::Fn<&CFile::WriteSubStr>("WriteSubStr"),
    BFile::Own<Ret<bool>, Arg<const char*>, Arg<uint32_t>>(FileWriteTextBlock, "WriteBlock"),
};

}  // namespace

const aTable kFileTable = BFile::Table(kFileSlots);
