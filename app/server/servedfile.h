// The files a remote peer may name: one rule for every name a peer gives, the files of the
// transfers (SF, RF) and the part files of RP, WP and CR.
//
// No name reaches a file the program keeps for itself, judged on the file's whole name (not its
// last extension), in any case, once links are followed: a book's journal (its name with
// "-journal" added, whatever book it belongs to), a backup (".bak", whatever comes before it:
// "demo.kpf.bak"), a log (".log": "tolvane.log" and "kivrun.log", where the scripts' and
// filters' lines go, and the debug dumps such as "rmtfind.log"), preferences (.kpf), books
// (.tov) and word indexes (.ndx, which hold the words of topics a reader may not read). A journal
// written back rewrites its book; the preferences and their backup hold every user's keys. A name
// holding a control byte, or ending in ".", is refused too. Both "/" and "\" separate a name's
// steps.
//
// File transfers reach only files inside the server's file folder: a name is taken relative to
// it, and one that is absolute, has a drive prefix ("C:"), holds a ".." step, or leads out of the
// folder through a symbolic link is refused. SF does not send sources (.kiv) or compiled modules
// (.kob) either. RF writes nothing the server or its users run, nor what the server derives
// itself: no sources, modules, forms (.xul, whose inline scripts run when a user opens them) or
// listings (.lst), and nothing under the language and cache folders ("kivs" and "cache" in the
// file folder). Nor a name of the form of a file being made ("notes.txt.<id>.new"), nor one
// whose backup, the whole name with ".bak" added, would be a file the program sets aside (a kept
// file's name and a number: "demo.tov-journal.1"): an upload's backup is only ever that of a
// file a peer may write.
//
// A part kept in a file (RP, WP, CR) is named by a bare name in its book's folder that is none of
// the kept files above, nor one the book store keeps a part file from (base/book/partname.h: the
// book's own name whatever it is, any book whatever its name, the form of a file being made), and
// only a plain file there is a part: never a symbolic link, wherever it leads; the server's book
// opens only a plain file of one name (CLocalBook::PlainPartFilesOnly), where a local user's
// book reads through links inside its folder. Sources, modules and forms stay reachable, since a
// topic's body may be one: HoldsCode tells the server to write such a part only for a peer it
// trusts with code.
//
// A name is judged before its file is opened: the opener opens the file without following a
// link and checks that it is still the file judged (os::PlainFile), with one name.
#pragma once
#include <string>

#include "platform/os/fileops.h"

// The part file name may be read (or written) beside the book file (its name, in the current
// folder when it has none): empty (the part lies in the book file), or a name of no kept file
// as above, whose entry, when there is one, is a plain file.
bool ServedPartName(const std::string& bookFile, const std::string& name);
// The name is that of a source, a compiled module or a form.
bool HoldsCode(const std::string& name);

// The full name of the existing regular file that the peer's name reaches inside the folder,
// with no link in it, and what it was found to be (its device and inode); false when the name
// is refused or the file is not there.
bool ServedInput(const std::string& folder, const std::string& name, std::string& path,
                 os::FileInfo& checked);
// The full name under which the peer's name is written inside the folder: its folder must exist
// there, and a file of that name, when there is one, must be a regular file inside the folder
// (a symbolic link is followed to its file only within it); false when refused.
bool ServedOutput(const std::string& folder, const std::string& name, std::string& path);
