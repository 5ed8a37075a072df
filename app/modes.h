// What the modes of the program share: the book's and the program's folders as the command
// line and the program's own file give them, the search for the preferences file, and the
// messages of a mode, which go to a message box and, with no user to see one, to standard
// error.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>

#include "base/core/prefixb.h"

// The book file and the folders the modes publish to the system object.
struct aBookPaths {
    // The longest book name (".tov" included) that the books, sessions and scripts take.
    static constexpr size_t kLongestBookName = sizeLine - 1;

    // Positional argument 1, else "tolvane"; ".tov" added when the name has no extension.
    std::string bookName;
    // The book's folder (with its trailing "/"), else the current directory.
    std::string bookPath;
    // The folder of the program's file (with its trailing "/"), else the current directory.
    std::string execPath;
    std::string kivsPath;
    std::string cachePath;
    std::string imagesPath;

    static aBookPaths FromCommandLine();
    // False, after the message, when the book name is longer than kLongestBookName.
    bool CheckBookName() const;
    // The book's name without folder and extension.
    std::string BareName() const;
};

// The program's folder: the folder of its file (with its trailing "/"), else the current
// directory.
std::string ProgramFolder();

// The preferences file: the book's bare name with ".kpf" in the first folder that holds it,
// else "tolvane.kpf" in the first that holds that. An empty folder is the current directory;
// empty when no candidate exists.
std::string FindPreferences(const std::string& bareName,
                            std::initializer_list<std::string> folders);

// The mode's message: a modal box with an OK button, centred.
void ShowMessage(const char* caption, const std::string& text);
