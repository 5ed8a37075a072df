// The loop commands of the template processor: cutting a loop's body, one pass, WHILE and WHILEN,
// LAST and NEXT, and the frame of FOREACH (its kinds are in foreach.cpp).
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/xtext/foreach.h"
#include "base/xtext/xtext.h"

namespace {

// The upper-cased command word of a line, as the dispatch recognises it; empty for a text line and
// a comment.
std::string commandWord(const std::string& line) {
    const size_t marker = line.find("$#");
    if (marker == std::string::npos) return "";
    const std::string behind = line.substr(marker + 2);
    if (behind.empty() || behind[0] == ' ') return "";
    std::string word = behind.substr(0, behind.find(' '));
    CapStr(word.data());
    return word;
}

bool opensBlock(const std::string& word) {
    return word == "IF" || word == "IFN" || word == "FOREACH" || word == "WHILE" ||
           word == "WHILEN";
}

}  // namespace

bool CXText::loopCommand(const std::string& word, const std::string& name, const std::string& arg,
                         TPtr<CStrList> list, TPtr<CStrList> out) {
    if (word == "FOREACH") return cForEach(name, arg, list, out), true;
    if (word == "WHILE") return cWhile(name, arg, list, out, false), true;
    if (word == "WHILEN") return cWhile(name, arg, list, out, true), true;
    if (word == "LAST") return cLast(name, arg), true;
    if (word == "NEXT") return cNext(name, arg), true;
    return false;
}

// Blocks are counted by the words the dispatch runs, so the body cut here ends at the END that the
// dispatch pairs with the loop.
TPtr<CStrList> CXText::extractForLoop(TPtr<CStrList> list) {
    TPtr<CStrList> body(new CStrList);
    int32_t depth = 1;
    while (list->GotoNext()) {
        const std::string line = list->StrItem();
        body->StrInsert(line.c_str(), atTail);
        const std::string word = commandWord(line);
        if (opensBlock(word))
            ++depth;
        else if (word == "END" && --depth == 0)
            return body;
    }
    fail("Unmatched forEach command");
}

bool CXText::doLoop(int32_t index, TPtr<CStrList> list, TPtr<CStrList> out) {
    list->GotoItem(index);
    TPtr<CStrList> body = extractForLoop(list);
    conditions.Push("true");
    resolve(body, out);
    if (lastFlag || nextFlag) {
        // The pass's own level and every IF it left open go; the loop's mark stays.
        while (conditions.Size() > 0 && !conditions.IsMark() && !conditions.IsDone())
            conditions.Pop();
        nextFlag = false;
    }
    return !lastFlag;
}

void CXText::cWhile(const std::string& name, const std::string& arg, TPtr<CStrList> list,
                    TPtr<CStrList> out, bool negate) {
    if (conditions.IsFalse()) return conditions.Push("hardFalse");
    const char* corrupted =
        negate ? "Stack corrupted in whileN command" : "Stack corrupted in while command";
    const int32_t index = list->Where();
    conditions.Push("mark");
    bool ran = false;
    while (condition(name, arg) != negate) {
        ran = true;
        const bool more = doLoop(index, list, out);
        if (!conditions.IsMark()) fail("%s", corrupted);
        if (!more) break;
    }
    // Without a pass the cursor is still on the WHILE line: the body is passed over.
    if (!ran) extractForLoop(list);
    lastFlag = nextFlag = false;
    if (!conditions.IsMark()) fail("%s", corrupted);
    conditions.Pop();
}

void CXText::cLast(const std::string& name, const std::string& arg) {
    if (conditions.IsFalse()) return;
    if ((name.empty() && arg.empty()) || condition(name, arg)) lastFlag = true;
}

void CXText::cNext(const std::string& name, const std::string& arg) {
    if (conditions.IsFalse()) return;
    if ((name.empty() && arg.empty()) || condition(name, arg)) nextFlag = true;
}

void CXText::cForEach(const std::string& name, const std::string& arg, TPtr<CStrList> list,
                      TPtr<CStrList> out) {
    if (traceFile && conditions.IsTrue())
        writeLine(XTextFormat("%s( %d)", list->StrItem().c_str(), conditions.Size()));
    if (conditions.IsFalse()) return conditions.Push("hardFalse");
    const std::string kind = resolveName(name.c_str());
    TPtr<CVar> argument = resolveArg(arg.c_str(), false);
    if (!argument) fail("Could not resolve argument in forEach command");
    aForEach loop(*this, list, out);
    loop.Run(kind, arg, argument);
    loop.End();
}
