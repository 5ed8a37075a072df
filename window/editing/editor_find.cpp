// The editor's find and replace commands. The search is the line list's; the editor adds the
// dialogs, the options, replacement texts with regular-expression groups and the placing of
// the cursor after a match.
#include <cstring>
#include <memory>
#include <string>

#include "base/core/regx.h"
// The accept dialog holds its recall store by handle: its class must be complete here.
#include "base/core/strings.h"
#include "window/editing/editor.h"
#include "window/system/controls/accept.h"

namespace {

constexpr const char* findRecall = "editor";

matchPart findMode(uint8_t flags) {
    if (flags & CEditor::kFindRegX) return mpRegX;
    return flags & CEditor::kFindWhole ? mpWord : mpAnywhere;
}

bool findIgnoreCase(uint8_t flags) { return !(flags & CEditor::kFindCase); }

const char* findBox(uint8_t flags, uint8_t bit) { return flags & bit ? "T" : ""; }

// Whether the last search of the list matched through its regular expression (a line holding
// the pattern's text literally also matches, without one).
bool findByPattern(CStrList& lines, uint8_t flags) {
    if (!(flags & CEditor::kFindRegX)) return false;
    TPtr<CRegX> pattern = lines.GetRegX();
    return pattern && pattern->Number() > 0 && pattern->LeftChar(0) >= 0;
}

// Group i of the pattern's last match in the line, which matched at the list's offset.
std::string findGroup(CStrList& lines, const char* line, uint32_t i) {
    TPtr<CRegX> pattern = lines.GetRegX();
    if (int32_t(i) >= pattern->Number() || pattern->LeftChar(i) < 0) return std::string();
    const int32_t base = lines.GetOffset() - pattern->LeftChar(0);
    const int32_t from = base + pattern->LeftChar(i);
    const int32_t length = pattern->NextChar(i) - pattern->LeftChar(i);
    if (from < 0 || length < 0 || size_t(from + length) > std::strlen(line)) return std::string();
    return std::string(line + from, size_t(length));
}

// How long the match the list just found is: the matched text, not the pattern.
int32_t findLength(CStrList& lines, const char* text, uint8_t flags) {
    if (!findByPattern(lines, flags)) return int32_t(std::strlen(text));
    TPtr<CRegX> pattern = lines.GetRegX();
    return pattern->NextChar(0) - pattern->LeftChar(0);
}

int32_t findNextChar(const std::string& text, int32_t col) {
    if (col >= int32_t(text.size())) return col + 1;
    ++col;
    while (col < int32_t(text.size()) && IsUtf8Continuation(text[size_t(col)])) ++col;
    return col;
}

void findCopy(char* target, const char* value) {
    std::strncpy(target, value ? value : "", CEditor::kArgSize - 1);
    target[CEditor::kArgSize - 1] = '\0';
}

// The entry's value, remembered for the next dialog.
std::string findValue(CAcceptDialog& dialog, const char* name) {
    const std::unique_ptr<char[]> value = dialog.GetAcceptValue(name);
    return value ? value.get() : "";
}

bool findTicked(CAcceptDialog& dialog, const char* name) {
    const std::string value = findValue(dialog, name);
    return !value.empty() && (value[0] == 'T' || value[0] == 't');
}

uint8_t findTicks(CAcceptDialog& dialog, const char* whole, const char* from) {
    uint8_t flags = 0;
    if (findTicked(dialog, "Case")) flags |= CEditor::kFindCase;
    if (findTicked(dialog, whole)) flags |= CEditor::kFindWhole;
    if (findTicked(dialog, from)) flags |= CEditor::kFindFromTop;
    if (findTicked(dialog, "Reg")) flags |= CEditor::kFindRegX;
    return flags;
}

}  // namespace

void CEditor::setFindArg(const char* text) {
    findActive_ = true;
    replaceActive_ = false;
    findFlags_ = 0;
    findCopy(findText_, text);
}

void CEditor::findString() {
    pushPosition();
    stateChanged_ = true;
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(owner_);
    dialog->SetRecall(findRecall);
    dialog->SetEntry("Text to find:", findText_, "A", 48, true);
    dialog->SetEntry("Case sensitive", findBox(findFlags_, kFindCase), "C", 0, true);
    dialog->SetEntry("Whole words only", findBox(findFlags_, kFindWhole), "C", 0, true);
    dialog->SetEntry("From the top", findBox(findFlags_, kFindFromTop), "C", 0, true);
    dialog->SetEntry("Regular Expression", findBox(findFlags_, kFindRegX), "C", 0, true);
    if (!dialog->Accept("Find Text")) return;
    findCopy(findText_, findValue(*dialog, "Text").c_str());
    findFlags_ = findTicks(*dialog, "Whole", "From");
    findActive_ = true;
    replaceActive_ = false;
    found_ = false;
    if (!gotoCursorLine()) return;
    lines_->SetOffset(uint32_t(rawCol_));
    lines_->SetSameLine(true);
    const bool hit =
        findFlags_ & kFindFromTop
            ? lines_->FindFirstString(findText_, findIgnoreCase(findFlags_), findMode(findFlags_))
            : lines_->FindString(findText_, findIgnoreCase(findFlags_), findMode(findFlags_));
    missed_ = !hit;
    if (!hit) return;
    found_ = true;
    calcLoc(findLength(*lines_, findText_, findFlags_));
}

// Goes on from the cursor, which a find leaves after its match. An empty match where the
// cursor stands is stepped over, or the search would find it again and again.
void CEditor::findAgain() {
    pushPosition();
    found_ = false;
    if (!gotoCursorLine()) return;
    const int32_t line = lines_->Where();
    lines_->SetOffset(uint32_t(rawCol_));
    lines_->SetSameLine(true);
    for (;;) {
        if (!lines_->FindString(findText_, findIgnoreCase(findFlags_), findMode(findFlags_))) {
            missed_ = true;
            return;
        }
        const int32_t length = findLength(*lines_, findText_, findFlags_);
        if (length > 0 || lines_->Where() != line || lines_->GetOffset() != rawCol_) {
            found_ = true;
            calcLoc(length);
            return;
        }
        const std::string text = rawText();
        if (rawCol_ >= int32_t(text.size())) {
            if (!lines_->GotoNext()) {
                missed_ = true;
                return;
            }
            lines_->SetOffset(0);
        } else {
            lines_->SetOffset(uint32_t(findNextChar(text, rawCol_)));
        }
    }
}

void CEditor::replaceString() {
    stateChanged_ = true;
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(owner_);
    dialog->SetRecall(findRecall);
    dialog->SetEntry("Find:", findText_, "A", 48, true);
    dialog->SetEntry("New text:", replaceText_, "A", 48, true);
    dialog->SetEntry("Case sensitive", findBox(findFlags_, kFindCase), "C", 0, true);
    dialog->SetEntry("Whole words only", findBox(findFlags_, kFindWhole), "C", 0, true);
    dialog->SetEntry("Replace all", findBox(findFlags_, kFindFromTop), "C", 0, true);
    dialog->SetEntry("Reg Exp ((group) ref'ed as \\0 - \\9, \\\\ = \\)",
                     findBox(findFlags_, kFindRegX), "C", 0, true);
    if (!dialog->Accept("Replace Text")) return;
    findCopy(findText_, findValue(*dialog, "Find").c_str());
    findCopy(replaceText_, findValue(*dialog, "New").c_str());
    findFlags_ = findTicks(*dialog, "Whole", "Repla");
    findActive_ = false;
    replaceActive_ = true;
    if (!gotoCursorLine()) return;
    const int32_t line = lines_->Where();
    if (!replaceFirst()) {
        missed_ = true;
        lines_->GotoItem(line);
    }
    calcLoc(0);
}

void CEditor::repeatFind() {
    if (findActive_) {
        findAgain();
        return;
    }
    if (!replaceActive_ || !gotoCursorLine()) return;
    const int32_t line = lines_->Where();
    lines_->SetOffset(uint32_t(rawCol_));
    if (!replaceAgain()) {
        missed_ = true;
        lines_->GotoItem(line);
        lines_->SetOffset(uint32_t(rawCol_));
    }
    calcLoc(0);
}

// With "Replace all" from the top of the text, otherwise from the cursor.
bool CEditor::replaceFirst() {
    if (findFlags_ & kFindFromTop) {
        lines_->GotoHead();
        lines_->SetOffset(0);
    } else {
        lines_->SetOffset(uint32_t(rawCol_));
    }
    return replaceAgain();
}

// Replaces from the list cursor and its match offset as they stand: once, or with "Replace
// all" to the end of the text. Leaves the list on the last replacement, its offset after it.
// A replacement that would make a line too long is refused, with a beep, and ends the run.
bool CEditor::replaceAgain() {
    const bool all = findFlags_ & kFindFromTop;
    const bool ignoreCase = findIgnoreCase(findFlags_);
    const matchPart mode = findMode(findFlags_);
    lines_->SetSameLine(true);
    int32_t lastLine = 0;
    int32_t lastEnd = 0;
    while (lines_->FindString(findText_, ignoreCase, mode)) {
        const int32_t at = lines_->GetOffset();
        const std::string line = rawText();
        const std::string old = buildOldStr(findText_, line.c_str());
        const std::string put = buildRepStr(replaceText_, line.c_str());
        const std::string next =
            line.substr(0, size_t(at)) + put + line.substr(size_t(at) + old.size());
        if (!fits(next.size())) break;
        rawReplace(next);
        changed_ = true;
        rewrap(lines_->Where());
        lastLine = lines_->Where();
        lastEnd = at + int32_t(put.size());
        if (!all) break;
        int32_t from = lastEnd;
        // An empty match would be found again where it was: go on one character later.
        if (old.empty()) {
            if (from >= int32_t(next.size())) {
                if (!lines_->GotoNext()) break;
                from = 0;
            } else {
                from = findNextChar(next, from);
            }
        }
        lines_->SetOffset(uint32_t(from));
    }
    if (!lastLine) return false;
    lines_->GotoItem(lastLine);
    lines_->SetOffset(uint32_t(lastEnd));
    return true;
}

// Only \0 to \9 (the groups of the last match; a missing group gives nothing) and \\ (one
// backslash) are special; every other character, a backslash before another one included, is
// copied.
std::string CEditor::buildRepStr(const char* replacement, const char* line) {
    if (!findByPattern(*lines_, findFlags_)) return replacement;
    std::string out;
    for (const char* p = replacement; *p; ++p) {
        if (*p == '\\' && p[1] == '\\') {
            out += '\\';
            ++p;
        } else if (*p == '\\' && p[1] >= '0' && p[1] <= '9') {
            out += findGroup(*lines_, line, uint32_t(p[1] - '0'));
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

std::string CEditor::buildOldStr(const char* find, const char* line) {
    if (!findByPattern(*lines_, findFlags_)) return find;
    return findGroup(*lines_, line, 0);
}
