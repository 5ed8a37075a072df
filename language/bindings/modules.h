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
extern const aTable kNamespaceTable;
extern const aTable kDOMExceptionTable;
extern const aTable kDOMImplementationTable;
extern const aTable kNamedNodeMapTable;
extern const aTable kNodeTable;
extern const aTable kNamedNodeMapItemTable;
extern const aTable kNodeListTable;
extern const aTable kCharacterDataTable;
extern const aTable kCommentTable;
extern const aTable kTextTable;
extern const aTable kCDATASectionTable;
extern const aTable kAttrTable;
extern const aTable kElementTable;
extern const aTable kDocumentFragmentTable;
extern const aTable kDocumentTable;
extern const aTable kProcessingInstructionTable;
extern const aTable kDocumentTypeTable;
extern const aTable kNotationTable;
extern const aTable kEntityTable;
extern const aTable kEntityReferenceTable;
