// Output post-processing: escapes, translation lines, tab marks.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/core/args.h"
#include "base/core/file.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/syslog.h"
#include "base/core/var.h"
#include "base/xtext/xtext.h"
#include "platform/os/syscalls.h"

namespace {

// A line that begins so is a switch for the lines behind it and is not written itself. Its first
// comma is the delimiter, so setMap finds the two character sets in fields 2 and 3:
// ,translate,ab,xy turns a into x and b into y.
constexpr const char* kTranslateLine = ",translate,";

// The position of the first escape at or after from: dollar, backslash and a letter.
size_t findEscape(const std::string& text, size_t from) {
    // The bound i + 2 keeps the letter inside the text, so a dollar and a backslash at the very
    // end stay plain text.
    for (size_t i = from; i + 2 < text.size(); ++i)
        if (text[i] == '$' && text[i + 1] == '\\' && isalpha(uint8_t(text[i + 2]))) return i;
    return std::string::npos;
}

struct FileTarget {
    CFile* file;
};

void toFile(void* target, const std::string& text, bool complete) {
    CFile* file = static_cast<FileTarget*>(target)->file;
    if (complete)
        file->WriteString(text.c_str());
    else
        file->WriteSubStr(text.c_str());
}

void toStdout(void*, const std::string& text, bool complete) {
    fputs(text.c_str(), stdout);
    if (complete) fputc('\n', stdout);
}

// A list takes whole lines only, so pieces written with complete false gather in partial until the
// line is finished.
struct ListTarget {
    CStrList* list;
    std::string partial;
};

void toList(void* target, const std::string& text, bool complete) {
    auto* into = static_cast<ListTarget*>(target);
    into->partial += text;
    if (!complete) return;
    into->list->StrInsert(into->partial.c_str(), atTail);
    into->partial.clear();
}

}  // namespace

std::string CXText::tabStops() {
    TPtr<CVar> var = vars->Variable("tabs");
    if (var) return toString(var);
    const char* env = os::sys.getenv("tabs");
    return env ? std::string(env).substr(0, kLine) : "";
}

// pos is where the three characters of the mark begin. A mark without a brace becomes a tab
// character; one with {n} pads with spaces up to a column.
void CXText::expandTab(size_t pos, std::string& line, const std::string& stops) {
    if (pos + 3 > line.size()) fail("Tab offset beyond the line to expand");
    std::string left = line.substr(0, pos);
    std::string rest = line.substr(pos + 3);
    if (rest.empty() || rest[0] != '{') {
        line = left + '\t' + rest;
        return;
    }
    const size_t close = rest.find('}');
    if (close == std::string::npos) fail("Tab mark badly formatted (form is $\\t{n})");
    int32_t n = StrToShort(rest.substr(1, close - 1).c_str());
    if (n <= 0) fail("Tab index is out of range");
    rest = rest.substr(close + 1);
    // With stops, n picks one of them; without, n is the column itself. For the stops ,8,20 and n
    // 2, count is 2 and field 2 gives column 20.
    if (!stops.empty()) {
        const int32_t count = int32_t(std::count(stops.begin(), stops.end(), stops[0]));
        if (n > count) fail("Tab index is out of range");
        n = StrToLong(getField(stops, n).c_str());
    }
    if (n > kMaxTabColumn) fail("Tab offset is to big for implementation");
    // Columns count from 1, so column 20 needs 19 characters before it. Longer text is not cut and
    // the rest follows it directly. The test n > 0 keeps n - 1 from wrapping as an unsigned size.
    if (n > 0 && left.size() < size_t(n - 1)) left.resize(size_t(n - 1), ' ');
    line = left + rest;
}

bool CXText::setMap(const char* line, unsigned char* table) {
    const std::string record = line ? line : "";
    const std::string from = getField(record, 2).substr(0, kLine);
    const std::string to = getField(record, 3).substr(0, kLine);
    // postProcess takes this result as its switch, so a record with an empty source set turns
    // translation off.
    if (from.empty()) return false;
    for (int32_t c = 0; c < 256; ++c) table[c] = uint8_t(c);
    // A source character without a partner maps to itself, and one named twice takes its last
    // partner. The unsigned index keeps bytes above 127 from becoming negative.
    for (size_t i = 0; i < from.size(); ++i)
        table[uint8_t(from[i])] = i < to.size() ? uint8_t(to[i]) : uint8_t(from[i]);
    return true;
}

void CXText::translate(std::string& text, const unsigned char* table) {
    for (char& c : text) c = char(table[uint8_t(c)]);
}

// Raw lines gather in pending, where the escapes are worked off from the left; what remains is
// written as a finished line unless a join mark holds it back for the next raw line. write decides
// where the text goes, through target.
void CXText::postProcess(TPtr<CStrList> raw, LineWriter write, void* target) {
    if (CArgs::FArg('Z')) raw->Save("output.dbg");
    unsigned char table[256];
    bool translating = false;
    std::string pending;
    auto complete = [&](std::string text) {
        if (translating) translate(text, table);
        write(target, text, true);
    };
    for (int32_t i = 1; i <= raw->Number(); ++i) {
        const std::string line = raw->StrItem(i);
        if (line.rfind(kTranslateLine, 0) == 0) {
            translating = setMap(line.c_str(), table);
            continue;
        }
        pending += line;
        bool join = false;
        size_t at = findEscape(pending, 0);
        while (at != std::string::npos) {
            const char letter = AsciiLower(pending[at + 2]);
            if (letter == 'c' || letter == 'd') {
                write(target, pending.substr(0, at) + (letter == 'c' ? "<![CDATA[" : "]]>"), false);
                pending = pending.substr(at + 3);
            } else if (letter == 'j') {
                join = true;
                // The text behind the join mark is dropped, and the next raw line continues at
                // this point.
                pending.resize(at);
            } else if (letter == 'n') {
                complete(pending.substr(0, at));
                pending = pending.substr(at + 3);
            } else if (letter == 't') {
                expandTab(at, pending, tabStops());
            } else {
                // An unknown letter is no command: its mark stays in the text and the search goes
                // on behind it.
                at = findEscape(pending, at + 1);
                continue;
            }
            // A handled mark is gone from pending, so starting again at 0 comes to an end.
            at = findEscape(pending, 0);
        }
        if (!join) {
            complete(pending);
            pending.clear();
        }
    }
    // Only a join on the last raw line leaves text here.
    if (!pending.empty()) complete(pending);
}

bool CXText::dumpOutput(TPtr<CStrList> raw, const char* fileName, bool append) {
    const std::string name = fileName ? fileName : "";
    if (name.empty() || EqualNoCase(name.c_str(), "stdout")) {
        postProcess(raw, toStdout, nullptr);
        fflush(stdout);
        return true;
    }
    TPtr<CFile> file(new CFile(name.c_str()));
    if (append ? !file->OpenAppend() : !file->OpenOutput())
        fail(append ? "Could not open %s for append." : "Could not open %s for output.",
             name.c_str());
    FileTarget target{file.Ptr()};
    // A bad tab mark throws out of postProcess, so the file is closed before the failure goes on
    // to Output.
    try {
        postProcess(raw, toFile, &target);
    } catch (...) {
        file->Close();
        throw;
    }
    file->Close();
    return true;
}

bool CXText::getOutput(TPtr<CStrList> raw, TPtr<CStrList> into) {
    ListTarget target{into.Ptr(), ""};
    postProcess(raw, toList, &target);
    // A last line that opens a CDATA section and then joins leaves pending empty, so no finished
    // write comes and the piece is still in partial.
    if (!target.partial.empty()) into->StrInsert(target.partial.c_str(), atTail);
    return true;
}

// On a failure the list keeps the lines finished before it, and failure_ holds the message.
TPtr<CStrList> CXText::GetOutput() {
    TPtr<CStrList> list(new CStrList);
    try {
        getOutput(output, list);
    } catch (const XTextFailure& failure) {
        failure_ = failure.message;
        SysLog::Log('X', "XText: %s", failure.message.c_str());
    }
    return list;
}

bool CXText::Output(const char* fileName, bool append) {
    try {
        return dumpOutput(output, fileName, append);
    } catch (const XTextFailure& failure) {
        failure_ = failure.message;
        SysLog::Log('X', "XText: %s", failure.message.c_str());
        return false;
    }
}
