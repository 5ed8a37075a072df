// The files a remote peer may name. File transfers (SF, RF) reach only files inside the server's
// file folder: a name is taken relative to it, and one that is absolute, has a drive prefix
// ("C:"), holds a ".." step, or leads out of the folder through a symbolic link is refused.
// Files that hold what the server runs or what guards the books are refused by their extension
// wherever they lie: preferences (.kpf) and book files (.tov) would bypass the node rights,
// sources (.kiv) and compiled modules (.kob) would change what the server runs. Both "/" and
// "\" separate a name's steps.
//
// A part kept in a file of a book's folder (RP, WP, CR) is named by a bare name that the book
// confines to its folder; there preferences and book files are refused in the same way, while
// sources and modules stay reachable, since a topic's body may be one.
#pragma once
#include <string>

// The name of a book part's file may be served: not a preferences or book file.
bool ServedPartName(const std::string& name);

// The full name of the existing regular file that the peer's name reaches inside the folder;
// false when the name is refused or the file is not there.
bool ServedInput(const std::string& folder, const std::string& name, std::string& path);
// The full name under which the peer's name is written inside the folder: its folder must exist
// there, and a file of that name, when there is one, must be a regular file inside the folder
// (a symbolic link is followed to its file only within it); false when refused.
bool ServedOutput(const std::string& folder, const std::string& name, std::string& path);
