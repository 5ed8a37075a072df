#include "base/core/regx.h"

#include <pcre.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/core/block.h"
#include "base/core/strings.h"

static_assert(CRegX::rxCaseless == PCRE_CASELESS && CRegX::rxMultiline == PCRE_MULTILINE &&
              CRegX::rxDotAll == PCRE_DOTALL && CRegX::rxExtended == PCRE_EXTENDED &&
              CRegX::rxAnchored == PCRE_ANCHORED && CRegX::rxNotBol == PCRE_NOTBOL &&
              CRegX::rxNotEol == PCRE_NOTEOL && CRegX::rxUngreedy == PCRE_UNGREEDY &&
              CRegX::rxNotEmpty == PCRE_NOTEMPTY);

namespace {

// Messages of the library's match errors -1 to -6.
constexpr const char* kMatchErrors[] = {
    "The string did not match the pattern",   "The string was empty",
    "An invalid option was detected",         "Library error: bad 'magic' in the pattern",
    "Library error: bad item in the pattern", "Library error: ran out of memory",
};

constexpr const char* kPatternTooLong = "The pattern is too long";

std::string matchError(int32_t code) {
    if (code == PCRE_ERROR_MATCHLIMIT) return "The match took more steps than its limit";
    if (code == PCRE_ERROR_RECURSIONLIMIT) return "The match nested deeper than its limit";
    const int64_t index = -int64_t(code) - 1;
    if (index < int64_t(std::size(kMatchErrors))) return kMatchErrors[index];
    return "Library error: match error " + std::to_string(code);
}

// UTF-8 mode would refuse texts that are not UTF-8; the system's texts are bytes.
uint32_t byteMode(uint32_t options) { return (options & ~uint32_t(PCRE_UTF8)) | PCRE_NEVER_UTF; }

pcre* compiled(void* code) { return static_cast<pcre*>(code); }

}  // namespace

bool CRegX::IsRegExp(const char* text) {
    if (StrEmpty(text)) return false;
    return text[0] == '/' && text[std::strlen(text) - 1] == '/';
}

CRegX::CRegX() { SetTypeCode(kType); }

CRegX::CRegX(const char* pattern, uint32_t options) : CRegX() {
    if (!StrEmpty(pattern)) compile(pattern, options);
}

CRegX::~CRegX() { release(); }

void CRegX::release() {
    if (code_) pcre_free(code_);
    code_ = nullptr;
}

bool CRegX::compile(const char* pattern, uint32_t options) {
    result_ = 0;
    compileError_ = nullptr;
    errorOffset_ = 0;
    std::fill(std::begin(vector_), std::end(vector_), 0);
    release();
    std::string_view text = pattern ? pattern : "";
    if (IsRegExp(pattern)) text = text.substr(1, text.size() > 1 ? text.size() - 2 : 0);
    // Scripts reach this with any text: a pattern past the system's text size is refused.
    if (text.size() >= sizeString) {
        compileError_ = kPatternTooLong;
        errorOffset_ = sizeString - 1;
        return false;
    }
    const std::string work(text);
    int offset = 0;
    code_ = pcre_compile(work.c_str(), int(byteMode(options)), &compileError_, &offset, nullptr);
    if (!code_) errorOffset_ = offset;
    return code_ != nullptr;
}

void CRegX::SetLimits(uint32_t matchLimit, uint32_t recursionLimit) {
    matchLimit_ = matchLimit;
    recursionLimit_ = recursionLimit;
}

bool CRegX::LimitReached() const {
    return result_ == PCRE_ERROR_MATCHLIMIT || result_ == PCRE_ERROR_RECURSIONLIMIT;
}

bool CRegX::Match(const char* text, uint32_t start, uint32_t length, uint32_t options) {
    if (compileError_) return false;
    std::fill(std::begin(vector_), std::end(vector_), 0);
    pcre_extra limits = {};
    if (matchLimit_) {
        limits.flags |= PCRE_EXTRA_MATCH_LIMIT;
        limits.match_limit = matchLimit_;
    }
    if (recursionLimit_) {
        limits.flags |= PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        limits.match_limit_recursion = recursionLimit_;
    }
    // Before any compile there is nothing to run: the library's answer for a missing argument.
    result_ = code_ ? pcre_exec(compiled(code_), limits.flags ? &limits : nullptr, text,
                                int(length), int(start), int(options), vector_, kVectorSize)
                    : PCRE_ERROR_NULL;
    return result_ > 0;
}

bool CRegX::Match(const char* text, uint32_t options) {
    return Match(text, 0, text ? uint32_t(std::strlen(text)) : 0, options);
}

bool CRegX::Match(const char* pattern, const char* text, uint32_t options) {
    return compile(pattern, options) && Match(text, options);
}

// A length past the block's end is cut to it; an empty block, or none, is the library's
// missing subject.
bool CRegX::Match(TPtr<CBlock> block, uint32_t start, uint32_t length, uint32_t options) {
    if (!block) return Match(nullptr, start, 0, options);
    const char* bytes = block->Lock();
    const bool found = Match(bytes, start, std::min(length, block->GetSize()), options);
    block->Unlock();
    return found;
}

bool CRegX::Match(TPtr<CBlock> block, uint32_t options) {
    return Match(block, 0, block ? block->GetSize() : 0, options);
}

bool CRegX::Match(const char* pattern, TPtr<CBlock> block, uint32_t options) {
    return compile(pattern, options) && Match(block, options);
}

int32_t CRegX::Number() const { return result_; }

// Pairs up to and including the result are readable: the one after the last reported pair
// is still inside the vector.
bool CRegX::havePair(uint32_t i) const { return result_ > 0 && i <= uint32_t(result_); }

int32_t CRegX::LeftChar(uint32_t i) const { return havePair(i) ? vector_[2 * i] : -1; }

int32_t CRegX::NextChar(uint32_t i) const { return havePair(i) ? vector_[2 * i + 1] : -1; }

// The subject handed in again may be another text than the one matched: the pair is cut from
// it only as far as it reaches.
std::optional<std::string> CRegX::SubString(int32_t i, const char* subject) const {
    if (!subject || i < 0 || i >= result_) return std::nullopt;
    const int32_t first = vector_[2 * i];
    const int32_t end = vector_[2 * i + 1];
    // A group that took no part in the match is the empty text.
    if (first < 0) return std::string();
    const size_t reach = strnlen(subject, size_t(end));
    if (size_t(first) >= reach) return std::string();
    return std::string(subject + first, std::min(reach - size_t(first), size_t(sizeString - 1)));
}

std::optional<std::string> CRegX::ErrorString() const {
    if (compileError_) return std::string(compileError_);
    if (result_ < 0) return matchError(result_);
    return std::nullopt;
}

int32_t CRegX::ErrorOffset() const {
    if (compileError_) return errorOffset_;
    return result_ < 0 ? result_ : 0;
}
