// The names of part files. A node's part kept in a file of its own is named by a bare name in its
// book's folder, and one rule says which names a part file may take, for every caller: the local
// book's reads and writes, its journal when a landed run's fresh files take their names, topics
// whose Source names a body file, and the book server.
//
// The danger is a part written over a file the system keeps beside its books, which would be
// lost; those files are judged by what stands in the folder, not by how names end:
//   - a book: a file that begins as a book file does (its header's field names), whatever its
//     name: the book itself, another book of the folder, a word index;
//   - a journal of a book X of the folder, "X-journal", or one set aside, "X-journal.<n>.bak";
//   - preferences, "tolvane.kpf" or "B.kpf" where a book of the folder is named B with an
//     extension, and their backups (".kpf.bak");
//   - the program's logs: tolvane.log, kivrun.log and the dumps sendbody.log, recvbody.log,
//     rmtfind.log, http.log and table.log;
//   - the form of a file being made, "<file>.<32 letters or digits>.new", which the next opening
//     of a book may remove or a journal rename.
// A name is one of these where it is exactly its name, or another spelling of it that reaches
// the same file (a folder that folds case): names are case-sensitive, as the system's own are, so
// "TRAVEL-JOURNAL" is no journal here, and "TRAVEL-journal" is one only where a book "TRAVEL"
// stands beside it.
//
// Reading refuses only the book itself and its journal: any other plain file a book names was
// read by earlier releases and still is. Writing refuses every kept file above; and a name where
// no file stands yet, in any case, when it ends as a book, word index, journal, journal set aside
// or preferences do (".tov", ".ndx", "-journal", "-journal.<n>.bak", ".kpf", ".kpf.bak") or is a
// log's: a book made or opened later, or a folder that folds case, would take it. A file already
// stored under such a name ("A.TOV" holding text, "CHANGES.LOG") is written as before. A write
// also refuses a name too long for the fresh file it is written under (255 bytes in all).
//
// A symbolic link at the name is followed (to a link, and so on) only where it ends inside the
// folder (or a folder below it); one leading out of it is refused for reading and writing. A
// write never goes through a link: the fresh file takes the name, so a link's name becomes a
// plain file and a hard link's other names keep the old bytes. (A book that peers reach reads
// no link at all: CLocalBook::PlainPartFilesOnly.)
#pragma once
#include <cstdint>
#include <string>

// What a part file name is asked for: to be read, to be written, or to be taken by a landed
// run's fresh file (recovery), which refuses only the kept files.
enum class PartUse : int32_t { read, write, rename };

// The bare name ends as a file the program keeps ends, in any case (".tov", ".ndx", "-journal",
// ".kpf", ".bak", ".log"): the book server keeps every such file from its peers.
bool KeptFileName(const std::string& name);
// Why the bare name may not name a part file in the folder ("" for the current one) for the
// use, for the book of that file name; null when it may.
const char* PartFileRefusal(const std::string& folder, const std::string& name,
                            const std::string& book, PartUse use);
