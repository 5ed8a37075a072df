// The template processor: construction, includes, runs, the main loop and command dispatch.
#include "base/xtext/xtext.h"

#include <cctype>
#include <cstring>
#include <ctime>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/console.h"
#include "base/core/datetime.h"
#include "base/core/errors.h"
#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/syslog.h"
#include "base/core/var.h"
#include "base/dom/document.h"
#include "base/dom/domrules.h"
#include "base/dom/xpath.h"
#include "base/xtext/ppvar.h"
#include "platform/os/syscalls.h"

namespace {

constexpr const char* kIncludePrefix = "$#INCLUDE";
constexpr const char* kTraceFile = "xtext.trace";
// What a log or trace shows in place of a line that carries a secret or environment value.
constexpr const char* kHiddenLine = "(line with a hidden value)";

// Works on a copy, so the caller's line keeps its case and its indentation.
std::string upperTrimmedFront(const std::string& line) {
    std::string copy = TrimmedOf(line, " \t", weStart);
    CapStr(copy.data());
    return copy;
}

// A null or empty name and a failed load both give an empty list, never a null one; Flush drops
// what a failed load may have left.
TPtr<CStrList> fileLines(const char* name) {
    TPtr<CStrList> list(new CStrList);
    if (name && *name && !list->Load(name)) list->Flush();
    return list;
}

TPtr<CStrList> fileLines(TPtr<CFile> file) {
    TPtr<CStrList> list(new CStrList);
    if (file && !list->ReadFile(TPtr<CAtom>(file.Ptr()), false)) list->Flush();
    return list;
}

TPtr<CStrList> blockLines(TPtr<CBlock> block) {
    TPtr<CStrList> list(new CStrList);
    if (block) list->BlockTo(TPtr<CAtom>(block.Ptr()));
    return list;
}

}  // namespace

// ---- construction ----

CXText::CXText(const char* fileName, TPtr<CVars> table) : vars(table) {
    SetTypeCode(kType);
    prepare(fileLines(fileName));
}

CXText::CXText(TPtr<CFile> file, TPtr<CVars> table) : vars(table) {
    SetTypeCode(kType);
    prepare(fileLines(file));
}

CXText::CXText(TPtr<CBlock> block, TPtr<CVars> table) : vars(table) {
    SetTypeCode(kType);
    prepare(blockLines(block));
}

// The list is used itself, not copied: expandIncludes replaces the include lines in it, so the
// caller sees its own list changed.
CXText::CXText(TPtr<CStrList> source, TPtr<CVars> table) : vars(table) {
    SetTypeCode(kType);
    prepare(source ? source : TPtr<CStrList>(new CStrList));
}

CXText::~CXText() {
    if (traceFile) traceFile->Close();
}

void CXText::prepare(TPtr<CStrList> source) {
    if (!vars) vars = new CVars;
    output = new CStrList;
    lines = new CStrList;
    tags = new CDocument;
    // The bound is inclusive: when Number() answers 2, the table gets the variables "0", "1" and
    // "2", each value cut to kLine characters.
    for (int16_t i = 0; i <= CArgs::Number(); ++i)
        vars->Variable(std::to_string(i).c_str(), CArgs::Arg(i).substr(0, kLine).c_str());
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const char name[2] = {letter, '\0'};
        if (CArgs::FArg(letter)) vars->Variable(name, name);
    }
    const char* path = os::sys.getenv("tagsPath");
    tagsPath = path ? std::string(path).substr(0, kLine) : "";
    currentLine.clear();
    if (CArgs::FArg('W')) CConsole::CreateInstance();
    if (CArgs::FArg('Y')) {
        traceFile = new CFile(kTraceFile);
        // Without its file the trace is off: every later use tests traceFile first, so a failed
        // open does not stop the processor.
        if (!traceFile->OpenOutput()) traceFile = nullptr;
    } else {
        // Without the switch, a trace from an earlier run is removed, so that it is not taken for
        // one of this run.
        uint32_t error = 0;
        RemoveFile(kTraceFile, error);
    }
    // A script that cannot be loaded does not throw out of the constructor. The message is kept in
    // failure_ and also becomes a line of the output.
    try {
        loadScript(source);
    } catch (const XTextFailure& failure) {
        failure_ = failure.message;
        output->StrInsert(("Error detected: " + failure.message).c_str(), atTail);
        SysLog::Log('X', "XText: %s", failure.message.c_str());
        // A console shows it; nothing waits for a key, so a run without a terminal goes on.
        if (CConsole* console = CConsole::GetInstance()) {
            console->WriteString(failure.message.c_str());
            console->WriteString("");
        }
    }
}

void CXText::loadScript(TPtr<CStrList> source) {
    // Includes are expanded in the plain lines before the DOM parses them, so an included file can
    // bring markup of its own and only the joined text has to be well formed.
    expandIncludes(source, 0);
    if (CArgs::FArg('Z')) saveListing(source, "xtext.dbg");
    tags = new CDocument;
    tags->PreserveWhiteSpace(true);
    if (!tags->LoadEx(source)) {
        TPtr<CDOMException> error = tags->GetError();
        fail("Could not load the script document into the DOM <%s>",
             error ? error->Message().c_str() : "");
    }
}

void CXText::expandIncludes(TPtr<CStrList> list, int32_t depth) {
    // Number() is asked again on every pass because an include changes the length of the list.
    // Stepping back after an expansion matters for an empty file too: the line behind the include
    // then moves to index i and would otherwise be skipped.
    for (int32_t i = 1; i <= list->Number(); ++i) {
        if (upperTrimmedFront(list->StrItem(i)).rfind(kIncludePrefix, 0) != 0) continue;
        list->GotoItem(i);
        expandInclude(list, depth);
        --i;  // the first included line stands here now, and may be an include itself
    }
}

void CXText::expandInclude(TPtr<CStrList> list, int32_t depth) {
    const std::string line = list->StrItem().substr(0, kLine);
    // The file is named by the argument in parentheses, like the other one-argument commands;
    // a line without one names it by the text behind the word.
    std::string name, arg;
    // With "$#INCLUDE(a.txt)" extractArgs gets "(a.txt)" and fills arg; with "$#INCLUDE a.txt" it
    // fills name instead and arg stays empty.
    const std::string afterMarker = TrimmedOf(line, " \t").substr(std::strlen(kIncludePrefix));
    extractArgs(afterMarker.c_str(), name, arg);
    const std::string named = arg.empty() ? TrimmedOf(name, " \t") : arg;
    TPtr<CVar> resolved = resolveArg(named.c_str(), true);
    std::string text;
    // The name may be an expression, but its value must be exactly one line; none or several fail
    // before any file is looked up.
    if (!resolved || !toString(resolved, text) || splitLines(text).size() != 1)
        fail("Bad file name expansion for Include command <%s>", line.c_str());
    const std::string file = TrimmedOf(splitLines(text)[0], " \t");
    if (depth >= kDeepestInclude)
        fail("Include files nested deeper than %d levels at %s", kDeepestInclude, file.c_str());
    TPtr<CVar> pathVar = vars->Variable("tagsPath");
    if (pathVar)
        tagsPath = toString(pathVar).substr(0, kLine);
    else if (const char* env = os::sys.getenv("tagsPath"))
        tagsPath = std::string(env).substr(0, kLine);
    char found[1024] = {};
    uint32_t error = 0;
    TPtr<CStrList> included(new CStrList);
    // The tests run in this order because the later ones need the path that the first one writes
    // into found. All three failures give the same message.
    if (!FindFileInPath(file.c_str(), tagsPath.c_str(), found, sizeof found) ||
        !FileExists(found, error) || !included->Load(found))
        fail("Could not load include file %s", file.c_str());
    // Includes inside the file are expanded one level deeper, so a file that includes itself
    // stops at the bound instead of growing without end.
    expandIncludes(included, depth + 1);
    const int32_t at = list->Where();
    // Every line goes in directly behind the include line, so the last one has to go first: for A,
    // B, C the list grows to C, then B, C, then A, B, C. The cursor is set back to the include
    // line before each insertion, and that line is removed at the end.
    for (int32_t i = included->Number(); i >= 1; --i) {
        list->GotoItem(at);
        list->StrInsert(included->StrItem(i).c_str(), atAfter);
    }
    list->GotoItem(at);
    list->Remove(atAfter, true);
    list->GotoItem(at);
}

// ---- runs ----

bool CXText::Evaluate(const char* path) {
    failure_.clear();
    // A LAST or NEXT met outside every loop ends its own run, not the runs after it.
    lastFlag = nextFlag = false;
    try {
        initialize(path ? path : "");
        resolve(lines, output);
        saveListing(output, "output.lst");
        return true;
    } catch (const XTextFailure& failure) {
        reportFailure(failure.message);
    } catch (const char* message) {
        reportFailure(message);
    }
    return false;
}

void CXText::reportFailure(const std::string& message) {
    failure_ = message;
    saveListing(output, "output.lst");
    SysLog::Log('X', "XText: Error detected while processing line <%s>: %s", currentLine.c_str(),
                message.c_str());
    if (CConsole* console = CConsole::GetInstance())
        console->WriteString(("XText Evaluation Error: " + message).c_str());
}

void CXText::saveListing(TPtr<CStrList> list, const char* name) {
    // Listings are debugging aids: only the debug switch asks for them.
    if (CArgs::FArg('Z')) list->Save(name);
}

// Runs at the start of each Evaluate, so a run does not begin with the loop and file values of the
// one before. "output" and "tags" hold the processor's own objects, so a script that uses them
// works on the live ones.
void CXText::setBuiltIns() {
    vars->Variable("output", TPtr<CAtom>(output.Ptr()));
    vars->Variable("tags", TPtr<CAtom>(tags.Ptr()));
    // This one and the names in the list below are CPPVar objects because PUSH and POP work on
    // that class alone.
    vars->Variable(TPtr<CVar>(new CPPVar("contextNode", TPtr<CAtom>(tags.Ptr()))));
    vars->Variable("tagsPath", tagsPath.c_str());
    char here[1024] = {};
    GetCurrentDir(here, sizeof here);
    vars->Variable("currentPath", here);
    for (const char* name :
         {"columns", "getColumns", "inputColumns", "SQLColumns", "regXColumns", "position", "last",
          "forEach", "fileInfo", "fileDrive", "filePath", "fileName"})
        vars->Variable(TPtr<CVar>(new CPPVar(name, "")));
}

void CXText::initialize(const char* given) {
    setBuiltIns();
    // "done" marks the bottom of the stack and "true" above it lets the first lines run. When
    // "done" comes to the top, more was closed than opened, and resolve fails the run.
    conditions.Push("done");
    conditions.Push("true");
    std::string path = std::string(given).substr(0, kLine);
    TPtr<CXPath> xpath(new CXPath(vars));
    // Without a path from the caller, the "script" attribute of the root element names the script
    // to run.
    if (path.empty()) {
        TPtr<CNode> script = xpath->SelectSingleNode(TPtr<CNode>(tags.Ptr()), "/*/@script");
        const uint32_t error = xpath->Error();
        // Finding no node is not an error of the expression; it passes here so that the clearer
        // message below is given.
        if (error && error != XPE_NONODE)
            fail("Error %u encountered in XPath expression <%s>", error, "/*/@script");
        if (!script || script->NodeValue().value_or("").empty())
            fail("Error: script not specified");
        path = script->NodeValue().value_or("").substr(0, kLine);
    }
    // The path may name the element or its text: "/a/b" becomes "/a/b/text()", while a path that
    // already contains "/text()" stays as it is. One text node is selected, and its lines are the
    // script.
    std::string textPath = path;
    if (textPath.find("/text()") == std::string::npos) textPath += "/text()";
    TPtr<CNode> text = xpath->SelectSingleNode(TPtr<CNode>(tags.Ptr()), textPath.c_str());
    const uint32_t error = xpath->Error();
    if (error && error != XPE_NONODE)
        fail("Error %u encountered in XPath expression <%s>", error, given);
    if (!text) fail("Error: script <%s> not found", path.c_str());
    lines = new CStrList;
    for (const std::string& line : splitLines(text->NodeValue().value_or("")))
        lines->StrInsert(line.substr(0, kLine).c_str(), atTail);
}

void CXText::writeLine(const std::string& text) {
    const std::string shown = holdsSecret(text) ? kHiddenLine : text;
    if (traceFile) traceFile->WriteString(shown.c_str());
    if (CConsole* console = CConsole::GetInstance()) console->WriteString(shown.c_str());
    SysLog::Log('Y', "%s", shown.c_str());
}

// Hides a secret from the trace and the log alone; the output gets the real text. Unlike
// writeLine, it shows nothing on the console.
void CXText::finishLine(const std::string& text, TPtr<CStrList> out) {
    const std::string shown = holdsSecret(text) ? kHiddenLine : text;
    if (traceFile) traceFile->WriteString(shown.c_str());
    SysLog::Log('Y', "%s", shown.c_str());
    out->StrInsert(text.c_str(), atTail);
}

// The list's cursor is the place of execution. Commands get the same list and may move the cursor,
// and the loop goes on from where they leave it. LAST and NEXT set flags that stop this run before
// its next line.
void CXText::resolve(TPtr<CStrList> list, TPtr<CStrList> out) {
    const int32_t pace = CArgs::IArg();
    int32_t examined = 0;
    if (!list || !list->GotoHead()) return;
    while (!lastFlag && !nextFlag) {
        if (pace != 0 && ++examined % pace == 0) {
            const timespec pause = {0, 1000000};
            os::sys.nanosleep(&pause, nullptr);
        }
        // Kept for reportFailure, which names the line being processed when something throws.
        currentLine = list->StrItem().substr(0, kLine);
        if (command(list, out)) {
            if (conditions.IsDone()) fail("Condition stack failed");
            // A loop pushes "mark" below the conditions of its body. Seeing it on top after a
            // command means that the body's own END was reached, so this pass returns to the loop.
            if (conditions.IsMark()) return;
        } else if (!conditions.IsFalse()) {
            // Values are inserted as data: the produced lines are finished, never run again.
            std::vector<std::string> produced;
            // One line may give several output lines. When expandLine answers false, the line is
            // written as it stands.
            if (expandLine(currentLine, produced)) {
                for (const std::string& each : produced) finishLine(each, out);
            } else {
                finishLine(currentLine, out);
            }
        }
        if (!list->GotoNext()) return;
    }
}

// Answers true for any line with the marker, comments and unknown words included, which keeps such
// lines out of the output. The date and time variables are set first, so text lines see current
// values too.
bool CXText::command(TPtr<CStrList> list, TPtr<CStrList> out) {
    setDateTime();
    const std::string line = list->StrItem();
    // The marker may stand anywhere, and what precedes it is ignored. From "  $#set x (1)" the
    // word becomes "SET" and the rest "x (1)". The word ends at the first space, not at a
    // parenthesis.
    const size_t marker = line.find("$#");
    if (marker == std::string::npos) return false;
    const std::string behind = line.substr(marker + 2);
    if (behind.empty() || behind[0] == ' ') return true;  // a comment
    const size_t space = behind.find(' ');
    std::string word = behind.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : behind.substr(space + 1);
    CapStr(word.data());
    runCommand(word, rest, list, out);
    if (traceFile && conditions.IsTrue()) {
        // The line is read from the list again after the command has run, so a command that moved
        // the cursor is traced with the line it stopped at. The number is the depth of the
        // condition stack.
        const std::string traced =
            XTextFormat("%s (%d)", list->StrItem().c_str(), conditions.Size());
        writeLine(traced);
    }
    return true;
}

// Dispatches without testing the condition first: inside a false branch, IF and END must still be
// seen, or the nesting would get out of step. Each handler therefore has to look at the condition
// itself.
void CXText::runCommand(const std::string& word, const std::string& rest, TPtr<CStrList> list,
                        TPtr<CStrList> out) {
    std::string name, arg;
    extractArgs(rest.c_str(), name, arg);
    if (word == "IF") return cIf(name, arg, false);
    if (word == "IFN") return cIf(name, arg, true);
    if (word == "ELIF") return cElif(name, arg, false);
    if (word == "ELIFN") return cElif(name, arg, true);
    if (word == "ELSE") return cElse();
    if (word == "END") return cEnd();
    if (loopCommand(word, name, arg, list, out)) return;
    // The groups are asked in turn, and the first one that knows the word ends the search.
    if (variableCommand(word, name, arg) || ioCommand(word, name, arg, out) ||
        controlCommand(word, name, arg, list->StrItem(), out))
        return;
    // A word that no handler knows is an unrecognised line: shown as it stands.
    if (!conditions.IsFalse()) {
        if (CConsole* console = CConsole::GetInstance()) {
            std::string shown = list->StrItem();
            shown.erase(shown.find("$#"), 2);
            console->WriteString(shown.c_str());
        }
    }
}

// Splits at the first "(" outside quotes and ends at its matching ")"; what follows is ignored.
// For x (f(a) ")") the name is x and the argument is f(a) ")", because the inner pair is counted
// and the quoted parenthesis is not. The name is trimmed, the argument is not.
void CXText::extractArgs(const char* source, std::string& name, std::string& arg) {
    name.clear();
    arg.clear();
    std::string* current = &name;
    int32_t depth = 0;
    auto add = [&](char c) {
        // Characters beyond kLine are dropped, but the scan goes on, so parentheses and quotes are
        // still matched.
        if (current->size() < kLine) *current += c;
    };
    for (const char* p = source ? source : ""; *p; ++p) {
        const char c = *p;
        if (c == '`') {
            // A backquote is dropped and the character behind it is taken literally, so it can put
            // a parenthesis or a quote into the text without its special meaning.
            if (!*++p) break;
            add(*p);
        } else if (c == '\'' || c == '"') {
            add(c);
            while (*++p && *p != c) add(*p);
            // A quote that is never closed ends the scan, and what was collected so far is kept.
            // Quotes themselves stay in the text.
            if (!*p) break;
            add(c);
        } else if (c == '(' && current == &name) {
            current = &arg;
            depth = 1;
        } else if (c == '(') {
            add(c);
            ++depth;
        } else if (c == ')' && depth > 0) {
            if (--depth == 0) break;
            add(c);
        } else {
            add(c);
        }
    }
    name = TrimmedOf(name, " \t");
}

void CXText::setDateTime() {
    CDate date;
    CTime time;
    // The casts choose the number form of Variable, so the date parts are stored as numbers and
    // not as text.
    vars->Variable("year", int32_t(date.Year()));
    vars->Variable("month", int32_t(date.Month()));
    vars->Variable("day", int32_t(date.DayOfMonth()));
    vars->Variable("dayOfYear", int32_t(date.DayOfYear()));
    vars->Variable("monthName", date.MonthName().c_str());
    vars->Variable("dayOfWeek", date.DayName().c_str());
    vars->Variable("time", time.AsString().c_str());
}
