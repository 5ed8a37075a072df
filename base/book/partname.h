// The names of part files. A node's part kept in a file of its own is named by a bare name in its
// book's folder, and one rule says which names a part file may take, for every caller: the local
// book's reads and writes, its journal when it gives a run's fresh files their names, topics
// whose Source names a body file, and the book server.
//
// A part file never takes the name of a file the system keeps beside its books, which a part
// written over it would destroy: the book itself, whatever its name, any book (".tov") or word
// index (".ndx", itself a book) of the folder, a journal ("-journal") or one set aside
// ("-journal.<n>.bak"), preferences (".kpf") and any backup (".bak": "x.kpf.bak", a file sent
// over another), a log (".log": "tolvane.log", "kivrun.log", the debug dumps). Nor a name of
// the form the store gives a file while it is made ("<file>.<32 letters or digits>.new"), which
// the next opening of a book may remove or a journal rename. Endings are matched in any case.
#pragma once
#include <string>

// The bare name ends as a file the system keeps beside its books ends, in any case.
bool KeptFileName(const std::string& name);
// Why the name may not name a part file of the book whose file has the bare name book; null
// when it may.
const char* PartFileRefusal(const std::string& name, const std::string& book);
