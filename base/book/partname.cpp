#include "base/book/partname.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "base/book/book.h"
#include "base/book/journal.h"
#include "base/core/paths.h"
#include "base/core/strings.h"
#include "platform/os/file.h"
#include "platform/os/fileops.h"
#include "platform/os/plainfile.h"

namespace {

// How the names of the files the server keeps from its peers end, in lower case.
constexpr const char* kKeptEndings[] = {".tov", ".ndx", "-journal", ".kpf", ".bak", ".log"};
// How the names of books, word indexes and preferences end, in lower case: what a new part file
// may not take, nor a journal's form.
constexpr const char* kKeptForms[] = {".tov", ".ndx", ".kpf", ".kpf.bak"};
constexpr char kJournalEnd[] = "-journal";
constexpr char kBackupEnd[] = ".bak";
constexpr const char* kPreferencesEnds[] = {".kpf", ".kpf.bak"};
// The program's preferences, for a book without its own.
constexpr char kProgramPreferences[] = "tolvane";
// The logs the program writes by name, in the current folder.
constexpr const char* kLogs[] = {"tolvane.log", "kivrun.log", "sendbody.log", "recvbody.log",
                                 "rmtfind.log", "http.log",   "table.log"};
// What a part file's fresh name adds to it: "." and a 32-letter id and ".new"
// (aJournal::FreshTarget); no name in the folder is longer than kLongestName.
constexpr size_t kFreshRoom = 1 + 32 + 4;
constexpr size_t kLongestName = 255;

bool endsNoCase(const std::string& name, std::string_view end) {
    return name.size() >= end.size() &&
           EqualNoCase(std::string_view(name).substr(name.size() - end.size()), end);
}

// The folder where a part file lies, as the file system takes it.
struct Folder {
    explicit Folder(const std::string& folder) {
        dir = folder.empty() ? "." : folder;
        if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    }
    std::string at(const std::string& name) const { return InFolder(dir, name); }
    std::string dir;
};

// Which file the path leads to, links followed; false when none.
bool identity(const std::string& path, os::FileInfo& info) {
    int32_t error = 0;
    return os::GetFileInfo(path.c_str(), info, error);
}

bool sameFile(const std::string& one, const std::string& other) {
    if (one == other) return true;
    os::FileInfo a;
    os::FileInfo b;
    return identity(one, a) && identity(other, b) && a.device == b.device && a.inode == b.inode;
}

// The name in the folder is the system's name there: the same name, or the same file.
bool isNamed(const Folder& folder, const std::string& name, const std::string& system) {
    return name == system || sameFile(folder.at(name), folder.at(system));
}

// The file the name leads to (inside the folder) begins as a book file does.
bool isBook(const Folder& folder, const std::string& name) {
    const std::string head = CBook::kInfoTemplate;
    os::PlainFile held;
    os::File file;
    int32_t error = 0;
    std::string read(head.size(), '\0');
    uint32_t done = 0;
    return held.OpenWithin(folder.at(name).c_str(), folder.dir.c_str(), error) &&
           file.Open(held.Name().c_str(), os::OpenMode::Input) &&
           file.ReadAt(0, read.data(), uint32_t(read.size()), done) && done == read.size() &&
           read == head;
}

// The name has a journal's form, in any case: "X-journal", or one set aside, "X-journal.<n>.bak";
// X to stem, and what follows "-journal" to aside.
bool journalForm(const std::string& name, std::string& stem, std::string& aside) {
    size_t end = name.size();
    aside.clear();
    if (endsNoCase(name, kBackupEnd)) {
        const size_t last = name.size() - (sizeof kBackupEnd - 1);
        size_t digits = last;
        while (digits > 0 && std::isdigit(uint8_t(name[digits - 1]))) --digits;
        if (digits == last || digits == 0 || name[digits - 1] != '.') return false;
        aside = "." + name.substr(digits, last - digits) + kBackupEnd;
        end = digits - 1;
    }
    const size_t journalEnd = sizeof kJournalEnd - 1;
    if (end <= journalEnd ||
        !EqualNoCase(std::string_view(name).substr(end - journalEnd, journalEnd), kJournalEnd)) {
        return false;
    }
    stem = name.substr(0, end - journalEnd);
    return true;
}

// The name is a journal of a book X of the folder, or one set aside.
bool isJournal(const Folder& folder, const std::string& name) {
    std::string book;
    std::string aside;
    return journalForm(name, book, aside) && isBook(folder, book) &&
           isNamed(folder, name, book + kJournalEnd + aside);
}

// The name is the program's preferences, or those of a book of the folder named B with an
// extension ("B.kpf"), or their backup.
bool isPreferences(const Folder& folder, const std::string& name) {
    for (const char* end : kPreferencesEnds) {
        if (!endsNoCase(name, end)) continue;
        const std::string program = kProgramPreferences + std::string(end);
        if (EqualNoCase(name, program) && isNamed(folder, name, program)) return true;
        const std::string bare = name.substr(0, name.size() - std::strlen(end));
        os::DirectoryList list;
        int32_t error = 0;
        if (!list.Open(folder.dir.c_str(), error)) return false;
        std::string entry;
        bool directory = false;
        while (list.Next(entry, directory, error)) {
            const size_t dot = entry.rfind('.');
            const std::string entryBare =
                dot == std::string::npos || dot == 0 ? entry : entry.substr(0, dot);
            if (!directory && EqualNoCase(entryBare, bare) && isBook(folder, entry) &&
                isNamed(folder, name, entryBare + end)) {
                return true;
            }
        }
        return false;
    }
    return false;
}

// Only another spelling can be the same log: a link or a second name is replaced by a write, and
// the log keeps its bytes.
bool isLog(const Folder& folder, const std::string& name) {
    for (const char* log : kLogs) {
        if (EqualNoCase(name, log) && isNamed(folder, name, log)) return true;
    }
    return false;
}

// Why the name is, in the folder, a file the system keeps; null when it is none.
const char* keptFile(const Folder& folder, const std::string& name, const std::string& book) {
    std::string target;
    if (aJournal::FreshTarget(name, target)) return "the form of a file being made";
    if (sameFile(folder.at(name), book)) return "the book itself";
    if (isBook(folder, name)) return "a book";
    if (isJournal(folder, name)) return "a journal of a book of the folder";
    if (isPreferences(folder, name)) return "preferences";
    if (isLog(folder, name)) return "a log of the program";
    return nullptr;
}

// A name a book, word index, journal, preferences or log would take, in any case.
bool keptForm(const std::string& name) {
    for (const char* end : kKeptForms) {
        if (endsNoCase(name, end)) return true;
    }
    for (const char* log : kLogs) {
        if (EqualNoCase(name, log)) return true;
    }
    std::string stem;
    std::string aside;
    return journalForm(name, stem, aside);
}

// Why a symbolic link at the name is not followed: it leads out of the folder, or in a loop.
// A link that leads nowhere is left to the open, which finds no file.
const char* linkRefusal(const Folder& folder, const std::string& name) {
    const std::string path = folder.at(name);
    os::FileInfo entry;
    int32_t error = 0;
    if (!os::GetEntryInfo(path.c_str(), entry, error) || !entry.link) return nullptr;
    std::string real;
    std::string root;
    if (!os::RealPath(path.c_str(), real, error)) {
        return error == ENOENT ? nullptr : "a symbolic link that cannot be followed";
    }
    if (!os::RealPath(folder.dir.c_str(), root, error)) return "a folder that cannot be looked at";
    if (root == "/" || real.starts_with(root + "/")) return nullptr;
    return "a symbolic link that leads out of its folder";
}

// The book's journal: beside the book's name, or beside the file it leads to.
bool isOwnJournal(const std::string& path, const std::string& book) {
    if (sameFile(path, book + kJournalEnd)) return true;
    std::string real;
    int32_t error = 0;
    return os::RealPath(book.c_str(), real, error) && sameFile(path, real + kJournalEnd);
}

}  // namespace

bool KeptFileName(const std::string& name) {
    for (const char* ending : kKeptEndings) {
        if (endsNoCase(name, ending)) return true;
    }
    return false;
}

const char* PartFileRefusal(const std::string& folderName, const std::string& name,
                            const std::string& book, PartUse use) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        return "not a bare name of a file in the book's folder";
    }
    const Folder folder(folderName);
    if (use == PartUse::rename) return keptFile(folder, name, book);
    if (const char* why = linkRefusal(folder, name)) return why;
    if (use == PartUse::read) {
        const std::string path = folder.at(name);
        if (sameFile(path, book)) return "the book itself";
        if (isOwnJournal(path, book)) return "the book's journal";
        return nullptr;
    }
    if (name.size() + kFreshRoom > kLongestName) {
        return "too long: the name of the file it is written under would pass 255 bytes";
    }
    if (const char* why = keptFile(folder, name, book)) return why;
    os::FileInfo entry;
    int32_t error = 0;
    if (!os::GetEntryInfo(folder.at(name).c_str(), entry, error) && keptForm(name)) {
        return "a new file's name that a book, index, journal, preferences or log would take";
    }
    return nullptr;
}
