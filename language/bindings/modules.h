// The tables of the bound classes (internal to the bindings and the registry).
#pragma once
#include "language/runtime/registry.h"

// A const at namespace scope is private to its source file unless an extern declaration comes
// first. A file that defines one of these tables therefore includes this header before the
// definition; without it the name would not be visible to the linker from other files.
extern const aTable kAtomTable;
extern const aTable kTimeTable;
extern const aTable kDateTable;
extern const aTable kPointTable;
extern const aTable kUrlTable;
extern const aTable kItemTable;
extern const aTable kListTable;
extern const aTable kTreeTable;
extern const aTable kProcessTable;
extern const aTable kSemaphoreTable;
extern const aTable kPortTable;
extern const aTable kCriticalSectionTable;
extern const aTable kLockTable;
extern const aTable kThreadTable;
extern const aTable kSocketTable;
extern const aTable kCommResultTable;
extern const aTable kCloseSessionTable;
extern const aTable kOpenConnectTable;
extern const aTable kSendMessageTable;
extern const aTable kReceiveMessageTable;
extern const aTable kCommCmmdTable;
extern const aTable kSessionDictTable;
extern const aTable kSessionTable;
extern const aTable kCommTable;
extern const aTable kSerialTable;
