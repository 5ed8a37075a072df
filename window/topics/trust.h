// Which books' scripts may run here. A local book's always may; a remote book's only when its
// host is listed in the preference "/preferences/remote/trusted" (host names or addresses
// separated by ";", "," or blanks, compared without regard to case). The list is empty by
// default: code that arrives from another machine does not run unless the user said so. The
// topics, the book-session views and the main program ask here before they run a book's script.
#pragma once
#include <string>

class CBook;

// The preference's path and id.
constexpr const char* kTrustedHostsPath = "remote";
constexpr const char* kTrustedHostsID = "trusted";

// Whether the host is in the list; an empty host never is.
bool TrustedHost(const std::string& host);
// True for a local book (or none); for a remote book whether its host is trusted.
bool TrustedBook(CBook* book);
