#include "base/book/partname.h"

#include "base/book/journal.h"
#include "base/core/strings.h"

namespace {

// How the names of the files kept beside books end, in lower case.
constexpr const char* kKeptEndings[] = {".tov", ".ndx", "-journal", ".kpf", ".bak", ".log"};

}  // namespace

bool KeptFileName(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = AsciiLower(c);
    for (const char* ending : kKeptEndings) {
        if (lower.ends_with(ending)) return true;
    }
    return false;
}

const char* PartFileRefusal(const std::string& name, const std::string& book) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos) {
        return "not a bare name of a file in the book's folder";
    }
    if (name == book) return "the book itself";
    if (KeptFileName(name)) return "a book, journal, index, preferences, backup or log";
    std::string target;
    if (aJournal::FreshTarget(name, target)) return "the form of a file being made";
    return nullptr;
}
