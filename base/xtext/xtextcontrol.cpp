// The console and control commands of the template processor: CONSOLE, GET, MESSAGE (MSG),
// PAUSE, STOP, SLEEP, PLAY, DEBUG, TRACE and TRANSLATE. Without a console the commands that
// only write or wait do nothing.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/core/args.h"
#include "base/core/console.h"
#include "base/core/file.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/xtext/xtext.h"

namespace {

// cTrace opens this file, and appends when it already exists, so the traces of successive runs
// collect in it.
constexpr const char* kTraceName = "xtext.trace";

// The line ",translate,from,to" of a TRANSLATE command's text, or the empty form that ends a
// translation.
std::string translationRecord(const std::string& text) {
    if (text.empty()) return ",translate,";
    std::vector<std::string> fields{"translate"};
    // Splits at every comma. At the last field find gives npos, and substr with that length takes
    // the rest. "ab,xy" gives "ab" and "xy" behind the leading "translate".
    for (size_t begin = 0;;) {
        const size_t comma = text.find(',', begin);
        fields.push_back(text.substr(begin, comma == std::string::npos ? comma : comma - begin));
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    // Guarantees that fields 1 and 2 exist before they are trimmed. A text without a comma, such
    // as "abc", gets an empty second list and then fails the length test below.
    fields.resize(std::max<size_t>(fields.size(), 3));
    fields[1] = TrimmedOf(fields[1], " \t");
    fields[2] = TrimmedOf(fields[2], " \t");
    // Each byte of the first list needs a partner in the second: "abc,xy" fails with 2 < 3, while
    // "ab,xyz" passes.
    if (fields[2].size() < fields[1].size())
        CXText::fail("Bad Translate command - first list longer than the second list");
    std::string record;
    for (const std::string& field : fields) record += "," + field;
    return record;
}

}  // namespace

// The answer tells whether the word belongs to this family, not whether the command ran. A gated
// command still answers true.
bool CXText::controlCommand(const std::string& word, const std::string& name,
                            const std::string& arg, const std::string& line, TPtr<CStrList> out) {
    const bool run = !gated();
    if (word == "CONSOLE") {
        if (run) cConsole(arg);
    } else if (word == "DEBUG") {
        if (run) cDebug(arg);
    } else if (word == "TRACE") {
        if (run) cTrace(arg);
    } else if (word == "GET") {
        if (run) cGet(name, arg);
    } else if (word == "MESSAGE" || word == "MSG") {
        if (run) cMssg(arg);
    } else if (word == "PAUSE") {
        if (run) cPause(arg);
    } else if (word == "STOP") {
        if (run) cStop(arg);
    } else if (word == "SLEEP") {
        if (run) cSleep(arg);
    } else if (word == "PLAY") {
        if (run) cPlay(arg);
    } else if (word == "TRANSLATE") {
        // TRANSLATE gets the whole line, since it finds its lists by the parentheses itself.
        if (run) cTranslate(line, out);
    } else {
        return false;
    }
    return true;
}

void CXText::cConsole(const std::string& arg) {
    if (isTrue(arg.c_str())) {
        CConsole::CreateInstance();
    } else if (CConsole::GetInstance()) {
        CConsole::DeleteInstance();
    }
}

// The switch belongs to CArgs, not to this object. storeInput reads it to decide whether to save
// copies of what was read.
void CXText::cDebug(const std::string& arg) {
    if (isTrue(arg.c_str())) {
        CArgs::SetFArg('Z');
    } else {
        CArgs::ClrFArg('Z');
    }
}

void CXText::cTrace(const std::string& arg) {
    if (!isTrue(arg.c_str())) {
        if (traceFile) traceFile->Close();
        traceFile = nullptr;
        return;
    }
    // A repeated TRACE keeps the file that is already open.
    if (traceFile) return;
    TPtr<CFile> file(new CFile(kTraceName));
    // A trace that cannot be opened leaves tracing off.
    if (file->Exists() ? file->OpenAppend() : file->OpenOutput()) traceFile = file;
}

void CXText::cGet(const std::string& name, const std::string& arg) {
    const std::string resolved = resolveName(name.c_str());
    if (resolved.empty()) fail("Invalid variable name in Get command");
    // The prompt is resolved before the console is created, so a failing expression opens none.
    const std::string prompt = argText(arg.c_str(), false) + " ";
    CConsole::CreateInstance();
    CConsole* console = CConsole::GetInstance();
    console->WriteSubStr(prompt.c_str());
    // Drops keys typed before the prompt, which would otherwise be taken as the answer.
    console->FlushInput();
    // Holds kLine characters and the terminating zero. When the read fails, the answer stays empty
    // and the variable is still set, to an empty text.
    char buffer[kLine + 1] = {};
    std::string answer;
    if (console->ReadString(buffer, sizeof buffer)) answer = buffer;
    // Control characters go; bytes of 0x80 and above are letters (UTF-8) and stay.
    std::erase_if(answer, [](char c) { return uint8_t(c) < 32; });
    vars->Variable(resolved.c_str(), answer.c_str());
}

void CXText::cMssg(const std::string& arg) {
    // Resolved before the console test, so that a bad expression fails the run with or without a
    // console.
    const std::string text = argText(arg.c_str(), false);
    CConsole* console = CConsole::GetInstance();
    if (!console) return;
    if (!text.empty()) console->WriteString(text.c_str());
    console->WriteString("");
}

// The key itself is not used, only waited for. Input is flushed first, because a key pressed
// earlier would end the pause at once.
void CXText::pauseOn(CConsole* console, const std::string& text) {
    if (!console) return;
    if (!text.empty()) console->WriteString(text.c_str());
    console->WriteString("");
    console->WriteSubStr("> ");
    console->FlushInput();
    console->ReadChar(false);
}

void CXText::cPause(const std::string& arg) {
    pauseOn(CConsole::GetInstance(), argText(arg.c_str(), false));
}

// Ends the run by throwing: Evaluate answers false and FailureText() holds the resolved text. The
// pause comes first, so that a console user can read it.
void CXText::cStop(const std::string& arg) {
    const std::string text = argText(arg.c_str(), false);
    pauseOn(CConsole::GetInstance(), text);
    // Passed through "%s", because a percent sign in the text would otherwise be read as a format
    // directive.
    fail("%s", text.c_str());
}

void CXText::cSleep(const std::string& arg) {
    const std::string text = argText(arg.c_str(), true);
    // A negative or unreadable number of seconds does not wait.
    const int32_t seconds = text.empty() ? 0 : DecToLong(text.c_str());
    if (seconds <= 0) return;
    // Capped at 4294967 seconds so that the milliseconds fit 32 bits: 4294967 * 1000 = 4294967000,
    // just below UINT32_MAX. A wait of 5000000 seconds is cut to that.
    Pause(uint32_t(std::min<int64_t>(seconds, UINT32_MAX / 1000)) * 1000);
}

// Nothing is played: the file name is resolved, so that a bad one is reported.
void CXText::cPlay(const std::string& arg) { argText(arg.c_str(), false); }

// Takes the text between the first "(" and the next ")", or up to the line's end when none closes
// it. Without "(" or with nothing inside, the record is the form that ends a translation. No
// expression is replaced here.
void CXText::cTranslate(const std::string& line, TPtr<CStrList> out) {
    const size_t open = line.find('(');
    const size_t close = open == std::string::npos ? open : line.find(')', open);
    const std::string text =
        open == std::string::npos
            ? ""
            : TrimmedOf(
                  line.substr(open + 1, close == std::string::npos ? close : close - open - 1),
                  " \t");
    const std::string record = translationRecord(text);
    if (traceFile) traceFile->WriteString(record.c_str());
    // The record travels as a line of the raw output and is consumed when the list is
    // post-processed into final text.
    out->StrInsert(record.c_str(), atTail);
}
