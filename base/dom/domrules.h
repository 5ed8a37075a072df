// The DOM's shared vocabulary: node types, the W3C exception codes and the error record that
// keeps them. The rule tables behind them are internal (base/dom/domtables.h).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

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

// The error record: a W3C code (0 = none), a message and a line. The record keeps its own copy
// of the message: a script's text is freed once the call that set it returns.
// A document's record serves all its nodes, and many threads read one document at once (the
// preferences): clearing a record that is already clear writes nothing, so calls that succeed
// leave it untouched; for the writers that remain its words are atomic and its message locked.
class CDOMException : public CAtom {
    TL_TYPE(DOMException, CAtom)
public:
    CDOMException();

    uint32_t Code() const { return code_.load(std::memory_order_relaxed); }
    // A copy of the message; empty when there is none.
    std::string Message() const;
    uint32_t Line() const { return line_.load(std::memory_order_relaxed); }

    void Clear() {
        if (Code() || Line() || hasMessage_.load(std::memory_order_relaxed)) Set(0, nullptr, 0);
    }
    void Set(uint32_t code, const char* message, uint32_t line);

private:
    std::atomic<uint32_t> code_{0};
    std::atomic<uint32_t> line_{0};
    // Tested by Clear and Message without the lock: most records never hold a message.
    std::atomic<bool> hasMessage_{false};
    // Guards the message, which a reader on another thread copies while it may change.
    mutable std::mutex messageLock_;
    std::string message_;
};
