// Where the session's handlers find the files a book names: only in a local book's own folder.
// Internal to the session's handlers: not part of window/wendra.h.
#pragma once
#include <string>

#include "base/book/book.h"
#include "base/core/ptr.h"

// The folder of a local book's file, with a trailing "/"; the current directory when the
// book's name has no folder part; empty for any other book.
std::string SessionBookFolder(TPtr<CBook> book);
// The full name of a file the book names: a relative name inside the local book's folder (a
// name that leads out of it, through ".." or a link, is none), an absolute name as it stands.
// Empty for a remote book and for a name that leaves the folder.
std::string SessionBookFile(TPtr<CBook> book, const std::string& name);
// Whether the full name lies inside the folder, links followed.
bool SessionInside(const std::string& folder, const std::string& path);
