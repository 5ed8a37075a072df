// CXText: the template processor, a line-oriented text and report generator. Its input is an
// XML document whose elements hold line scripts; a run executes one script's lines: command
// lines ("$#" and a word) are dispatched, text lines have their inline expressions ("$?" name
// "$$" for a variable, "$!" path "$$" for an XPath selection over the document) replaced and are
// appended to the output list, which is post-processed into final text afterwards.
//
// The one rule for callers: only the template's own text is template text. A value that an
// expression produces (a variable, a file line, an environment value) is inserted as data: it is
// never scanned again for expressions or commands, unless a caller asks for it explicitly
// (resolveString with its re-processing flag). Includes and re-processing are bounded in depth.
//
// Failures inside a run are message texts (XTextFailure) caught by the two entry points,
// construction and Evaluate: they go to the log at level 'X', to the console when one exists,
// and to the caller (Evaluate answers false and FailureText() holds the message). A run needs
// neither a display nor a terminal. Finished lines and traced commands reach the log only at
// level 'Y' (written under the switches Y or X), and never with a secret value in them.
//
// One thread at a time; the variables table is shared with the caller and not locked.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/core/atom.h"
#include "base/core/file.h"
#include "base/core/ptr.h"
#include "base/core/strlist.h"

class CBlock;
class CConsole;
class CDocument;
class CVar;
class CVars;

// A failure of a template run: the message text that the run reports.
struct XTextFailure {
    std::string message;
};

// The text of a printf format and its arguments.
std::string XTextFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The condition stack of a run: the head of the list is the top.
class aCondition {
public:
    aCondition();
    bool IsFalse() const;      // the top is "false" or "hardFalse"
    bool IsHardFalse() const;  // the top is "hardFalse"
    bool IsMark() const;       // the top is "mark", pushed by a loop below its body
    bool IsDone() const;       // the top is "done", the bottom of a run
    bool IsTrue() const;       // the top is exactly "true"
    void Push(const char* word);
    void Set(const char* word);
    void Pop();
    int32_t Size() const;
    void Flush();

private:
    bool topIs(const char* word) const;
    TPtr<CStrList> stack;
};

class CXText : public CAtom {
    TL_TYPE(XText, CAtom)
public:
    static constexpr size_t kLine = 1023;           // longest script line, name and argument
    static constexpr int32_t kDeepestInclude = 16;  // include files within include files
    static constexpr int32_t kDeepestResolve = 32;  // re-processed expansions within each other
    static constexpr int32_t kMaxTabColumn = 1024;

    // The source lines from a file (none when it cannot be read), an open file, a block, or
    // the caller's own list (whose INCLUDE lines are replaced in place). The table is shared.
    CXText(const char* fileName, TPtr<CVars> vars);
    CXText(TPtr<CFile> file, TPtr<CVars> vars);
    CXText(TPtr<CBlock> block, TPtr<CVars> vars);
    CXText(TPtr<CStrList> lines, TPtr<CVars> vars);
    ~CXText() override;

    // Runs the script that the path selects (empty: the root element's "script" attribute);
    // false after a failure, whose text FailureText() then holds. Output lines made before a
    // failure stay; successive runs append to the same output list.
    bool Evaluate(const char* path);
    std::string FailureText() const { return failure_; }
    // The final lines of the output list (escapes applied, translation lines consumed).
    TPtr<CStrList> GetOutput();
    // Writes the final text to the named file (appending or replacing), or to standard output
    // for an empty name or "stdout"; false with FailureText() when the file cannot be opened.
    bool Output(const char* fileName, bool append);
    // The raw output list, shared.
    TPtr<CStrList> RawOutput() const { return output; }
    // Drops the output lines made so far.
    void ClearOutput() { output->Flush(); }

    // ---- used by the command and loop handlers ----
    // The main loop over a list of lines, appending finished lines to out.
    void resolve(TPtr<CStrList> lines, TPtr<CStrList> out);
    // Recognises and dispatches the line at the list's cursor; false for a text line.
    bool command(TPtr<CStrList> lines, TPtr<CStrList> out);
    // Splits the text behind a command word into a name (trimmed) and an argument.
    static void extractArgs(const char* source, std::string& name, std::string& arg);
    // Replaces the INCLUDE line at the list's cursor by the lines of the file it names.
    void expandInclude(TPtr<CStrList> lines, int32_t depth = 0);
    void setDateTime();

    // ---- variables and resolution ----
    // The variable's text; none when it has no text.
    static bool toString(TPtr<CVar> var, std::string& text);
    static std::string toString(TPtr<CVar> var);
    // The named variable's text, or the environment variable's when the table has none.
    std::string toString(const char* name);
    // Without text wanted, objects come back as they are, texts and line lists as text; with
    // keepLines a line list comes back as the list too, for truth tests, where two lines are true
    // whatever they hold.
    TPtr<CVar> resolveExp(const std::string& expression, bool wantText, bool keepLines = false);
    TPtr<CVar> resolvePath(const std::string& path, bool wantText);
    TPtr<CVar> resolveArg(const char* arg, bool wantText, bool keepLines = false);
    // The argument as a command line: its expressions replaced by their values' text, then
    // split into arguments by the blanks and quotes of the template's own text, so that a value
    // always stays inside one argument, whatever it holds.
    std::vector<std::string> resolveCommandLine(const char* arg);
    // The lines that a text line expands to, every expression of its own text replaced; empty
    // when the line holds none. With reprocess the produced lines are run as template text.
    TPtr<CStrList> resolveString(const char* line, bool reprocess);
    static void getPart(TPtr<CVar> var, int32_t n);
    static std::string getField(const std::string& text, int32_t n);
    // Lines ended by CR, LF, CR LF or LF CR; trailing empty lines dropped.
    static std::vector<std::string> splitLines(const std::string& text);
    // The truth of an argument, which every command that reads one (IF and its kin, CONSOLE,
    // DEBUG, TRACE) tests by this one rule.
    bool isTrue(const char* arg);
    static bool isFalse(const char* text);
    bool match(const char* subject, const char* pattern);
    void toVars(const char* columns, const char* data);
    void dumpVars(TPtr<CVars> table, bool force, const char* title);
    // Whether a variable of that name holds a secret, which logs, traces and dumps never show.
    static bool isSecretName(const char* name);

    // ---- output post-processing ----
    bool dumpOutput(TPtr<CStrList> raw, const char* fileName, bool append);
    bool getOutput(TPtr<CStrList> raw, TPtr<CStrList> target);
    static void expandTab(size_t pos, std::string& line, const std::string& stops);
    static bool setMap(const char* line, unsigned char* table);
    static void translate(std::string& text, const unsigned char* table);

    // ---- rules shared by the command handlers ----
    // The condition gate: true while processing is off, when a handler does nothing.
    bool gated() const { return conditions.IsFalse(); }
    // A variable name with its inline expressions replaced (once: values are data); empty
    // when it would not be one line.
    std::string resolveName(const char* text);
    // The argument as text (trimmed when asked), and as a value (objects kept).
    std::string argText(const char* arg, bool trimmed);
    TPtr<CVar> argValue(const char* arg);
    static TPtr<CDocument> getDoc(TPtr<CAtom> value);
    // A thrown failure with a formatted message.
    [[noreturn]] static void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // ---- loops: FOREACH, WHILE, WHILEN, LAST and NEXT ----
    // Runs the loop command of the word; false for any other word.
    bool loopCommand(const std::string& word, const std::string& name, const std::string& arg,
                     TPtr<CStrList> lines, TPtr<CStrList> out);
    // A copy of the lines of the loop that opens at the list's cursor, up to and including its
    // END, where the cursor is left.
    TPtr<CStrList> extractForLoop(TPtr<CStrList> lines);
    // One pass over the body of the loop whose opening line has that index; false after LAST.
    bool doLoop(int32_t index, TPtr<CStrList> lines, TPtr<CStrList> out);
    void cForEach(const std::string& name, const std::string& arg, TPtr<CStrList> lines,
                  TPtr<CStrList> out);
    void cWhile(const std::string& name, const std::string& arg, TPtr<CStrList> lines,
                TPtr<CStrList> out, bool negate);
    void cLast(const std::string& name, const std::string& arg);
    void cNext(const std::string& name, const std::string& arg);

private:
    // The kinds of FOREACH (foreach.h).
    friend class aForEach;
    using LineWriter = void (*)(void* target, const std::string& text, bool complete);

    void prepare(TPtr<CStrList> source);
    void loadScript(TPtr<CStrList> source);
    void expandIncludes(TPtr<CStrList> lines, int32_t depth);
    void initialize(const char* path);
    void setBuiltIns();
    void finishLine(const std::string& text, TPtr<CStrList> out);
    // Remembers a value that logs, traces and dumps must not show.
    void remember(const std::string& secret);
    // Whether the text holds a remembered secret value.
    bool holdsSecret(const std::string& text) const;
    void writeLine(const std::string& text);
    void runCommand(const std::string& word, const std::string& rest, TPtr<CStrList> lines,
                    TPtr<CStrList> out);
    // The commands of one family: false for a word of another family. A command inside a
    // false condition does nothing.
    bool variableCommand(const std::string& word, const std::string& name, const std::string& arg);
    bool ioCommand(const std::string& word, const std::string& name, const std::string& arg,
                   TPtr<CStrList> out);
    bool controlCommand(const std::string& word, const std::string& name, const std::string& arg,
                        const std::string& line, TPtr<CStrList> out);
    // ---- variable commands ----
    // SET stores the argument's value (an object shared), SETTXT its text, SETXML the document
    // parsed from its text. A value inside a document keeps that document alive (the variable's
    // anchor) for as long as the variable holds it.
    void cSet(const std::string& name, const std::string& arg);
    void cSetTXT(const std::string& name, const std::string& arg);
    void cSetXML(const std::string& name, const std::string& arg);
    // The variable of the resolved name, made an empty text before its new value is stored;
    // none for the name "random", which reseeds the random numbers instead.
    TPtr<CVar> setTarget(const std::string& name);
    // DEFER keeps template text in a variable: its expressions are resolved where the variable
    // is used, for as long as the variable holds that text.
    void cDefer(const std::string& name, const std::string& arg);
    bool isDeferred(const std::string& name, TPtr<CVar> var) const;
    std::string expandDeferred(const std::string& text);
    void cDrop(const std::string& arg);
    void cPush(const std::string& name, const std::string& arg);
    void cPop(const std::string& name);
    void cVars(const std::string& arg);
    // ---- input and output commands ----
    void cInput(const std::string& name, const std::string& arg, bool asBlock);
    void cInputP(const std::string& name, const std::string& arg);
    // Stores what was read into the variable: text as it is, markup as a document.
    void storeInput(const std::string& name, TPtr<CBlock> block, const char* command);
    void cOut(const std::string& name, const std::string& arg, TPtr<CStrList> out, bool append);
    void cOpen(const std::string& name, const std::string& arg);
    void cExec(const std::string& name, const std::string& arg);
    // Starts the argument vector; with wait, sets "error" to the program's exit code.
    void runProgram(const std::vector<std::string>& arguments, bool wait, const char* command);
    // The file found along the include path (or as named), as text; asBlock keeps its bytes as
    // they are. Data is data: include lines in it are not expanded. A file found nowhere is an
    // empty text.
    TPtr<CBlock> getFile(const std::string& name, bool asBlock);
    // The body of the reply to a GET of the URL, or to a POST of the variable's text.
    TPtr<CBlock> getHTTP(const std::string& url, TPtr<CVar> posted);
    // ---- console and control commands ----
    void cConsole(const std::string& arg);
    void cDebug(const std::string& arg);
    void cTrace(const std::string& arg);
    void cGet(const std::string& name, const std::string& arg);
    void cMssg(const std::string& arg);
    void cPause(const std::string& arg);
    void cStop(const std::string& arg);
    void cSleep(const std::string& arg);
    void cPlay(const std::string& arg);
    void cTranslate(const std::string& line, TPtr<CStrList> out);
    // Shows the text (when not empty) and an empty line, then "> ", and waits for a key.
    static void pauseOn(CConsole* console, const std::string& text);
    bool condition(const std::string& name, const std::string& arg);
    void cIf(const std::string& name, const std::string& arg, bool negate);
    void cElif(const std::string& name, const std::string& arg, bool negate);
    void cElse();
    void cEnd();
    void reportFailure(const std::string& message);
    void saveListing(TPtr<CStrList> list, const char* name);
    std::string tabStops();
    void postProcess(TPtr<CStrList> raw, LineWriter write, void* target);
    // Every expression of the template's own text replaced; false when it holds none. With
    // asLines a value stands as its lines, without a line end behind the last one, so that the
    // text behind the value ends that line.
    bool expandText(const std::string& text, std::string& result, bool asLines);
    // The lines that a text line produces; false when it holds no expression.
    bool expandLine(const std::string& line, std::vector<std::string>& produced);
    TPtr<CVar> resolveVariable(const std::string& name, int32_t n, bool wantText, bool keepLines);

    TPtr<CVars> vars;
    TPtr<CDocument> tags;
    TPtr<CStrList> lines;
    TPtr<CStrList> output;
    aCondition conditions;
    TPtr<CFile> traceFile;
    std::string tagsPath;
    std::string currentLine;
    bool lastFlag = false;
    bool nextFlag = false;
    // The column names that the last SQL loop took from its own result: a later loop that
    // finds them unchanged takes its own result's names too.
    std::string sqlColumns_;
    std::string failure_;
    int32_t depth_ = 0;
    // The values that DEFER stored, by variable name.
    std::map<std::string, TPtr<CAtom>> deferred_;
    // Values of secret variables and of the environment met by this processor.
    std::vector<std::string> secrets_;
};
