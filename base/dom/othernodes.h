// The smaller node kinds: document fragments, processing instructions, entity references,
// entities, document types and notations.
#pragma once
#include <memory>
#include <string>

#include "base/dom/node.h"

class CDocumentFragment : public CNode {
    TL_TYPE(DocumentFragment, CNode)
public:
    CDocumentFragment();
};

// The node name is the target, the value the data.
class CProcessingInstruction : public CNode {
    TL_TYPE(ProcessingInstruction, CNode)
public:
    CProcessingInstruction(const char* target, const char* data);

    std::string Target() const { return NodeName(); }
};

class CEntityReference : public CNode {
    TL_TYPE(EntityReference, CNode)
public:
    explicit CEntityReference(const char* name);
};

// Its public id, system id and notation name are never filled; they read as absent.
class CEntity : public CNode {
    TL_TYPE(Entity, CNode)
public:
    explicit CEntity(const char* name);
};

// Made by CDOMImplementation::CreateDocumentType; it keeps its qualified name apart from the
// tree text. Entities and notations are never filled.
class CDocumentType : public CNode {
    TL_TYPE(DocumentType, CNode)
public:
    explicit CDocumentType(const char* qualifiedName);

    std::string Name() const { return name_; }

private:
    std::string name_;
};

// Part of the interface; the system never makes one.
class CNotation : public CNode {
    TL_TYPE(Notation, CNode)
public:
    explicit CNotation(const char* name);
};
