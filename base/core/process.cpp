/*
 * Splits command lines into argument vectors, starts and awaits child processes, and works out
 * which program the desktop opens a file with. The text form of Run joins its two parts, splits
 * them and passes the vector to the other Run, which starts child_ and sets amWaiting_; a waiting
 * Run or a later Done clears it. FindExecutableA goes from extension to MIME type to desktop file
 * to program, and an empty string at one step ends the search. The same splitter reads Exec lines
 * and the system's MIME table.
 */
#include "base/core/process.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "platform/os/process.h"

namespace {

constexpr int32_t kDoneWaitMs = 50;

// Calls take with every line of the file, when it can be read.
template <class Take>
void eachLine(const std::string& path, Take take) {
    TPtr<CFile> file = new CFile(path.c_str());
    // An unreadable file counts as one without lines. Take cannot stop the loop, so callers that
    // want the first match test for an earlier one themselves.
    if (!file->Exists() || !file->OpenInput()) return;
    while (std::optional<std::string> line = file->ReadString()) take(*line);
    file->Close();
}

std::vector<std::string> dirList(const char* variable, const std::string& fallback) {
    std::string list = os::Environment(variable);
    if (list.empty()) list = fallback;
    std::vector<std::string> dirs;
    size_t begin = 0;
    // The bound includes size() so that an empty list ends normally; after the last entry begin is
    // size() + 1. Empty entries are dropped: "/a::/b" gives "/a" and "/b".
    while (begin <= list.size()) {
        size_t end = list.find(':', begin);
        if (end == std::string::npos) end = list.size();
        if (end > begin) dirs.push_back(list.substr(begin, end - begin));
        begin = end + 1;
    }
    return dirs;
}

std::string home(const char* variable, const char* below) {
    std::string dir = os::Environment(variable);
    // The text in below needs its leading slash, as nothing is put between it and HOME.
    return dir.empty() ? os::Environment("HOME") + below : dir;
}

// The data directories of the desktop, the user's first.
std::vector<std::string> dataDirs() {
    std::vector<std::string> dirs{home("XDG_DATA_HOME", "/.local/share")};
    for (std::string& d : dirList("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))
        dirs.push_back(std::move(d));
    return dirs;
}

// Takes copies because LwrStr changes the characters in place.
bool sameMimeWord(std::string a, std::string b) {
    LwrStr(a.data());
    LwrStr(b.data());
    return a == b;
}

// The MIME type of an extension: the desktop's glob lists ("weight:type:*.ext"), then the
// system's table ("type ext ext ...").
std::string mimeTypeOf(const std::string& extension) {
    std::string type;
    for (const std::string& dir : dataDirs()) {
        eachLine(dir + "/mime/globs2", [&](const std::string& line) {
            const size_t first = line.find(':');
            // Without a first colon, first + 1 wraps to 0, this search finds nothing either, and
            // the line is skipped below.
            const size_t second = line.find(':', first + 1);
            if (!type.empty() || line[0] == '#' || second == std::string::npos) return;
            const size_t third = line.find(':', second + 1);
            // In "50:text/plain:*.txt:cs" the colons are at 2, 13 and 19, so the glob is the 5
            // characters from 14. Without a third colon the count is huge and substr stops at the
            // line's end.
            const std::string glob = line.substr(second + 1, third - second - 1);
            if (sameMimeWord(glob, "*." + extension))
                type = line.substr(first + 1, second - first - 1);
        });
        if (!type.empty()) return type;
    }
    eachLine("/etc/mime.types", [&](const std::string& line) {
        std::vector<std::string> words = CProcess::SplitCommandLine(line);
        if (!type.empty() || words.empty() || words[0][0] == '#') return;
        for (size_t i = 1; i < words.size(); ++i) {
            if (sameMimeWord(words[i], extension)) type = words[0];
        }
    });
    return type;
}

std::string desktopFile(const std::string& id) {
    for (const std::string& dir : dataDirs()) {
        uint32_t error = 0;
        const std::string path = dir + "/applications/" + id;
        if (FileExists(path.c_str(), error)) return path;
    }
    return "";
}

// The desktop file of the type's default application, from the first list that names one.
std::string defaultApplication(const std::string& type) {
    // The order is the precedence: the user's configuration, the system's configuration, then the
    // data directories.
    std::vector<std::string> lists{home("XDG_CONFIG_HOME", "/.config") + "/mimeapps.list"};
    for (const std::string& dir : dirList("XDG_CONFIG_DIRS", "/etc/xdg"))
        lists.push_back(dir + "/mimeapps.list");
    for (const std::string& dir : dataDirs()) {
        lists.push_back(dir + "/applications/mimeapps.list");
        lists.push_back(dir + "/applications/defaults.list");
    }
    std::string found;
    for (const std::string& list : lists) {
        bool inDefaults = false;
        eachLine(list, [&](const std::string& line) {
            if (line.starts_with('[')) inDefaults = line.starts_with("[Default Applications]");
            // Including the "=" keeps a type from matching a longer one that begins with it.
            if (!found.empty() || !inDefaults || !line.starts_with(type + "=")) return;
            const std::string ids = line.substr(type.size() + 1);
            for (size_t begin = 0; found.empty() && begin < ids.size();) {
                size_t end = ids.find(';', begin);
                if (end == std::string::npos) end = ids.size();
                // An id whose desktop file is not found leaves found empty, so the next id is
                // tried, and after the last one the next list.
                if (end > begin) found = desktopFile(ids.substr(begin, end - begin));
                begin = end + 1;
            }
        });
        if (!found.empty()) return found;
    }
    return "";
}

// The program of the desktop file's Exec line, as a path that exists.
std::string programOf(const std::string& desktop) {
    std::string program;
    eachLine(desktop, [&](const std::string& line) {
        if (!program.empty() || !line.starts_with("Exec=")) return;
        std::vector<std::string> words = CProcess::SplitCommandLine(line.substr(5));
        // Only the first word counts: "Exec=/usr/bin/app %U" gives "/usr/bin/app". Later Exec
        // lines are ignored.
        if (!words.empty()) program = words[0];
    });
    if (program.empty()) return "";
    char found[sizeString];
    if (program.find('/') != std::string::npos) {
        uint32_t error = 0;
        return FileExists(program.c_str(), error) ? program : "";
    }
    std::string path = os::Environment("PATH");
    // PATH separates its directories by colons; the search below is given semicolons.
    for (char& c : path) {
        if (c == ':') c = ';';
    }
    return FindFileInPath(program.c_str(), path.c_str(), found, sizeString) ? found : "";
}

// The characters of a command line, with the marks of the ones taken literally.
struct aLine {
    // Both members are references, so an aLine must not outlive the text and marks it was made
    // from.
    const std::string& text;
    const std::vector<bool>& literal;

    // The marks may be shorter than the text, or empty as by default; characters beyond them are
    // not literal.
    bool plain(size_t i) const { return i < literal.size() && literal[i]; }
    // A character of the line's own syntax at i.
    bool is(size_t i, char c) const { return i < text.size() && text[i] == c && !plain(i); }
};

// n backslashes before a double quote stand for n / 2 backslashes, and an odd n makes the
// quote literal; other backslashes are plain characters.
void backslashes(const aLine& line, size_t& i, std::string& argument, bool& quoted) {
    // Three backslashes and a quote give one backslash and a literal quote; four give two
    // backslashes and switch quoting. With none, the quote just switches it.
    size_t n = 0;
    while (line.is(i, '\\')) {
        ++n;
        ++i;
    }
    if (line.is(i, '"')) {
        argument.append(n / 2, '\\');
        if (n % 2) {
            argument += '"';
        } else {
            quoted = !quoted;
        }
        ++i;
    } else {
        argument.append(n, '\\');
    }
}

}  // namespace

std::vector<std::string> CProcess::SplitCommandLine(const std::string& text,
                                                    const std::vector<bool>& literal) {
    const aLine line{text, literal};
    auto separator = [&](size_t i) { return IsBlank(text[i]) && !line.plain(i); };
    std::vector<std::string> arguments;
    size_t i = 0;
    while (true) {
        while (i < text.size() && separator(i)) ++i;
        if (i == text.size()) break;
        std::string argument;
        bool quoted = false;
        // A quote that is never closed makes the argument run to the end of the text.
        while (i < text.size() && (quoted || !separator(i))) {
            if (line.is(i, '\\') || line.is(i, '"')) {
                // Inside quotes, "" stands for one double quote.
                if (quoted && line.is(i, '"') && line.is(i + 1, '"')) {
                    argument += '"';
                    // Both quotes are consumed and quoting stays on, so "a""b" in quotes is the
                    // single argument a"b.
                    i += 2;
                    continue;
                }
                backslashes(line, i, argument, quoted);
            } else {
                argument += text[i++];
            }
        }
        // Pushed even when empty, so a bare "" passes an empty argument.
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

CProcess::CProcess() : child_(std::make_unique<os::Process>()) { SetTypeCode(kType); }

// Defined here because the header only declares os::Process, and unique_ptr needs the complete
// type to delete it.
CProcess::~CProcess() = default;

bool CProcess::Run(const char* command, const char* parameters, bool wait) {
    std::string line = command ? command : "";
    if (!StrEmpty(parameters)) {
        if (!line.empty()) line += ' ';
        line += parameters;
    }
    return Run(SplitCommandLine(line), wait);
}

bool CProcess::Run(const std::vector<std::string>& arguments, bool wait,
                   const std::string& directory) {
    int32_t error = 0;
    if (arguments.empty() || arguments[0].empty()) return Fail(uint32_t(EINVAL));
    // A failed start returns before amWaiting_ and exitCode_ are touched.
    if (!child_->Start(arguments, error, directory)) return Fail(uint32_t(error));
    SetError(0);
    amWaiting_ = true;
    if (!wait) return true;
    child_->Wait(-1, exitCode_);
    amWaiting_ = false;
    return true;
}

bool CProcess::Done() {
    if (!amWaiting_) return true;
    // A timeout leaves amWaiting_ set, so the caller can ask again.
    if (!child_->Wait(kDoneWaitMs, exitCode_)) return false;
    amWaiting_ = false;
    return true;
}

bool CProcess::Run(const char* document) {
    if (!StrEmpty(document)) os::OpenDocument(document);
    return true;
}

std::string CProcess::FindExecutableA(const char* fileName) {
    // The length limit also ensures that the extension fits its buffer of sizeString characters.
    if (StrEmpty(fileName) || std::strlen(fileName) >= sizeString) return "";
    std::string name = fileName;
    CutFilePath(name.data());
    char extension[sizeString];
    if (!GetExtension(name.c_str(), extension, sizeString)) return "";
    std::string ext = extension;
    // A name given in quotes leaves its closing quote on the extension: txt" becomes txt.
    if (!ext.empty() && ext.back() == '"') ext.pop_back();
    if (ext.empty()) return "";
    const std::string type = mimeTypeOf(ext);
    const std::string desktop = type.empty() ? "" : defaultApplication(type);
    return desktop.empty() ? "" : programOf(desktop);
}
