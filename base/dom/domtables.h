// The two rule tables every node operation consults: which members a node type permits, and
// which child types a parent type accepts. Internal to the DOM: only its own files include this
// header.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "base/core/strlist.h"
#include "base/dom/domrules.h"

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
