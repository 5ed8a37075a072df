// CRegX: one Perl-compatible regular expression, compiled once and matched against texts or
// the bytes of a block. The library behind it stays inside regx.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/core/atom.h"

class CBlock;

class CRegX : public CAtom {
    TL_TYPE(RegX, CAtom)
public:
    // Compile and match options. The values are the library's own, because scripts and stored
    // settings pass them as plain numbers.
    static constexpr uint32_t rxCaseless = 0x0001;
    static constexpr uint32_t rxMultiline = 0x0002;
    static constexpr uint32_t rxDotAll = 0x0004;
    static constexpr uint32_t rxExtended = 0x0008;
    static constexpr uint32_t rxAnchored = 0x0010;
    static constexpr uint32_t rxNotBol = 0x0080;
    static constexpr uint32_t rxNotEol = 0x0100;
    static constexpr uint32_t rxUngreedy = 0x0200;
    static constexpr uint32_t rxNotEmpty = 0x0400;

    // True when the text starts and ends with '/' (a lone "/" too).
    static bool IsRegExp(const char* text);

    CRegX();
    // Compiles the pattern unless it is empty.
    CRegX(const char* pattern, uint32_t options);
    ~CRegX() override;

    // A pattern between two slashes loses them. Text is matched as bytes, never as UTF-8.
    bool compile(const char* pattern, uint32_t options);

    // Bounds for every later match, so that a hostile pattern or text fails instead of running
    // away: the number of steps the library may take, and how deep it may nest (each level takes
    // a few hundred bytes of stack). 0 leaves the library's own bound, which is far past what a
    // thread's stack holds. Every object starts with kDefaultRecursionLimit, which stays within
    // a few megabytes of stack.
    static constexpr uint32_t kDefaultRecursionLimit = 5000;
    void SetLimits(uint32_t matchLimit, uint32_t recursionLimit);
    // The last match stopped at one of those bounds; it answered false.
    bool LimitReached() const;

    // Offsets reported stay relative to the start of the text, whatever the start offset.
    bool Match(const char* text, uint32_t start, uint32_t length, uint32_t options);
    bool Match(const char* text, uint32_t options);
    bool Match(const char* pattern, const char* text, uint32_t options);
    // The block is locked for the match only: read substrings with its bytes afterwards.
    bool Match(TPtr<CBlock> block, uint32_t start, uint32_t length, uint32_t options);
    bool Match(TPtr<CBlock> block, uint32_t options);
    bool Match(const char* pattern, TPtr<CBlock> block, uint32_t options);

    // The pairs set by the last match (whole match plus groups up to the last one set).
    int32_t Number() const;
    // Start and end (just past) of pair i; -1 when there is none.
    int32_t LeftChar(uint32_t i) const;
    int32_t NextChar(uint32_t i) const;
    // Pair i cut from the given subject (at most sizeString - 1 bytes, and no further than
    // the subject's NUL); none when absent.
    std::optional<std::string> SubString(int32_t i, const char* subject) const;

    // The compile error or the last match's error; none when there is neither.
    std::optional<std::string> ErrorString() const;
    // Where compiling failed, else the negative code of a failed match, else 0.
    int32_t ErrorOffset() const;

private:
    static constexpr int32_t kVectorSize = 150;

    void release();
    bool havePair(uint32_t i) const;

    void* code_ = nullptr;                // the library's compiled pattern
    const char* compileError_ = nullptr;  // static text: the library's or our own
    int32_t errorOffset_ = 0;
    int32_t result_ = 0;
    uint32_t matchLimit_ = 0;
    uint32_t recursionLimit_ = kDefaultRecursionLimit;
    int32_t vector_[kVectorSize] = {};
};
