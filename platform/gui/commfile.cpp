/*
 * Works out what a file dialog shows and what becomes of a typed name, without any window. The
 * constructor turns the caller's record into filters, a start folder and a first name, then reads
 * the folder; typed names and filter changes replace the folder or the patterns and read it again.
 * The folder is held as an absolute path without "." or "..", so a relative name can be joined to
 * it as plain text. A chosen path finally goes through ReturnFileName into the caller's buffer.
 */
#include <fnmatch.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/gui/commdlgdata.h"
#include "platform/os/syscalls.h"

namespace gui::detail {

namespace {

// Control characters count as blanks too. The cast keeps UTF-8 bytes from 128 up from comparing as
// negative numbers where char is signed.
bool fileDialogBlank(char c) { return uint8_t(c) <= 32; }

std::string_view fileDialogTrim(std::string_view text) {
    while (!text.empty() && fileDialogBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && fileDialogBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Blank pieces are dropped: " *.txt ; ;*.kiv" gives "*.txt" and "*.kiv". An empty result means
// every file to MatchesFileFilter.
std::vector<std::string> fileDialogPatterns(std::string_view list) {
    std::vector<std::string> patterns;
    while (!list.empty()) {
        const size_t end = std::min(list.find(';'), list.size());
        const std::string_view one = fileDialogTrim(list.substr(0, end));
        if (!one.empty()) patterns.emplace_back(one);
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return patterns;
}

// Doubles the buffer for as long as getcwd reports ERANGE. Another error, or a path that does not
// fit even a buffer beyond 1 MiB, falls back to the root, so the result is never empty.
std::string fileDialogWorkingFolder() {
    std::string buffer(256, '\0');
    while (!os::sys.getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// Takes "." and ".." out of an absolute path, without asking the file system.
std::string fileDialogNormal(std::string_view path) {
    // The parts are views into the caller's text, which must outlive the call. "/a/./b/../c"
    // leaves "a" and "c", hence "/a/c"; a ".." at the root is dropped.
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const size_t end = std::min(path.find('/'), path.size());
        const std::string_view part = path.substr(0, end);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

bool fileDialogIsFolder(const std::string& path) {
    struct stat info {};
    return os::sys.stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool fileDialogExists(const std::string& path) {
    struct stat info {};
    return os::sys.stat(path.c_str(), &info) == 0;
}

std::string fileDialogParent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole text is the name.
std::string fileDialogBase(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool fileDialogWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string::npos;
}

}  // namespace

// Steps over each text and its ending zero. "Text\0*.txt;*.kiv\0All\0\0" gives "Text" with two
// patterns and "All" with none, which lets every name through.
std::vector<FileFilter> ParseFileFilters(const char* filter) {
    std::vector<FileFilter> filters;
    if (!filter) return filters;
    while (*filter) {
        FileFilter one;
        one.description = filter;
        filter += one.description.size() + 1;
        // A description whose patterns are missing ends the list.
        const bool last = *filter == '\0';
        if (!last) {
            const std::string patterns = filter;
            filter += patterns.size() + 1;
            one.patterns = fileDialogPatterns(patterns);
        }
        filters.push_back(std::move(one));
        // The pointer stands on the list's ending zero here; another round would have nothing of
        // the list left to read.
        if (last) break;
    }
    return filters;
}

bool MatchesFileFilter(std::string_view name, const std::vector<std::string>& patterns) {
    if (patterns.empty()) return true;
    const std::string text(name);
    for (const std::string& pattern : patterns) {
        // fnmatch would ask for a real dot in "*.*" and so refuse a name such as "README".
        if (pattern == "*.*" || pattern == "*") return true;
        if (fnmatch(pattern.c_str(), text.c_str(), FNM_CASEFOLD) == 0) return true;
    }
    return false;
}

FileChooser::FileChooser(const OPENFILENAME& dialog, bool save)
    : filters_(ParseFileFilters(dialog.lpstrFilter)),
      defaultExtension_(dialog.lpstrDefExt ? dialog.lpstrDefExt : ""),
      flags_(dialog.Flags),
      save_(save) {
    // The record counts filters from 1 and filter_ from 0; a number outside the list leaves the
    // first filter in use.
    if (dialog.nFilterIndex >= 1 && dialog.nFilterIndex <= filters_.size()) {
        filter_ = dialog.nFilterIndex - 1;
    }
    if (dialog.lpstrFile) firstName_ = dialog.lpstrFile;
    const std::string here = fileDialogWorkingFolder();
    std::string start;
    if (dialog.lpstrInitialDir && *dialog.lpstrInitialDir) {
        start = dialog.lpstrInitialDir;
    } else if (firstName_.find('/') != std::string::npos) {
        // With the working folder "/home/u", the first name "docs/a.txt" starts the dialog in
        // "/home/u/docs" and leaves "a.txt" for the name field.
        const std::string full = firstName_[0] == '/' ? firstName_ : here + "/" + firstName_;
        start = fileDialogParent(fileDialogNormal(full));
        firstName_ = fileDialogBase(firstName_);
    } else {
        start = here;
    }
    folder_ = fileDialogNormal(start[0] == '/' ? start : here + "/" + start);
    list();
}

void FileChooser::UseFilter(size_t index) {
    if (index >= filters_.size()) return;
    filter_ = index;
    // list() prefers typed patterns, so they must go before the newly taken filter can show.
    typedPatterns_.clear();
    list();
}

std::string FileChooser::resolve(std::string_view typed) const {
    const std::string path(typed);
    return fileDialogNormal(!path.empty() && path[0] == '/' ? path : folder_ + "/" + path);
}

// Switches folder first and lets list() try it. On failure the earlier folder and entries come
// back, while the message stays for the caller to show.
bool FileChooser::Open(std::string_view folder) {
    const std::string before = folder_;
    const std::vector<FileEntry> shown = entries_;
    folder_ = resolve(folder);
    list();
    if (message_.empty()) return true;
    folder_ = before;
    entries_ = shown;
    return false;
}

void FileChooser::list() {
    message_.clear();
    entries_.clear();
    DIR* dir = os::sys.opendir(folder_.c_str());
    if (!dir) {
        message_ = "The folder " + folder_ + " cannot be read: " + std::strerror(errno);
        return;
    }
    // Without filters the typed patterns are used even when empty, which also keeps
    // filters_[filter_] from being read out of an empty list.
    const bool typed = !typedPatterns_.empty() || filters_.empty();
    const std::vector<std::string>& patterns = typed ? typedPatterns_ : filters_[filter_].patterns;
    std::vector<FileEntry> files;
    if (folder_ != "/") entries_.push_back({"..", true});
    const std::string within = folder_ == "/" ? "/" : folder_ + "/";
    while (const dirent* entry = os::sys.readdir(dir)) {
        const std::string name = entry->d_name;
        // Skips the folder's own "." and ".." as well as hidden names; the ".." entry shown was
        // added above.
        if (name[0] == '.') continue;
        if (fileDialogIsFolder(within + name)) {
            entries_.push_back({name, true});
        } else if (MatchesFileFilter(name, patterns)) {
            files.push_back({name, false});
        }
    }
    os::sys.closedir(dir);
    const auto byName = [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; };
    // Sorting starts after "..", since a name beginning with a byte below the dot, such as "+new",
    // would otherwise move ahead of it.
    std::sort(entries_.begin() + (folder_ != "/" ? 1 : 0), entries_.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    entries_.insert(entries_.end(), files.begin(), files.end());
}

// Checks for a pattern first, then a folder, then a file name. False does not by itself mean
// refusal: entering a folder or setting a pattern also returns false, with an empty message when
// it worked.
bool FileChooser::Enter(std::string_view typed) {
    message_.clear();
    if (typed.empty()) return false;
    const std::string path = resolve(typed);
    const size_t slash = typed.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? typed : typed.substr(slash + 1);
    if (fileDialogWildcard(last)) {
        if (slash != std::string_view::npos && !Open(typed.substr(0, slash + 1))) return false;
        typedPatterns_ = fileDialogPatterns(last);
        list();
        return false;
    }
    if (fileDialogIsFolder(path)) {
        Open(path);
        return false;
    }
    std::string file = path;
    const bool plain = fileDialogBase(file).find('.') == std::string::npos;
    // With the default extension "txt", opening "notes" takes an existing file "notes" as it is
    // and otherwise tries "notes.txt"; saving adds the extension without looking. The checks below
    // then apply to the completed name.
    if (plain && !defaultExtension_.empty() && (save_ || !fileDialogExists(file))) {
        file += "." + defaultExtension_;
    }
    if ((flags_ & OFN_PATHMUSTEXIST) && !fileDialogIsFolder(fileDialogParent(file))) {
        message_ = std::string(typed) + "\nThe path does not exist. Check the path and try again.";
        return false;
    }
    if ((flags_ & OFN_FILEMUSTEXIST) && !fileDialogExists(file)) {
        message_ = std::string(typed) + "\nThe file cannot be found. Check the name and try again.";
        return false;
    }
    chosen_ = file;
    return true;
}

bool ReturnFileName(OPENFILENAME& dialog, const std::string& path) {
    // Counts the ending zero, so a path of 299 bytes needs 300.
    const size_t needed = path.size() + 1;
    if (needed > dialog.nMaxFile) {
        // The size takes two bytes, so a smaller buffer is left untouched. For 300 (0x012C) they
        // are 0x2C, then 0x01.
        if (dialog.nMaxFile >= 2) {
            const uint16_t size = uint16_t(std::min<size_t>(needed, 0xFFFF));
            dialog.lpstrFile[0] = char(size & 0xFF);
            dialog.lpstrFile[1] = char(size >> 8);
        }
        SetCommDlgError(FNERR_BUFFERTOOSMALL);
        return false;
    }
    std::memcpy(dialog.lpstrFile, path.c_str(), needed);
    return true;
}

}  // namespace gui::detail
