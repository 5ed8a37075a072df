// Module "CSTRLIST": the list of text lines.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/core/record.h"
#include "base/core/strlist.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using StrListBind = Bind<CStrList>;

// The members that write into a text take a buffer of the size they may fill; the script's
// text is never written to, and what the member wrote does not reach the script.
int16_t strListBufferSize(const char* text, int32_t limit) {
    // The text must not be null, as strlen reads it. The result is the larger of the text with its
    // terminator and the limit: with a limit of 256, 10 characters give 256 and 300 give 301. The
    // cap at 32767 keeps the cast to int16_t from wrapping to a negative size.
    return int16_t(
        std::clamp<size_t>(std::max<size_t>(std::strlen(text) + 1, size_t(limit)), 1, INT16_MAX));
}

// Only the length of the text matters here: its characters are not copied into the buffer that
// NextWord gets.
bool strListNextWord(CStrList& list, const char* text) {
    const int16_t size = strListBufferSize(text, sizeString);
    const std::unique_ptr<char[]> word(new char[size_t(size)]);
    return list.NextWord(word.get(), size);
}

// The unnamed text keeps its place in the script's parameter list though its content is unused.
// The two positions go on by reference, so SubList works on the caller's own variables.
bool strListSubList(CStrList& list, const char* path, int32_t& first, int32_t& last, const char*,
                    int16_t size) {
    // This must precede the allocation: -1 cast to size_t would ask for an enormous block, and 0
    // would leave no room even for a terminator. A refused call leaves both positions as they
    // were.
    if (size <= 0) return false;
    const std::unique_ptr<char[]> selected(new char[size_t(size)]);
    return list.SubList(path, first, last, selected.get(), size);
}

// No cursor line is no text at all, not an empty one.
std::optional<std::string> strListStrItem(CStrList& list) {
    const char* line = list.StrItemPtr();
    // The null test guards the conversion, because building a std::string from a null pointer is
    // undefined. An empty line still gives a present string of length 0.
    return line ? std::optional<std::string>(line) : std::nullopt;
}

// RecItem has six rows: two give a record back, four take one and answer a bool. Each Pick
// signature must match its overload exactly, or the row does not compile.
const aSlot kStrListSlots[] = {
    StrListBind::New<>(),
    StrListBind::New<TPtr<CStrList>>(),
    StrListBind::Ima(),
    StrListBind::IAm(),
    StrListBind::Isa(),
    StrListBind::Fn<&CStrList::ListSize>("ListSize"),
    StrListBind::Fn<&CStrList::ListInsert>("ListInsert"),
    StrListBind::Fn<&CStrList::SortSpec>("SortSpec"),
    StrListBind::Fn<&CStrList::Trim>("Trim"),
    StrListBind::Fn<&CStrList::EncodeXML>("EncodeXML"),
    StrListBind::Fn<&CStrList::DecodeXML>("DecodeXML"),
    StrListBind::Via<&strListNextWord>("NextWord"),
    StrListBind::Fn<&CStrList::WhereChar>("WhereChar"),
    StrListBind::Fn<&CStrList::StrInsert>("StrInsert"),
    StrListBind::Fn<&CStrList::RecInsert>("RecInsert"),
    StrListBind::Fn<Pick<int32_t()>(&CStrList::StrSize)>("StrSize"),
    StrListBind::Via<&strListStrItem>("StrItem"),
    StrListBind::Fn<Pick<TPtr<CRecord>()>(&CStrList::RecItem)>("RecItem"),
    StrListBind::Fn<Pick<TPtr<CRecord>(const char*)>(&CStrList::RecItem)>("RecItem"),
    StrListBind::Fn<Pick<bool(TPtr<CRecord>)>(&CStrList::RecItem)>("RecItem"),
    StrListBind::Fn<Pick<bool(TPtr<CRecord>, const char*)>(&CStrList::RecItem)>("RecItem"),
    StrListBind::Fn<Pick<bool(int32_t, TPtr<CRecord>)>(&CStrList::RecItem)>("RecItem"),
    StrListBind::Fn<Pick<bool(int32_t, TPtr<CRecord>, const char*)>(&CStrList::RecItem)>("RecItem"),
    StrListBind::Fn<&CStrList::StrReplace>("StrReplace"),
    StrListBind::Fn<&CStrList::RecReplace>("RecReplace"),
    StrListBind::Fn<&CStrList::SetSameLine>("SetSameLine"),
    StrListBind::Fn<&CStrList::FindString>("FindString"),
    StrListBind::Fn<&CStrList::FindFirstString>("FindFirstString"),
    StrListBind::Fn<&CStrList::FindNextString>("FindNextString"),
    StrListBind::Fn<&CStrList::FindNextSubString>("FindNextSubString"),
    StrListBind::Fn<&CStrList::FindRecord>("FindRecord"),
    StrListBind::Fn<&CStrList::FindFirstRecord>("FindFirstRecord"),
    StrListBind::Fn<&CStrList::FindNextRecord>("FindNextRecord"),
    StrListBind::Via<&strListSubList>("SubList"),
    StrListBind::Fn<Pick<bool(const char*)>(&CStrList::smaller)>("smaller"),
    StrListBind::Fn<&CStrList::GetOffset>("GetOffset"),
    StrListBind::Fn<&CStrList::SetOffset>("SetOffset"),
    StrListBind::Fn<&CStrList::CharOffset>("CharOffset"),
    StrListBind::Fn<&CStrList::LineOffset>("LineOffset"),
    StrListBind::Fn<&CStrList::GetWrap>("GetWrap"),
    StrListBind::Fn<&CStrList::SetWrap>("SetWrap"),
    StrListBind::Fn<&CStrList::ToString>("ToString"),
    StrListBind::Via<&BlockToOf<CStrList>>("BlockTo"),
    StrListBind::Via<&ToBlockOf<CStrList>>("ToBlock"),
};

}  // namespace

// The row count is deduced from the array, so a new row needs no number changed here.
const aTable kStrListTable = StrListBind::Table(kStrListSlots);
