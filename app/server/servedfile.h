// The files a remote peer may name. File transfers (SF, RF) reach only files inside the server's
// file folder: a name is taken relative to it, and one that is absolute, has a drive prefix
// ("C:"), holds a ".." step, or leads out of the folder through a symbolic link is refused.
// Files that guard the books are refused by their extension wherever they lie: preferences
// (.kpf), book files (.tov) and word indexes (.ndx, which hold the words of topics a reader may
// not read) would bypass the node rights. Both "/" and "\" separate a name's steps.
//
// SF does not send sources (.kiv) or compiled modules (.kob) either. RF writes nothing the
// server or its users run, nor what the server derives itself: no sources, modules, forms
// (.xul, whose inline scripts run when a user opens them), listings (.lst) or backups (.bak),
// and nothing under the language and cache folders ("kivs" and "cache" in the file folder).
//
// A part kept in a file of a book's folder (RP, WP, CR) is named by a bare name that the book
// confines to its folder; there the guarding files are refused in the same way, while sources,
// modules and forms stay reachable, since a topic's body may be one: HoldsCode tells the server
// to write such a part only for a peer it trusts with code.
#pragma once
#include <string>

// The name of a book part's file may be served: not a file that guards the books.
bool ServedPartName(const std::string& name);
// The name is that of a source, a compiled module or a form.
bool HoldsCode(const std::string& name);

// The full name of the existing regular file that the peer's name reaches inside the folder;
// false when the name is refused or the file is not there.
bool ServedInput(const std::string& folder, const std::string& name, std::string& path);
// The full name under which the peer's name is written inside the folder: its folder must exist
// there, and a file of that name, when there is one, must be a regular file inside the folder
// (a symbolic link is followed to its file only within it); false when refused.
bool ServedOutput(const std::string& folder, const std::string& name, std::string& path);
