// Module "CSEARCHFILE": the wildcard directory search.
#include "base/core/paths.h"
#include "base/core/record.h"
#include "language/bindings/modules.h"
#include "language/bindings/table.h"

using namespace binding;

namespace {

using SearchFileBind = Bind<CSearchFile>;

// A search still open is not started again: CloseFind ends it first.
bool searchFindFirstName(CSearchFile& search, const char* pattern, FileType kind) {
    return !search.Searching() && search.FindFirstName(pattern, kind);
}

const aSlot kSearchFileSlots[] = {
    SearchFileBind::New<>(),
    SearchFileBind::Ima(),
    SearchFileBind::IAm(),
    SearchFileBind::Isa(),
    SearchFileBind::Via<&searchFindFirstName>("FindFirstName"),
    SearchFileBind::Fn<&CSearchFile::FindNextName>("FindNextName"),
    SearchFileBind::Fn<&CSearchFile::GetSearchData>("GetSearchData"),
    SearchFileBind::Fn<&CSearchFile::CloseFind>("CloseFind"),
};

}  // namespace

const aTable kSearchFileTable = SearchFileBind::Table(kSearchFileSlots);
