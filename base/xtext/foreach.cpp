// The kinds of FOREACH.
#include "base/xtext/foreach.h"

#include <cstring>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/console.h"
#include "base/core/file.h"
#include "base/core/filelist.h"
#include "base/core/odbc.h"
#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "base/core/strlist.h"
#include "base/core/var.h"
#include "base/dom/document.h"
#include "base/dom/nodelist.h"
#include "base/xtext/ppvar.h"
#include "base/xtext/txtfile.h"
#include "base/xtext/xmlfile.h"
#include "base/xtext/xtext.h"

namespace {

// Goes ahead of each value in a row's text, the first one included: the values a and b give 0xFF a
// 0xFF b.
constexpr char kFieldDelimiter = char(0xFF);
// What a failure message shows in place of a query or source that holds a secret value.
constexpr const char* kHidden = "(hidden)";
// Size of the fixed text buffers, end zero included. They start zero-filled and strncpy is given
// one byte less, so a copy that is cut at 1023 bytes still ends in a zero.
constexpr int16_t kNameSize = 1024;

std::string upperCased(std::string text) {
    CapStr(text.data());
    return text;
}

TPtr<CBlock> newBlock(const std::string& text) { return TPtr<CBlock>(new CBlock(text.c_str(), 0)); }

// The block changes pointer type by way of its raw pointer, while the first TPtr still holds it
// until the end of the statement.
TPtr<CAtom> textBlock(const std::string& text) { return TPtr<CAtom>(newBlock(text).Ptr()); }

// A new document of the markup, white space kept; null when it does not parse.
TPtr<CDocument> parsed(TPtr<CBlock> markup) {
    TPtr<CDocument> document(new CDocument);
    // Has to come before LoadEx, because blanks are kept or dropped while the markup is being
    // parsed.
    document->PreserveWhiteSpace(true);
    return document->LoadEx(markup) ? document : TPtr<CDocument>();
}

}  // namespace

// Notes where the list stands now as the start of the body, so the caller must have it there
// already. The loop variables of an enclosing loop are saved before anything overwrites them, and
// the mark pushed last is what pass and End look for on the condition stack.
aForEach::aForEach(CXText& xtext, TPtr<CStrList> lines, TPtr<CStrList> out)
    : x_(xtext), lines_(lines), out_(out), index_(lines->Where()) {
    saved_ = save({"contextNode", "forEach", "last", "position"});
    x_.conditions.Push("mark");
}

// Covers a loop that is left without a completed End, as when a failure is thrown in the body: the
// outer loop still gets its variables back. The mark is not popped here, only in End.
aForEach::~aForEach() {
    if (!ended_) restore(saved_);
}

// The pairs come back in the order of the names given. pass depends on that, taking contextNode
// from the first place.
aForEach::Saved aForEach::save(const std::vector<const char*>& names) {
    Saved saved;
    for (const char* name : names) {
        // A script may have dropped one: the loop makes it again.
        TPtr<CVar> var = x_.vars->Variable(name);
        // A variable that was missing is created with an empty value, so there is something to
        // save and restore will set it to that.
        if (!var) var = x_.vars->Variable(TPtr<CVar>(new CPPVar(name, "")));
        saved.emplace_back(name, var->Value());
    }
    return saved;
}

// Writes by name and not through a kept CVar, so it also reaches a variable that the body has
// dropped and made anew.
void aForEach::restore(Saved& saved) {
    for (auto& [name, value] : saved) x_.vars->Variable(name.c_str(), value);
}

void aForEach::End() {
    x_.lastFlag = x_.nextFlag = false;
    // Anything but the mark on top means the body left a condition open. The check stands before
    // the pop and before ended_ is set, so on failure the destructor still restores the variables.
    if (!x_.conditions.IsMark()) CXText::fail("Stack corrupted in forEach command");
    x_.conditions.Pop();
    // Set before the restore, so that the destructor does not write the saved values a second
    // time.
    ended_ = true;
    restore(saved_);
}

// Picks the kind by its upper-cased word, so Count and COUNT are the same. No word at all means a
// plain list. An unknown word raises nothing: the body is passed over and output goes on after it.
// The written text serves as GET's prompt, while the other kinds work from the argument.
void aForEach::Run(const std::string& kind, const std::string& written, TPtr<CVar> argument) {
    written_ = written;
    argument_ = argument;
    const std::string word = upperCased(kind);
    if (word == "COUNT") return count();
    if (word == "FIELD") return field();
    if (word == "FILE") return file();
    if (word == "GET") return get();
    // With the U flag set, LINE leaves out empty lines just as LINEB does.
    if (word == "LINE") return line(CArgs::FArg('U'));
    if (word == "LINEB") return line(true);
    if (word == "NODE") return node();
    if (word == "SQL") return sql();
    if (word == "XML") return xml();
    // Reserved, and never given a meaning: a loop that cannot run says so.
    if (word == "ODB") CXText::fail("forEach-ODB is not supported");
    if (word.empty()) return list();
    skip();
}

// Trimming takes blanks and tabs off both ends. FIELD asks for the text untrimmed, so that such
// characters at either end still reach its record.
std::string aForEach::text(bool trim) const {
    const std::string text = CXText::toString(argument_);
    return trim ? TrimmedOf(text, " \t") : text;
}

void aForEach::set(const char* name, const std::string& text) {
    x_.vars->Variable(name, text.c_str());
}

void aForEach::set(const char* name, int32_t number) { x_.vars->Variable(name, number); }

void aForEach::set(const char* name, TPtr<CAtom> value) { x_.vars->Variable(name, value); }

// Runs the body once. contextNode is first put back to its value from before the loop, since the
// previous pass may have changed it. False tells the caller to stop. The caller sets last,
// position and forEach beforehand.
bool aForEach::pass(const char* corrupted) {
    set("contextNode", saved_[0].second);
    const bool more = x_.doLoop(index_, lines_, out_);
    if (!x_.conditions.IsMark()) CXText::fail("%s", corrupted);
    return more;
}

// Passes over the body without running it. It goes back to the body's start first, so it does not
// matter where the list stands; get calls it even after passes have run.
void aForEach::skip() {
    lines_->GotoItem(index_);
    x_.extractForLoop(lines_);
}

// The message must hold exactly one %s, for the name. tagsPath is read again from its variable on
// each call, so a change made by the script counts. An empty buffer after the search means not
// found.
std::string aForEach::findAlongTagsPath(const char* notFound) {
    const std::string name = text(true);
    x_.tagsPath = x_.toString("tagsPath");
    char found[kNameSize] = {};
    FindFileInPath(name.c_str(), x_.tagsPath.c_str(), found, sizeof found);
    if (!found[0]) CXText::fail(notFound, name.c_str());
    return found;
}

// ---- the kinds ----

void aForEach::count() {
    const int32_t n = StrToLong(text(true).c_str());
    // COUNT 3 makes passes with forEach 1, 2 and 3; 0 or a negative number makes none.
    if (n < 1) return skip();
    for (int32_t i = 1; i <= n; ++i) {
        set("last", n);
        set("position", i);
        set("forEach", i);
        if (!pass("Stack corrupted in forEach count command")) break;
    }
}

void aForEach::field() {
    const std::string fields = text(false);
    if (fields.empty()) return skip();
    TPtr<CRecord> record(new CRecord(fields.c_str()));
    const int16_t n = record->Number();
    if (n < 1) return skip();
    // The loop runs on its own i and n. The variables are written afresh before each pass, so a
    // body that changes position or last does not upset the count.
    for (int16_t i = 1; i <= n; ++i) {
        set("last", n);
        set("position", i);
        set("forEach", textBlock(record->GetField(i)));
        if (!pass("Stack corrupted in forEach field command")) break;
    }
}

void aForEach::file() {
    // These four belong to FILE alone and so are not among the variables the constructor saves.
    // They are put back on both ways out, with or without a pass.
    Saved fileVars = save({"fileInfo", "fileDrive", "filePath", "fileName"});
    // The argument is a record of three fields: directory, name mask and option words. An empty
    // directory stands for the current one.
    TPtr<CRecord> record(new CRecord(text(true).c_str()));
    std::string directory = record->GetField(1);
    if (directory.empty()) directory = ".";
    directory = InFolder(directory, "", FolderEnd::slashOrBackslash);
    const std::string mask = record->GetField(2);
    const std::string words = upperCased(record->GetField(3));
    // The words are looked for anywhere in the field, in any order. DIR is tested before ANY and
    // wins if both are there; with neither, the listing takes files. TREE is tested apart from
    // these, so "tree dir" sets both.
    const FileType kind = words.find("DIR") != std::string::npos   ? ftDir
                          : words.find("ANY") != std::string::npos ? ftBoth
                                                                   : ftFile;
    TPtr<CFileList> listing(new CFileList);
    listing->GetFileNames(directory.c_str(), words.find("TREE") != std::string::npos, kind);
    if (!listing->SetMask(mask.c_str()))
        CXText::fail("Bad name mask <%s> for forEach file", mask.c_str());
    std::string name = listing->GetFirstName();
    if (name.empty()) {
        restore(fileVars);
        return skip();
    }
    for (int32_t position = 1; !name.empty(); ++position, name = listing->GetNextName()) {
        set("last", -1);
        set("position", position);
        set("forEach", name);
        TPtr<CRecord> info(new CRecord);
        listing->GetFileInfo(info);
        set("fileInfo", info->GetDelimStr());
        char folder[kNameSize] = {};
        char bare[kNameSize] = {};
        // ParseName splits the name in place, so it gets a copy: the folder goes to one buffer and
        // bare is left with the file name.
        std::strncpy(bare, name.c_str(), sizeof bare - 1);
        ParseName(folder, bare, nullptr, sizeof folder, 0);
        // A name without a drive keeps its whole folder: here that is every name.
        const std::string path = folder;
        const size_t colon = path.find(':');
        set("fileDrive", (colon == std::string::npos ? "" : path.substr(0, colon)) + ":");
        set("filePath", colon == std::string::npos ? path : path.substr(colon + 1));
        set("fileName", std::string(bare));
        if (!pass("Stack corrupted in forEach file command")) break;
    }
    restore(fileVars);
}

void aForEach::get() {
    CConsole::CreateInstance();
    CConsole* console = CConsole::GetInstance();
    if (!console) return skip();
    const std::string columns = x_.toString("columns");
    for (int32_t k = 1;; ++k) {
        std::string prompt = written_;
        // The prompt is worked out again in every round, so it can show variables the body has
        // just set. Several produced lines are joined with line breaks; with no result, the text
        // is shown as written.
        if (TPtr<CStrList> produced = x_.resolveString(written_.c_str(), false)) {
            prompt.clear();
            for (int32_t i = 1; i <= produced->Number(); ++i) {
                if (i > 1) prompt += '\n';
                prompt += produced->StrItem(i);
            }
        }
        // What was typed before the prompt is dropped; what is typed once it shows is kept.
        console->FlushInput();
        console->WriteSubStr((prompt + " ").c_str());
        char typed[kNameSize] = {};
        // The end of the console's input ends the loop as an empty line does.
        if (!console->ReadString(typed, sizeof typed)) typed[0] = '\0';
        std::string line = typed;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        // An empty line ends the loop, in the first round as in later ones.
        if (line.empty()) return skip();
        x_.toVars(columns.c_str(), line.c_str());
        set("position", k);
        // A line that begins with "<" must parse as a document, or the loop fails. Any other line
        // is passed on as text.
        if (line[0] == '<') {
            TPtr<CDocument> document = parsed(newBlock(line));
            if (!document) CXText::fail("Could not parse forEach get document %s", line.c_str());
            set("forEach", TPtr<CAtom>(document.Ptr()));
        } else {
            set("forEach", line);
        }
        if (!pass("Stack corrupted in forEach get command")) return;
    }
}

void aForEach::line(bool skipEmpty) {
    const std::string columns = x_.toString("columns");
    const std::string name = findAlongTagsPath("Could not find file <%s> for forEach line commad");
    TPtr<CFile> input(new CFile(name.c_str()));
    if (input->Error() != 0 || !input->OpenInput())
        CXText::fail("Could not open file <%s> for forEach line", name.c_str());
    // Counts passes, not lines read: with empty lines left out, the lines a, empty, b get the
    // positions 1 and 2.
    int32_t used = 0;
    {
        // The inner block ends the reader's life before the file is closed below.
        TPtr<CTXTFile> reader(new CTXTFile(input));
        for (;;) {
            set("last", -1);
            TPtr<CBlock> line = reader->GetLine();
            // Null is the end of the file. An empty line is a block without text and does not end
            // the loop.
            if (!line) break;
            if (CArgs::FArg('Z')) line->Save("nextline.dbg");
            const std::string text = line->ToString();
            if (skipEmpty && text.empty()) continue;
            set("forEach", TPtr<CAtom>(line.Ptr()));
            if (!columns.empty()) x_.toVars(columns.c_str(), text.c_str());
            set("position", ++used);
            if (!pass("Stack corrupted in forEach line command")) break;
        }
    }
    input->Close();
    if (used == 0) skip();
}

void aForEach::node() {
    TPtr<CAtom> value = argument_->Value();
    // Unlike the plain list kind, which skips what it cannot use, a missing or different value is
    // an error here.
    if (!value || !value->Isa(iNodeList)) CXText::fail("forEach-node argument is not a nodelist");
    TPtr<CNodeList> nodes(static_cast<CNodeList*>(value.Ptr()));
    // Taken once, before the first pass. Items are numbered from 0 and position from 1, so the
    // last item of three has i 2 and position 3.
    const uint32_t length = nodes->Length();
    if (length == 0) return skip();
    for (uint32_t i = 0; i < length; ++i) {
        set("last", int32_t(length));
        set("position", int32_t(i + 1));
        set("forEach", TPtr<CAtom>(nodes->Item(i).Ptr()));
        if (!pass("Stack corrupted in forEach node command")) break;
    }
}

void aForEach::sql() {
    const std::string query = text(true);
    const std::string source = x_.toString("dsn");
    const std::string user = x_.toString("userName");
    const std::string password = x_.toString("password");
    // Must come before the first failure message below, since holdsSecret decides there whether
    // the source or query may be shown.
    x_.remember(password);
    ODBCInterface db;
    if (!db.Connect(source.c_str(), user.c_str(), password.c_str()))
        CXText::fail("forEach-SQL could not connect to DB with %s",
                     x_.holdsSecret(source) ? kHidden : source.c_str());
    const int32_t columns = db.Execute(query.c_str());
    if (columns < 1)
        CXText::fail("forEach-SQL query failed with <%s>",
                     x_.holdsSecret(query) ? kHidden : query.c_str());
    // Names that an earlier loop took from its own result are not this query's names.
    std::string given = x_.toString("SQLColumns");
    // Say one loop stored its names both in SQLColumns and in sqlColumns_. The next loop finds the
    // two equal, clears given and takes names from its own query. If the script has set SQLColumns
    // to something else, they differ and the script's names stay.
    if (!x_.sqlColumns_.empty() && given == x_.sqlColumns_) given.clear();
    char names[kNameSize] = {};
    std::strncpy(names, given.c_str(), sizeof names - 1);
    db.BindColumns(columns, names, sizeof names, ODBCInterface::kWholeText);
    if (given.empty()) {
        x_.sqlColumns_ = names;
        set("SQLColumns", std::string(names));
    }
    int32_t rows = 0;
    for (;;) {
        set("last", -1);
        // A new block for every row, so a body that keeps forEach from one pass does not see it
        // overwritten by the next.
        TPtr<CBlock> row(new CBlock);
        if (!getNextRow(x_, db, row, names)) break;
        set("forEach", TPtr<CAtom>(row.Ptr()));
        set("position", ++rows);
        if (!pass("Stack corrupted in forEach SQL command")) break;
    }
    if (rows == 0) skip();
    db.Disconnect();
}

// Fetches one row, sets a variable for each column and fills row with the delimited values. False
// means there was no further row, and then row and the variables are untouched.
bool aForEach::getNextRow(CXText& xtext, ODBCInterface& db, TPtr<CBlock> row,
                          const std::string& names) {
    TPtr<CList> columns = db.Fetch();
    if (!columns) return false;
    TPtr<CRecord> record(new CRecord(names.c_str()));
    std::string text;
    for (int32_t i = 1; i <= columns->Number(); ++i) {
        const std::string value = tlCast<CODBCBindCol>(columns->Item(i))->Text();
        text += kFieldDelimiter;
        text += value;
        // Columns past maxNrFields get no name and so fail below; the test also comes before the
        // number is narrowed to 16 bits.
        const std::string name =
            i <= maxNrFields ? TrimmedOf(record->GetField(int16_t(i)), " \t") : "";
        // The message leaves out the first character of names: ",id,name" is shown as "id,name".
        // The test for empty keeps the pointer from stepping past the end.
        if (name.empty())
            CXText::fail("name expected at %d in %s.", i, names.empty() ? "" : names.c_str() + 1);
        xtext.vars->Variable(name.c_str(), value.c_str());
    }
    row->Copy(text.c_str());
    return true;
}

void aForEach::xml() {
    const std::string name = findAlongTagsPath("Could not find forEach XML file <%s>");
    const int32_t type = TPtr<CTXTType>(new CTXTType)->Type(name.c_str(), "");
    TPtr<CFile> input(new CFile(name.c_str()));
    // A missing file and one that will not open give the same message. The type was found by name
    // beforehand, so a file of another type is turned away before any reader is made.
    if (type == ttNoFile || input->Error() != 0 || !input->OpenInput())
        CXText::fail("Could not open forEach XML file <%s>", name.c_str());
    if (type != ttXML) {
        input->Close();
        CXText::fail("forEach XML content in file %s is not XML", name.c_str());
    }
    int32_t used = 0;
    {
        TPtr<CXMLFile> reader(new CXMLFile(input));
        for (;;) {
            set("last", -1);
            TPtr<CBlock> piece(new CBlock);
            // A file that cannot be cut into pieces fails the loop: its end is not the file's.
            try {
                if (!reader->getXML(piece)) break;
            } catch (const char* message) {
                input->Close();
                // Here used is the number of passes already begun, so trouble in cutting the third
                // piece is reported as after element 2.
                CXText::fail("XML File Read Error: %s after element %d in file %s", message, used,
                             name.c_str());
            }
            // Empty pieces are neither parsed nor counted, so positions stay without gaps.
            if (piece->ToString().empty()) continue;
            // Saved before the parse, so the piece is there to look at even when it does not
            // parse.
            if (CArgs::FArg('Z')) piece->Save("foreach.dbg");
            TPtr<CDocument> document = parsed(piece);
            if (!document) {
                input->Close();
                CXText::fail("Could not parse forEach XML element %d in file %s", used,
                             name.c_str());
            }
            set("forEach", TPtr<CAtom>(document.Ptr()));
            set("position", ++used);
            if (!pass("Stack corrupted in forEach-XML command")) break;
        }
    }
    input->Close();
    if (used == 0) skip();
}

void aForEach::list() {
    const std::string columns = x_.toString("columns");
    TPtr<CAtom> value = argument_->Value();
    if (value && value->Isa(iNodeList)) {
        TPtr<CNodeList> nodes(static_cast<CNodeList*>(value.Ptr()));
        // Of a node list only the first node counts, and it is then judged like a single value. An
        // empty list gives null and ends in skip.
        value = nodes->Length() > 0 ? TPtr<CAtom>(nodes->Item(0).Ptr()) : TPtr<CAtom>();
    }
    TPtr<CStrList> lines;
    // The text of an attribute or text node is split into lines, as a block is. Other nodes, such
    // as elements, match no case and leave lines null, so the body is skipped.
    if (value && (value->Isa(iAttr) || value->Isa(iText))) {
        lines = new CStrList;
        const std::string text = static_cast<CNode*>(value.Ptr())->NodeValue().value_or("");
        lines->BlockTo(textBlock(text));
    } else if (value && value->Isa(iBlock)) {
        lines = new CStrList;
        lines->BlockTo(value);
    } else if (value && value->Isa(iStrList)) {
        // The script's own list is used, not a copy. Number is asked again in each round, so lines
        // the body adds to or takes from it change how far the loop runs.
        lines = TPtr<CStrList>(static_cast<CStrList*>(value.Ptr()));
    }
    if (!lines || lines->Number() == 0) return skip();
    // By number, not by the list's cursor: the body may use the same list.
    for (int32_t i = 1; i <= lines->Number(); ++i) {
        const std::string line = lines->StrItem(i);
        set("last", lines->Number());
        set("position", i);
        set("forEach", textBlock(line));
        x_.toVars(columns.c_str(), line.c_str());
        if (!pass("Stack corrupted in forEach command")) break;
    }
}
