// The condition stack, the condition commands and the rules that every command handler shares.
#include <cstring>

#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/dom/document.h"
#include "base/dom/nodelist.h"
#include "base/xtext/xtext.h"

// ---- condition stack ----

aCondition::aCondition() : stack(new CStrList) {}

// Item 1 is the head of the list, which holds the innermost open condition. The count is tested
// first, so on an empty stack each question about the top answers false.
bool aCondition::topIs(const char* word) const {
    return stack->Number() > 0 && stack->StrItem(1) == word;
}

// Two words count as false. "false" means that no branch has been taken yet, so a later ELIF or
// ELSE may still open one; "hardFalse" means that the block stays closed up to its end.
bool aCondition::IsFalse() const { return topIs("false") || topIs("hardFalse"); }
bool aCondition::IsHardFalse() const { return topIs("hardFalse"); }
bool aCondition::IsMark() const { return topIs("mark"); }
bool aCondition::IsDone() const { return topIs("done"); }
bool aCondition::IsTrue() const { return topIs("true"); }
void aCondition::Push(const char* word) { stack->StrInsert(word, atHead); }

// Replaces the innermost entry and leaves the depth alone. On an empty stack it does nothing.
void aCondition::Set(const char* word) {
    if (stack->GotoHead()) stack->StrReplace(word);
}

void aCondition::Pop() {
    if (stack->GotoHead()) stack->Remove(atHead, true);
}

int32_t aCondition::Size() const { return stack->Number(); }
void aCondition::Flush() { stack->Flush(); }

// ---- condition commands ----

bool CXText::condition(const std::string& name, const std::string& arg) {
    if (name.empty()) return isTrue(arg.c_str());
    return match(name.c_str(), arg.c_str());
}

// Inside a false block the condition is not evaluated at all. An entry is pushed even so, because
// the matching cEnd pops one, and it is "hardFalse" so that the inner block's own ELIF or ELSE
// cannot open it.
void CXText::cIf(const std::string& name, const std::string& arg, bool negate) {
    if (conditions.IsFalse()) return conditions.Push("hardFalse");
    conditions.Push(condition(name, arg) != negate ? "true" : "false");
}

void CXText::cElif(const std::string& name, const std::string& arg, bool negate) {
    if (conditions.IsHardFalse()) return;
    // An earlier branch was taken, so the rest of the block is closed without evaluating this
    // condition. After a true IF, for instance, the top goes from "true" to "hardFalse", and the
    // next ELIF returns at the test above.
    if (!conditions.IsFalse()) return conditions.Set("hardFalse");
    if (condition(name, arg) != negate) conditions.Set("true");
}

void CXText::cElse() {
    if (conditions.IsHardFalse()) return;
    conditions.Set(conditions.IsFalse() ? "true" : "hardFalse");
}

void CXText::cEnd() { conditions.Pop(); }

// ---- rules of the command handlers ----

std::string CXText::resolveName(const char* text) {
    // One pass: a value that holds markers is a name like any other, never expanded again.
    TPtr<CStrList> produced = resolveString(text, false);
    // Without a produced list the text itself is the name, cut to kLine characters; a null text
    // gives an empty name.
    if (!produced) return std::string(text ? text : "").substr(0, kLine);
    // A name must come out as exactly one string. None or several give the empty name, which the
    // variable commands refuse.
    if (produced->Number() != 1) return "";
    return produced->StrItem(1).substr(0, kLine);
}

std::string CXText::argText(const char* arg, bool trimmed) {
    std::string text = toString(resolveArg(arg, true));
    // The length is checked before trimming, so leading and trailing blanks count towards the
    // limit.
    if (text.size() > kLine) fail("Argument longer than %zu characters", kLine);
    if (trimmed) text = TrimmedOf(text, " \t");
    return text;
}

TPtr<CVar> CXText::argValue(const char* arg) { return resolveArg(arg, false); }

TPtr<CDocument> CXText::getDoc(TPtr<CAtom> value) {
    if (!value) return TPtr<CDocument>();
    if (value->Isa(iNodeList)) {
        auto* list = static_cast<CNodeList*>(value.Ptr());
        if (list->Length() == 0) return TPtr<CDocument>();
        // The first item stands for the whole list and goes on to the node test below.
        value = TPtr<CAtom>(list->Item(0).Ptr());
    }
    // Only a node that is not itself a document yields its owner. A document, a text or any other
    // value gives null.
    if (value->Isa(iNode) && !value->Isa(iDocument))
        return static_cast<CNode*>(value.Ptr())->OwnerDocument();
    return TPtr<CDocument>();
}
