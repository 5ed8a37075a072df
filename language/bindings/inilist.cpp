// Module "CINILIST": a sectioned list of name and value lines, saved back to its file.
#include <new>

#include "base/core/inilist.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "language/bindings/guards.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using IniListBind = Bind<CIniList>;
using anIniText = std::string();

// Lines are split at the separator's first character: an empty one makes no list, and a list
// kept for saving needs a file name.
CIniList* newIniList(const char* separator) {
    // The nothrow form turns a failed allocation into nil, so a script sees the same result for a
    // refused separator and for lack of memory. A longer separator passes: "=:" is accepted,
    // though only its "=" splits lines.
    return StrEmpty(separator) ? nullptr : new (std::nothrow) CIniList(separator);
}

// The lines come from a string list already in memory, so there is no file name to test, only the
// separator.
CIniList* newIniListOf(TPtr<CStrList> lines, const char* separator) {
    return StrEmpty(separator) ? nullptr : new (std::nothrow) CIniList(lines, separator);
}

CIniList* newIniListFromFile(const char* fileName, const char* separator) {
    // Both texts are tested before the constructor runs: "a.ini" with "" gives nil, and so does ""
    // with "=".
    if (StrEmpty(fileName) || StrEmpty(separator)) return nullptr;
    return new (std::nothrow) CIniList(fileName, separator);
}

// A nil record ends the test at the left of &&, so SetValue is not called and the script gets
// false; otherwise the answer is SetValue's own.
bool setIniValueRecord(CIniList& list, TPtr<CRecord> record) {
    return record && list.SetValue(record);
}

// Rows sharing a name are overloads told apart by their parameters, and Pick names the C++
// overload meant, since the bare member address would be ambiguous. Slot order matters: zintragen
// writes the procedures to the interface module in this order.
const aSlot kIniListSlots[] = {
    IniListBind::New<>(),
    IniListBind::Make<&newIniList>(),
    IniListBind::Make<&newIniListOf>(),
    IniListBind::Make<&newIniListFromFile>(),
    IniListBind::Ima(),
    IniListBind::IAm(),
    IniListBind::Isa(),
    IniListBind::Fn<&CIniList::Error>("Error"),
    IniListBind::Fn<&CIniList::SetFileName>("SetFileName"),
    IniListBind::Fn<&CIniList::FindSection>("FindSection"),
    IniListBind::Fn<&CIniList::FindSubSection>("FindSubSection"),
    IniListBind::Fn<&CIniList::EndSubSection>("EndSubSection"),
    IniListBind::Fn<&CIniList::GotoFirstSection>("GotoFirstSection"),
    IniListBind::Fn<&CIniList::GotoNextSection>("GotoNextSection"),
    IniListBind::Fn<Pick<anIniText>(&CIniList::GetSectionName)>("GetSectionName"),
    IniListBind::Fn<&CIniList::InsertSection>("InsertSection"),
    IniListBind::Fn<&CIniList::GotoFirstItem>("GotoFirstItem"),
    IniListBind::Fn<&CIniList::GotoNextItem>("GotoNextItem"),
    IniListBind::Fn<&CIniList::FindFirstName>("FindFirstName"),
    IniListBind::Fn<&CIniList::FindNextName>("FindNextName"),
    IniListBind::Fn<Pick<anIniText>(&CIniList::GetName)>("GetName"),
    IniListBind::Fn<&CIniList::ItemName>("ItemName"),
    IniListBind::Fn<Pick<anIniText>(&CIniList::GetValue)>("GetValue"),
    IniListBind::Fn<&CIniList::ItemValue>("ItemValue"),
    IniListBind::Fn<Pick<bool(const char*)>(&CIniList::SetValue)>("SetValue"),
    IniListBind::Via<&setIniValueRecord>("SetValue"),
    IniListBind::Fn<Pick<bool(int32_t)>(&CIniList::SetValue)>("SetValue"),
    IniListBind::Fn<Pick<bool(const char*, const char*, AtWhere)>(&CIniList::InsertItem)>(
        "InsertItem"),
    IniListBind::Fn<Pick<bool(const char*, int32_t, AtWhere)>(&CIniList::InsertItem)>(
        "InsertItem"),
    IniListBind::Fn<&CIniList::RemoveSection>("RemoveSection"),
    IniListBind::Fn<Pick<bool()>(&CIniList::RemoveItem)>("RemoveItem"),
    IniListBind::Fn<Pick<bool(const char*)>(&CIniList::RemoveItem)>("RemoveItem"),
    IniListBind::Via<&BlockToOf<CIniList>>("BlockTo"),
    IniListBind::Via<&ToBlockOf<CIniList>>("ToBlock"),
    IniListBind::Fn<&CIniList::Write>("Write"),
};

}  // namespace

// The slot count must equal the one in this module's registry row: zintragen compares them and
// stops the build step with an error when they differ.
const aTable kIniListTable = IniListBind::Table(kIniListSlots);
