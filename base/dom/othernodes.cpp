/*
 * Builds the plain node kinds: each constructor passes its name, its node type and a value, null
 * for all but processing instructions, to CNode, then sets its own type code once the base part is
 * built.
 */
#include "base/dom/othernodes.h"

CDocumentFragment::CDocumentFragment()
    : CNode("#document-fragment", static_cast<const char*>(nullptr), DOCUMENT_FRAGMENT_NODE) {
    SetTypeCode(kType);
}

CProcessingInstruction::CProcessingInstruction(const char* target, const char* data)
    : CNode(target, data, PROCESSING_INSTRUCTION_NODE) {
    SetTypeCode(kType);
}

CEntityReference::CEntityReference(const char* name)
    : CNode(name, static_cast<const char*>(nullptr), ENTITY_REFERENCE_NODE) {
    SetTypeCode(kType);
}

CEntity::CEntity(const char* name) : CNode(name, static_cast<const char*>(nullptr), ENTITY_NODE) {
    SetTypeCode(kType);
}

// A std::string cannot be built from a null pointer, so a null name is kept as empty.
CDocumentType::CDocumentType(const char* qualifiedName)
    : CNode(qualifiedName, static_cast<const char*>(nullptr), DOCUMENT_TYPE_NODE),
      name_(qualifiedName ? qualifiedName : "") {
    SetTypeCode(kType);
}

CNotation::CNotation(const char* name)
    : CNode(name, static_cast<const char*>(nullptr), NOTATION_NODE) {
    SetTypeCode(kType);
}
