// aForEach: one FOREACH loop of the template processor, from its opening line to its END. It
// saves the loop variables "contextNode", "forEach", "last" and "position" when it starts and
// gives them back when it ends, also when a failure ends the run, so that a nested loop hands
// the outer loop its variables back. Each kind walks over its own items:
//
//   kind         argument                        "forEach" of a pass        "position"   "last"
//   COUNT        a number n                      1 to n (text)              1 to n       n
//   FIELD        a delimited record              a block with the field     field number fields
//   FILE         record: directory, mask, words  the entry's full name      1, 2, ...    -1
//   GET          a prompt                        the typed line, or its     1, 2, ...    (kept)
//                                                document when it is markup
//   LINE, LINEB  a file name along "tagsPath"    the line's block           1, 2, ...    -1
//   NODE         a node list                     the node                   1, 2, ...    nodes
//   SQL          a query (over "dsn")            the row's block            1, 2, ...    -1
//   XML          a file name along "tagsPath"    a document of the piece    1, 2, ...    -1
//   (none)       a list, block or text node      a block with the line      line number  lines
//
// Every pass starts from the context node that was current when the loop began. A kind that
// finds no item, and a kind word that is none of these, pass over the body without running it.
// Internal to the template processor: only its loop files include this header.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "base/core/ptr.h"

class CAtom;
class CBlock;
class CStrList;
class CVar;
class CXText;
class ODBCInterface;

class aForEach {
public:
    // Saves the loop variables, remembers the opening line and pushes the loop's
    // "mark".
    aForEach(CXText& xtext, TPtr<CStrList> lines, TPtr<CStrList> out);
    // Gives the loop variables back when End was not reached.
    ~aForEach();
    aForEach(const aForEach&) = delete;
    aForEach& operator=(const aForEach&) = delete;

    // Runs the passes of the kind (upper or lower case) over the argument, which
    // GET shows as written.
    void Run(const std::string& kind, const std::string& written, TPtr<CVar> argument);
    // Clears LAST and NEXT, pops the "mark" (a body that took more off the
    // condition stack than it put on fails) and gives the loop variables back.
    void End();

    // The next row of the query into the block and into the variables that the
    // column-name record names; false when no row is left.
    static bool getNextRow(CXText& xtext, ODBCInterface& db, TPtr<CBlock> row,
                           const std::string& names);

private:
    using Saved = std::vector<std::pair<std::string, TPtr<CAtom>>>;

    void count();
    void field();
    void file();
    void get();
    void line(bool skipEmpty);
    void node();
    void sql();
    void xml();
    void list();

    // The argument's text, trimmed at both ends when asked.
    std::string text(bool trimmed) const;
    // Sets a loop variable for the coming pass.
    void set(const char* name, const std::string& text);
    void set(const char* name, int32_t number);
    void set(const char* name, TPtr<CAtom> value);
    // Runs one pass; false when the passes must end (LAST). The condition stack
    // must show the loop's "mark" afterwards, else the kind fails with its
    // message.
    bool pass(const char* corrupted);
    // Passes over the body without running it.
    void skip();
    // The file named by the argument, looked up along "tagsPath"; the message
    // when it names no folder.
    std::string findAlongTagsPath(const char* notFound);
    Saved save(const std::vector<const char*>& names);
    void restore(Saved& saved);

    CXText& x_;
    TPtr<CStrList> lines_;
    TPtr<CStrList> out_;
    std::string written_;
    TPtr<CVar> argument_;
    int32_t index_;
    Saved saved_;
    bool ended_ = false;
};
