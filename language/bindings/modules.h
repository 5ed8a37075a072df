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
extern const aTable kRefTable;
extern const aTable kHashTable;
extern const aTable kRefsTable;
extern const aTable kBookInfoTable;
extern const aTable kBookTable;
extern const aTable kFindItemTable;
extern const aTable kFindListTable;
extern const aTable kLocalBookTable;
extern const aTable kRemoteBookTable;
