/*
 * Tracks whether the current source position is compiled, as a stack of state words with the
 * innermost conditional at the list's head. Opening a conditional pushes a state, elif and else
 * rewrite the top one, and endif pops it. Names are defined and undefined only while the top is
 * "OK".
 */
#include "language/compiler/conditional.h"

#include <cstring>

namespace {

constexpr const char* kOk = "OK";
constexpr const char* kNo = "NO";
constexpr const char* kNoMore = "NOMORE";
constexpr const char* kNoReally = "NOREALLY";

bool is(const char* state, const char* wanted) { return std::strcmp(state, wanted) == 0; }

}  // namespace

aConditional::aConditional() : stack(new CStrList), defines(new CMap(32)) { push(kOk); }

const char* aConditional::cTOS() {
    stack->GotoHead();
    const char* top = stack->StrItemPtr();
    TL_ASSERT_AS(top, "false");
    return top;
}

bool aConditional::cCanParse() { return is(cTOS(), kOk); }

// A null name counts as not defined: in a compiled region cIfdef(nullptr) skips its branch and
// cIfndef(nullptr) compiles it.
bool aConditional::defined(const char* name) {
    return name && defines->Exists(name, nullptr, true);
}

void aConditional::push(const char* state) { stack->StrInsert(state, atHead); }

void aConditional::replace(const char* state) {
    stack->GotoHead();
    stack->StrReplace(state);
}

void aConditional::cDefine(const char* name) {
    if (cCanParse() && name && !defined(name)) defines->MapInsert(name, name, atTail);
}

void aConditional::cUndef(const char* name) {
    if (cCanParse() && defined(name)) defines->MapRemove(name, nullptr, true, atHead);
}

void aConditional::cIfdef(const char* name) {
    // A state is pushed even in a skipped region, so that the matching endif has one of its own to
    // pop.
    if (!cCanParse()) return push(kNoReally);
    push(defined(name) ? kOk : kNo);
}

void aConditional::cIfDefined(const char* name) { cIfdef(name); }

void aConditional::cIfndef(const char* name) {
    if (!cCanParse()) return push(kNoReally);
    push(defined(name) ? kNo : kOk);
}

void aConditional::cElifDefined(const char* name) {
    const char* top = cTOS();
    if (is(top, kOk)) {
        replace(kNoMore);
    } else if (is(top, kNo) && defined(name)) {
        replace(kOk);
    }
}

void aConditional::cElse() {
    const char* top = cTOS();
    if (is(top, kOk)) {
        replace(kNoMore);
    } else if (is(top, kNo)) {
        replace(kOk);
    }
}

bool aConditional::cEndif() {
    cTOS();
    // A single entry is the bottom "OK", which has to stay: cTOS asserts that the stack has a top.
    if (stack->Number() < 2) return false;
    stack->GotoHead();
    stack->Remove(atHead, true);
    return true;
}
