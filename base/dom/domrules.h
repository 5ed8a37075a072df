// The DOM's shared vocabulary: node types, the W3C exception codes, the error record that keeps
// them, and the two rule tables every node operation consults (which members a node type
// permits, which child types a parent type accepts).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/strlist.h"

// Node types, W3C numbering.
enum : uint16_t {
    ELEMENT_NODE = 1,
    ATTRIBUTE_NODE = 2,
    TEXT_NODE = 3,
    CDATA_SECTION_NODE = 4,
    ENTITY_REFERENCE_NODE = 5,
    ENTITY_NODE = 6,
    PROCESSING_INSTRUCTION_NODE = 7,
    COMMENT_NODE = 8,
    DOCUMENT_NODE = 9,
    DOCUMENT_TYPE_NODE = 10,
    DOCUMENT_FRAGMENT_NODE = 11,
    NOTATION_NODE = 12,
};

// W3C DOMException codes, as the DOM records them.
enum : uint32_t {
    INDEX_SIZE_ERR = 1,
    DOMSTRING_SIZE_ERR = 2,
    HIERARCHY_REQUEST_ERR = 3,
    WRONG_DOCUMENT_ERR = 4,
    INVALID_CHARACTER_ERR = 5,
    NO_DATA_ALLOWED_ERR = 6,
    NO_MODIFICATION_ALLOWED_ERR = 7,
    NOT_FOUND_ERR = 8,
    NOT_SUPPORTED_ERR = 9,
    INUSE_ATTRIBUTE_ERR = 10,
    INVALID_STATE_ERR = 11,
    SYNTAX_ERR = 12,
    INVALID_MODIFICATION_ERR = 13,
    NAMESPACE_ERR = 14,
    INVALID_ACCESS_ERR = 15,
    VALIDATION_ERR = 16,
    TYPE_MISMATCH_ERR = 17,
};

// Member numbers of the methods table.
enum : uint16_t {
    mbrNodeValue = 2,
    mbrParentNode = 4,
    mbrChildNodes = 5,
    mbrFirstChild = 6,
    mbrLastChild = 7,
    mbrPreviousSibling = 8,
    mbrNextSibling = 9,
    mbrAttributes = 10,
    mbrOwnerDocument = 11,
    mbrInsertBefore = 12,
    mbrReplaceChild = 13,
    mbrRemoveChild = 14,
    mbrAppendChild = 15,
    mbrHasChildNodes = 16,
    mbrCloneNode = 17,
    mbrEquals = 23,
};

// The error record: a W3C code (0 = none), a message the record does not own and a line.
class CDOMException : public CAtom {
    TL_TYPE(DOMException, CAtom)
public:
    CDOMException();

    uint32_t Code() const { return code_; }
    // A copy of the message; empty when there is none.
    std::string Message() const { return message_ ? message_ : ""; }
    uint32_t Line() const { return line_; }

    void Clear() { Set(0, nullptr, 0); }
    // The message must outlive the record (a static text).
    void Set(uint32_t code, const char* message, uint32_t line);

private:
    uint32_t code_ = 0;
    const char* message_ = nullptr;
    uint32_t line_ = 0;
};

// A rule table is a string list of delimited records, "|TT|..." with the type as two digits
// first. The text is the table's stored form; the tests read a parsed copy of it, so a test
// neither formats nor splits text. Change the table only through its own operations.

// Which child types a parent type accepts: fields "current*maximum:TT" (empty = 0; maximum 0 =
// no limit).
class CdomRelations : public CStrList {
    TL_TYPE(domRelations, CStrList)
public:
    CdomRelations();

    void InitRelations();
    bool TestRelation(uint16_t parent, uint16_t child) const;
    // Counts one more child of the pair against its maximum; false when the pair is refused.
    bool SetRelation(uint16_t parent, uint16_t child);

private:
    struct Rule {
        uint16_t parent;
        uint16_t child;
        int32_t current;
        int32_t maximum;
        int32_t line;  // 1-based line of the table
        int16_t field;
    };
    void parse();
    const Rule* find(uint16_t parent, uint16_t child) const;

    std::vector<Rule> rules_;
};

// Which members a node type permits: fields are member numbers.
class CdomMethods : public CStrList {
    TL_TYPE(domMethods, CStrList)
public:
    CdomMethods();

    void InitMethods();
    bool TestMethod(uint16_t type, uint16_t member) const;

    // The process-wide table, made on first use.
    static CdomMethods& Get();

private:
    void parse();

    // One bit per member number below 64, per node type below 100.
    std::array<uint64_t, 100> permitted_{};
};
