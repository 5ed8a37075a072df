// Rows that check what the script gave, or the object's state, before their member runs: what
// each answers when it refuses, called on a stack of cells made by hand. The cell it pushes
// (its type as well as its value) and the error code it leaves in the receiver are the row's
// answer; the member never runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/book/bookinfo.h"
#include "base/book/findlist.h"
#include "base/book/hash.h"
#include "base/book/ref.h"
#include "base/book/refs.h"
#include "base/book/search.h"
#include "base/book/stem.h"
#include "base/config/fileset.h"
#include "base/config/prefs.h"
#include "base/core/errors.h"
#include "base/core/file.h"
#include "base/core/list.h"
#include "base/core/record.h"
#include "base/core/var.h"
#include "base/core/zintra.h"
#include "base/dom/xpathvalue.h"
#include "base/xtext/xmlfile.h"
#include "tests/base/book/bookfiles.h"
#include "tests/language/bindings/rowtest.h"
#include "tests/language/vocabtest.h"
#include "tests/support/scratch.h"

namespace {

using zintratest::aCellStack;
using zintratest::aRowCase;
using zintratest::RunRows;

// What a refusing row leaves in its receiver: the error code of its store.
std::function<void(aCellStack&)> errorLeft(CAtom* receiver, uint32_t error) {
    // Rows that construct an object have no receiver to question, so they get an empty function
    // and are judged by the pushed cell alone.
    if (!receiver) return nullptr;
    // The code is read when the check runs, not when the table is built. The receiver is held as a
    // bare pointer, so the test's own TPtr must outlive the run. An expected 0 is a check too: the
    // row refuses without leaving an error.
    return [receiver, error](aCellStack&) { EXPECT_EQ(receiver->Error(), error); };
}

// The framework makes a new fixture object for each test, so files made by one test are not met by
// another.
class CheckedRows : public zintratest::SystemTest {
protected:
    // Only joins the names and creates nothing, so a path from here can also stand for a file that
    // does not exist.
    std::string Path(const char* name) const { return dir.Path() + "/" + name; }

    tltest::ScratchDir dir;
};

// Rows of the file, book and key-store modules: refusals that leave an error code, and
// arguments the store's members would stop the process at.
TEST_F(CheckedRows, FilesAndBooksRefuseWhatTheirStoreCannotServe) {
    // Never opened in this test; the rows that use it depend on that.
    TPtr<CFile> closed = new CFile(Path("closed.txt").c_str());
    TPtr<CFile> openHere = new CFile(Path("open.txt").c_str());
    // Must really be open, since the rows for OpenInput and Delete are refused on account of that
    // state.
    ASSERT_TRUE(openHere->OpenOutput());
    // The name picks the standard stream instead of a file on disk, which is what makes OpenUpdate
    // and Create refuse, each with its own code.
    TPtr<CFile> standardOut = new CFile("stdout");
    TPtr<CLocalBook> book = booktest::MakeBook(Path("book.tov"));
    // An error left in the book's key index: the next book call is refused and takes it over.
    const auto indexFailed = [&] { book->GetFile()->SetError(errHashSizes); };
    // Neither created nor opened. FindKey reports that with errNotOpen, while UpdateKey is refused
    // for its nil reference first and leaves 0.
    TPtr<CHash> closedHash = new CHash(0, Path("k.hsh").c_str());
    TPtr<CRefs> closedIndex = new CRefs(512, Path("none.idx").c_str());
    // Unlike the index above, this one is given sizes, created and opened, each step asserted,
    // because its row needs an index that is already open.
    TPtr<CRefs> openIndex = new CRefs(512, Path("x.idx").c_str());
    ASSERT_TRUE(openIndex->SetSizes(2, 4, 16, 10));
    ASSERT_TRUE(openIndex->Create());
    ASSERT_TRUE(openIndex->Open());
    TPtr<CBookInfo> header = new CBookInfo(512);
    const auto none = [](aCellStack&) {};

    // Each case gives a description, the module, the exported row, the receiver, a function that
    // pushes the operands, the cell expected on top, and a check of the error code. Cases share
    // receivers, so order shows something: GetFileData expects 0 on the same closed file for which
    // the rows before it expect errNotOpen, so an old code must not linger. ReadChar answers -1
    // and not 0, which keeps the end of a line apart from a real character.
    const aRowCase cases[] = {
        {"a closed file is not closed", "CFILE", "Close", closed.Ptr(), none, "bool 0",
         errorLeft(closed.Ptr(), errNotOpen)},
        {"a character from a closed file is the end of a line", "CFILE", "ReadChar,?", closed.Ptr(),
         [](aCellStack& s) { s.Int(1); }, "int -1", errorLeft(closed.Ptr(), errNotOpen)},
        {"a line from a closed file is empty", "CFILE", "ReadString", closed.Ptr(), none, "text ''",
         errorLeft(closed.Ptr(), errNotOpen)},
        {"a closed file has no size", "CFILE", "Size", closed.Ptr(), none, "int 0",
         errorLeft(closed.Ptr(), errNotOpen)},
        {"no record is filled before the file is asked", "CFILE", "GetFileData,CRecord",
         closed.Ptr(), [](aCellStack& s) { s.Object(nullptr); }, "none",
         errorLeft(closed.Ptr(), 0)},
        {"a file open here is not opened again", "CFILE", "OpenInput", openHere.Ptr(), none,
         "bool 0", errorLeft(openHere.Ptr(), errFileOpen)},
        {"a file open here is not deleted", "CFILE", "Delete", openHere.Ptr(), none, "bool 0",
         errorLeft(openHere.Ptr(), errFileDelete)},
        {"a standard stream is not updated", "CFILE", "OpenUpdate", standardOut.Ptr(), none,
         "bool 0", errorLeft(standardOut.Ptr(), errFileNotForOutput)},
        {"a standard stream is not made", "CFILE", "Create", standardOut.Ptr(), none, "bool 0",
         errorLeft(standardOut.Ptr(), errFileCreate)},
        {"a copy of no file", "CFILE", "CFile,CFile", nullptr,
         [](aCellStack& s) { s.Object(nullptr); }, "nil", errorLeft(nullptr, 0)},
        {"a book's lock", "CBOOK", "Lock,CRef,#", book.Ptr(),
         [&](aCellStack& s) {
             // Done while the operands are pushed, so that the index has its error afresh for this
             // case and does not depend on what an earlier row did with it.
             indexFailed();
             // The cell takes a reference to the new object and nothing else here owns it. The
             // trailing 0 fills the row's "#".
             s.Object(new CRef(0)).Int(0);
         },
         "bool 0", errorLeft(book.Ptr(), errHashSizes)},
        {"a book's part", "CBOOK", "ReadPart,CRef,#,$", book.Ptr(),
         [&](aCellStack& s) {
             // The error is set on the book's file but looked for on the book, which shows that
             // the row carries it across.
             indexFailed();
             // Operands go on in the order of the export, "CRef,#,$", so the last parameter ends
             // up on top of the stack.
             s.Object(new CRef(4096)).Int(1).Text("");
         },
         "nil", errorLeft(book.Ptr(), errHashSizes)},
        {"a book's key, its kind a text", "CBOOK", "MakeBookKey,$,$,CRef,?", book.Ptr(),
         [&](aCellStack& s) {
             indexFailed();
             // The "?" parameter is filled by an integer cell, 0 standing for false.
             s.Text("N").Text("x").Object(new CRef(1)).Int(0);
         },
         "bool 0", errorLeft(book.Ptr(), errHashSizes)},
        {"a local book's close", "CLOCALBOOK", "Close", book.Ptr(),
         [&](aCellStack&) { indexFailed(); }, "bool 0", errorLeft(book.Ptr(), errHashSizes)},
        {"hits into a list that holds no hits", "CBOOK", "FindBookKey,$,$,CList,?", book.Ptr(),
         [](aCellStack& s) { s.Text("N").Text("<Book>").Object(new CList).Int(0); }, "bool 0",
         errorLeft(book.Ptr(), 0)},
        {"a search into a list that holds no hits", "CBOOK", "Search,$,$,?,CList", book.Ptr(),
         [](aCellStack& s) { s.Text("").Text("x").Int(1).Object(new CList); }, "bool 0",
         errorLeft(book.Ptr(), 0)},
        {"a descriptor into no record", "CLOCALBOOK", "GetDesc,#,CRecord", book.Ptr(),
         [](aCellStack& s) { s.Int(1).Object(nullptr); }, "bool 0", errorLeft(book.Ptr(), 0)},
        {"a header field without a name", "CBOOK", "PutInfoField,$,$", book.Ptr(),
         [](aCellStack& s) { s.Text("").Text("x"); }, "bool 0", errorLeft(book.Ptr(), 0)},
        {"a key looked up in a hash that is not open", "CHASH", "FindKey,$,CRef", closedHash.Ptr(),
         [](aCellStack& s) { s.Text("a").Object(new CRef); }, "bool 0",
         errorLeft(closedHash.Ptr(), errNotOpen)},
        {"a key updated without a reference", "CHASH", "UpdateKey,$,CRef", closedHash.Ptr(),
         [](aCellStack& s) { s.Text("a").Object(nullptr); }, "bool 0",
         errorLeft(closedHash.Ptr(), 0)},
        {"a chain's reference inserted in an index that is not open", "CREFS", "InsertRef,#,CRef",
         closedIndex.Ptr(), [](aCellStack& s) { s.Int(0).Object(new CRef(5)); }, "int 0",
         errorLeft(closedIndex.Ptr(), errNotOpen)},
        {"an index open here is not opened again", "CREFS", "Open", openIndex.Ptr(), none, "bool 0",
         errorLeft(openIndex.Ptr(), errFileOpen)},
        {"a header written to no file", "CBOOKINFO", "WriteFile,CAtom,?", header.Ptr(),
         [](aCellStack& s) { s.Object(new CAtom).Int(1); }, "bool 0", errorLeft(header.Ptr(), 0)},
    };
    RunRows(cases);
    // Success here shows that the file was still open: the refused OpenInput and Delete did not
    // disturb it.
    EXPECT_TRUE(openHere->Close());
    // Likewise the refused second Open left the first one in force.
    EXPECT_TRUE(openIndex->Close());
    // Calls the member directly, not through the row. The row's Close was refused, so the book is
    // still there to be closed.
    EXPECT_TRUE(book->Close());
}

// Rows of the value and container modules: an empty value of the result's own type, nil for
// an object that cannot be made, or a value fitted to what the member takes.
TEST_F(CheckedRows, ValuesAndContainersAnswerTheirEmptyValue) {
    // Each item is asked for kinds it does not hold. XPath itself would convert 3.0 to true and
    // true to 1, but the rows expect false and 0.0, so a row answers an empty value and does not
    // convert.
    TPtr<CXPathItem> number = new CXPathItem(3.0);
    TPtr<CXPathItem> boolean = new CXPathItem(true);
    // Holds a hit and then, at the tail, a plain CItem. The row asks for place 1, counted from 0,
    // and must answer nil because what stands there is no CFindItem.
    TPtr<CFindList> odd = new CFindList;
    odd->FindInsert(new CBook("x"), new CRef(3), "three", 0);
    odd->Insert(new CItem, atTail);
    TPtr<CFindList> hits = new CFindList;
    TPtr<CFindItem> hit = new CFindItem(nullptr, new CRef(1), "one", 0);
    // Once the hit is linked, offering it again through the row has to be refused; the assertion
    // makes sure that it is linked.
    ASSERT_TRUE(hits->FindInsert(hit));
    TPtr<CFileItem> entry = new CFileItem;
    // Kept from before the rows run, to show afterwards that the refused text of 20 characters
    // changed nothing in the entry.
    const std::string seconds = entry->GetModifySecs();
    TPtr<CStem> stem = new CStem;
    TPtr<CVars> vars = new CVars;
    TPtr<CZintra> runtime = new CZintra;
    // Stays empty throughout: every row that would fill it is refused.
    TPtr<CList> list = new CList;
    TPtr<CList> other = new CList;
    TPtr<CItem> linked = new CItem;
    // The item now belongs to this list, and that is the reason the first list must refuse it.
    ASSERT_TRUE(other->Insert(linked, atTail));
    // A second item, so that the count of 2 at the end would reveal either a lost item or a
    // removal that should have been refused.
    ASSERT_TRUE(other->Insert(new CItem, atTail));
    // Cut at the semicolon into two fields, "a" and "b", which the refused rows must leave as they
    // are.
    TPtr<CRecord> record = new CRecord("a;b", ";");
    // No operand at all, for rows without parameters; the next function pushes one nil operand,
    // which is a different call.
    const auto none = [](aCellStack&) {};
    const auto nothing = [](aCellStack& s) { s.Object(nullptr); };

    // The type of the answer counts as much as its value. A refused Number is "real 0.000000", not
    // "int 0"; a refused String is "text ''", which the stack tells apart from "text null";
    // SetModifySecs pushes nothing, "none", where a refused constructor pushes "nil". A copy of no
    // record is the exception among the constructors here, as it answers an object.
    const aRowCase cases[] = {
        {"a number's boolean", "CXPATHITEM", "Boolean", number.Ptr(), none, "bool 0",
         errorLeft(number.Ptr(), 0)},
        {"a boolean's number, a real", "CXPATHITEM", "Number", boolean.Ptr(), none, "real 0.000000",
         errorLeft(boolean.Ptr(), 0)},
        {"a number's text", "CXPATHITEM", "String", number.Ptr(), none, "text ''",
         errorLeft(number.Ptr(), 0)},
        {"a number's node set", "CXPATHITEM", "NodeSet", number.Ptr(), none, "nil",
         errorLeft(number.Ptr(), 0)},
        {"a copy of no item", "CXPATHITEM", "CXPathItem,CXPathItem", nullptr, nothing, "nil",
         errorLeft(nullptr, 0)},
        {"the hit of a list holding something else", "CFINDLIST", "FindItem,#", odd.Ptr(),
         [](aCellStack& s) { s.Int(1); }, "nil", errorLeft(odd.Ptr(), 0)},
        {"a hit already in a list", "CFINDLIST", "FindInsert,CFindItem", hits.Ptr(),
         [&](aCellStack& s) { s.Object(hit.Ptr()); }, "bool 0", errorLeft(hits.Ptr(), 0)},
        {"a hit without a reference", "CFINDITEM", "CFindItem,CBook,CRef,$,#", nullptr,
         [](aCellStack& s) { s.Object(nullptr).Object(nullptr).Text("x").Int(0); }, "nil",
         errorLeft(nullptr, 0)},
        {"an entry's seconds longer than it holds", "CFILEITEM", "SetModifySecs,$", entry.Ptr(),
         [](aCellStack& s) { s.Text("12345678901234567890"); }, "none", errorLeft(entry.Ptr(), 0)},
        {"an entry with seconds longer than it holds", "CFILEITEM", "CFileItem,$,$,$,$,#,#",
         nullptr,
         [](aCellStack& s) {
             // The fourth text is the one at fault, with the same 20 characters as in the case
             // before. A setter can leave its entry alone, but a constructor has nothing to fall
             // back on and answers nil.
             s.Text("/a/").Text("n").Text("").Text("12345678901234567890").Int(1).Int(1);
         },
         "nil", errorLeft(nullptr, 0)},
        {"a recall list without a name", "CRECALL", "CRecall,$", nullptr,
         [](aCellStack& s) { s.Text(""); }, "nil", errorLeft(nullptr, 0)},
        {"a search word that is empty", "CSEARCHITEM", "CSearchItem,$", nullptr,
         [](aCellStack& s) { s.Text(""); }, "nil", errorLeft(nullptr, 0)},
        {"lines stemmed from no list", "CSTEM", "Stem,CStrList,#", stem.Ptr(),
         [](aCellStack& s) { s.Object(nullptr).Int(0); }, "bool 0", errorLeft(stem.Ptr(), 0)},
        {"no variable to keep", "CVARS", "Variable,CVar", vars.Ptr(), nothing, "nil",
         errorLeft(vars.Ptr(), 0)},
        {"a listing of no module", "CZINTRA", "Decompile,$,$,$", runtime.Ptr(),
         [](aCellStack& s) { s.Text("").Text("").Text(""); }, "bool 0",
         errorLeft(runtime.Ptr(), 0)},
        {"an item of another list", "CLIST", "Insert,CItem,#", list.Ptr(),
         [&](aCellStack& s) { s.Object(linked.Ptr()).Int(atTail); }, "bool 0",
         errorLeft(list.Ptr(), 0)},
        {"a removal from no place", "CLIST", "Remove,#,?", other.Ptr(),
         [](aCellStack& s) { s.Int(99).Int(0); }, "nil", errorLeft(other.Ptr(), 0)},
        {"a list read from no file", "CLIST", "ReadFile,CAtom,?", list.Ptr(),
         [](aCellStack& s) { s.Object(new CAtom).Int(1); }, "bool 0", errorLeft(list.Ptr(), 0)},
        {"a record read from a file not open", "CRECORD", "ReadFile,CAtom,?", record.Ptr(),
         [&](aCellStack& s) { s.Object(new CFile(Path("closed").c_str())).Int(1); }, "bool 0",
         errorLeft(record.Ptr(), 0)},
        {"a list written to a hash file not open", "CLIST", "WriteFile,CAtom,?", list.Ptr(),
         [&](aCellStack& s) { s.Object(new CHash(34, "closed")).Int(1); }, "bool 0",
         errorLeft(list.Ptr(), 0)},
        {"field 0 is no field", "CRECORD", "GetField,#", record.Ptr(),
         [](aCellStack& s) { s.Int(0); }, "text ''", errorLeft(record.Ptr(), 0)},
        {"a copy of no record is an empty record", "CRECORD", "CRecord,CRecord", nullptr, nothing,
         "object", errorLeft(nullptr, 0)},
        {"a record cut by no sizes", "CRECORD", "NewRecord,$,CRecord", record.Ptr(),
         [](aCellStack& s) { s.Text("abc").Object(nullptr); }, "int -1",
         errorLeft(record.Ptr(), 0)},
        {"a chunk of an invented token", "CCHUNK", "CChunk,#,#,#", nullptr,
         [](aCellStack& s) { s.Int(7).Int(123456789).Int(4); }, "nil", errorLeft(nullptr, 0)},
    };
    RunRows(cases);
    // The pushed cell says nothing about the entry, since the row answers none; only this
    // comparison shows that the text was not stored, not even cut short.
    EXPECT_EQ(entry->GetModifySecs(), seconds);
    // Neither the other list's item nor anything from the refused read got in.
    EXPECT_EQ(list->Number(), 0);
    // The item offered elsewhere is still linked here, and the removal at place 99 took nothing.
    EXPECT_EQ(other->Number(), 2);
    // The refused ReadFile and NewRecord did not empty the record before giving up.
    EXPECT_EQ(record->Number(), 2);
}

// Rows of the runtime's own modules: calls refused under the preferences' lock, runtime calls
// given numbers where the runtime wants addresses, and members that throw to a native caller.
TEST_F(CheckedRows, RuntimeRowsRefuseOrCatch) {
    TPtr<CPreferences> prefs = new CPreferences;
    TPtr<CZintra> runtime = new CZintra;
    // The value "one" is compared again at the end, to show that the refused Pop did not replace
    // it.
    TPtr<CVar> var = new CVar("a", "one");
    // The file handed to the reader is never opened. The row reports that with the reader's own
    // code, errReaderNotOpen, not with the file's errNotOpen.
    TPtr<CXMLFile> reader = new CXMLFile(new CFile(Path("none.xml").c_str()));
    // Shared by three getters that take the same two texts, so the cases differ only in the empty
    // value each type has: 0, an empty text, and an empty record that is still an object.
    const auto unaddressed = [](aCellStack& s) { s.Text("").Text(""); };

    // CTIME names a class, so its global needs an object and the number 1234 must be refused
    // before it is used as an address. SetGlb has no result, so its refusal shows only as "none"
    // and an error code of 0.
    const aRowCase cases[] = {
        {"a number of a setting addressed by nothing", "CPREFERENCES", "GetIntPref,$,$",
         prefs.Ptr(), unaddressed, "int 0", errorLeft(prefs.Ptr(), 0)},
        {"a text of a setting addressed by nothing", "CPREFERENCES", "GetStringPref,$,$",
         prefs.Ptr(), unaddressed, "text ''", errorLeft(prefs.Ptr(), 0)},
        {"a record of a setting addressed by nothing is empty", "CPREFERENCES", "GetRecPref,$,$",
         prefs.Ptr(), unaddressed, "object", errorLeft(prefs.Ptr(), 0)},
        {"a preferences file without a name", "CPREFERENCES", "Load,$", prefs.Ptr(),
         [](aCellStack& s) { s.Text(""); }, "bool 0", errorLeft(prefs.Ptr(), 0)},
        {"an object global given as a number", "CZINTRA", "SetGlobal,$,$,#", runtime.Ptr(),
         [](aCellStack& s) { s.Text("g").Text("CTIME").Int(1234); }, "bool 0",
         errorLeft(runtime.Ptr(), 0)},
        {"a global of a type word that is no scalar", "CZINTRA", "SetGlb,$,#,#", runtime.Ptr(),
         [](aCellStack& s) { s.Text("g").Int(9999).Int(1); }, "none", errorLeft(runtime.Ptr(), 0)},
        {"a variable never pushed is not popped", "CVAR", "Pop", var.Ptr(), [](aCellStack&) {},
         "bool 0", errorLeft(var.Ptr(), 0)},
        {"an element from a reader whose file is not open", "CXMLFILE", "getXML,CBlock",
         reader.Ptr(), [](aCellStack& s) { s.Object(nullptr); }, "bool 0",
         errorLeft(reader.Ptr(), errReaderNotOpen)},
    };
    RunRows(cases);
    // The row's "bool 0" alone would not show whether Pop had already changed the variable.
    EXPECT_EQ(var->ToString(), "one");
}

}  // namespace
