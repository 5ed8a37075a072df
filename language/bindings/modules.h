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
extern const aTable kDOMEventTable;
extern const aTable kUIEventTable;
extern const aTable kMouseEventTable;
extern const aTable kKeyboardEventTable;
extern const aTable kTextEventTable;
extern const aTable kMutationEventTable;
extern const aTable kMutationNameEventTable;
extern const aTable kCustomEventTable;
extern const aTable kXPathItemTable;
extern const aTable kXPathTable;
extern const aTable kTXTTypeTable;
extern const aTable kTXTFileTable;
extern const aTable kXMLFileTable;
extern const aTable kXTextTable;
