// The tables of the bound classes (internal to the bindings and the registry).
#pragma once
#include "language/runtime/registry.h"

extern const aTable kAtomTable;
extern const aTable kTimeTable;
extern const aTable kDateTable;
extern const aTable kPointTable;
extern const aTable kUrlTable;
extern const aTable kFileTable;
extern const aTable kRemoteFileTable;
extern const aTable kFileItemTable;
extern const aTable kFileOpsTable;
extern const aTable kConsoleTable;
extern const aTable kItemTable;
extern const aTable kListTable;
extern const aTable kTreeTable;
extern const aTable kBlockTable;
extern const aTable kRecordTable;
extern const aTable kSearchFileTable;
extern const aTable kRegXTable;
extern const aTable kStrItemTable;
extern const aTable kStrListTable;
extern const aTable kODBCBindColTable;
extern const aTable kIniListTable;
extern const aTable kManifestTable;
extern const aTable kArgsTable;
extern const aTable kFileListTable;
extern const aTable kChunkTable;
extern const aTable kRifListTable;
extern const aTable kHshListTable;
extern const aTable kMapTable;
extern const aTable kRefTable;
extern const aTable kHashTable;
extern const aTable kRefsTable;
extern const aTable kBookInfoTable;
extern const aTable kBookTable;
extern const aTable kFindItemTable;
extern const aTable kFindListTable;
extern const aTable kLocalBookTable;
extern const aTable kRemoteBookTable;
