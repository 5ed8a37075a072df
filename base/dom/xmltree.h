// CXMLTree: a light tree of named nodes, apart from the DOM. Each node's text is a tag or an
// attribute name; it carries a small node type and a value. On a tag node with attributes the
// value is the address of a tree whose children are the attribute nodes; the node does not own
// that tree. FindPath looks a node up by a dotted path of names, optionally ending in ":" and an
// attribute name.
#pragma once
#include <cstdint>

#include "base/core/record.h"
#include "base/core/tree.h"

// The node type of an attribute.
constexpr int16_t iAttribute = 1;

class CXMLTree : public CTree {
    TL_TYPE(XMLTree, CTree)
public:
    // Empty text, state 0, type 0, value 0.
    CXMLTree();
    CXMLTree(const char* text, uint32_t state, int16_t type);
    CXMLTree(const char* text, uint32_t state, int16_t type, uintptr_t value);
    ~CXMLTree() override;

    virtual void SetType(int16_t type) { type_ = type; }
    virtual int16_t GetType() const { return type_; }
    // Sets the type and the value together.
    virtual void SetValue(int16_t type, uintptr_t value);
    virtual uintptr_t GetValue() const { return value_; }

    // Names are compared without regard to case and looked up among the children, never
    // matched against this node itself. Null when a name is missing, when the path asks for
    // an attribute of a node without an attribute tree, or when the path is too long for a
    // record.
    virtual TPtr<CXMLTree> FindPath(const char* path);
    // The steps of FindPath: the node that the names (fields of the record) lead to from
    // this one, and the attribute of that name in this attribute tree.
    TPtr<CXMLTree> findTag(TPtr<CRecord> names);
    TPtr<CXMLTree> findAttr(const char* name);

private:
    int16_t type_ = 0;
    uintptr_t value_ = 0;
};
