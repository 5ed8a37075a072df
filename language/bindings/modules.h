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
extern const aTable kPreferencesTable;
extern const aTable kRecallTable;
extern const aTable kZintraTable;
extern const aTable kVarTable;
extern const aTable kVarsTable;
extern const aTable kEvalTable;
extern const aTable kStemTable;
extern const aTable kSearchItemTable;
extern const aTable kSearchTable;
extern const aTable kVolMapTable;
