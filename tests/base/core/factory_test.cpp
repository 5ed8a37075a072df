// The object factory and the stored form of lists: what is written reads back as equal objects
// of the same classes, the bytes are those of the format, and damaged files fail cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/factory.h"
#include "base/core/file.h"
#include "base/core/hshlist.h"
#include "base/core/inilist.h"
#include "base/book/manifest.h"
#include "base/core/record.h"
#include "base/core/strlist.h"
#include "base/core/tree.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::WriteText;

// describe and describeItems call each other for nested lists, so one of the two has to be
// declared ahead.
std::string describe(CAtom* object);

// The walk follows the raw links instead of moving the cursor, since ReadingAppendsAfterTheCursor
// asks Where() right after describing the list. Every item ends with a comma: a list holding one
// empty list gives "31([31([]),])".
std::string describeItems(const CList& list) {
    std::string out = "[";
    for (CItem* p = list.HeadRaw(); p; p = p->NextRaw()) out += describe(p) + ",";
    return out + "]";
}

// A text of the object's class and everything its stored form keeps, items included, so that
// two structures compare by value.
std::string describe(CAtom* object) {
    // The class code goes first, so objects with equal contents but different classes compare
    // unequal. The narrower kinds are asked before iList: a CTree is a CList as well, and taken as
    // a plain list it would lose its text and state here. An object that matches no branch gives
    // just its code and empty parentheses.
    std::string out = std::to_string(object->Ima()) + "(";
    if (object->Isa(iTree)) {
        auto* tree = static_cast<CTree*>(object);
        out += tree->GetText() + "/" + std::to_string(tree->GetState()) + describeItems(*tree);
    } else if (object->Isa(iStrList)) {
        auto* list = static_cast<CStrList*>(object);
        for (CItem* p = list->HeadRaw(); p; p = p->NextRaw())
            out += static_cast<CStrItem*>(p)->GetString() + "\n";
    } else if (object->Isa(iList)) {
        out += describeItems(*static_cast<CList*>(object));
    } else if (object->Isa(iRecord)) {
        auto* record = static_cast<CRecord*>(object);
        out += record->GetTemplate() + "/" + record->GetDelimStrD();
    } else if (object->Isa(iBlock)) {
        auto* block = static_cast<CBlock*>(object);
        // The bytes are copied by size while the block is locked, so zero bytes inside the data
        // take part in the comparison.
        const char* bytes = block->Lock();
        out += std::string(bytes, block->GetSize());
        block->Unlock();
    }
    return out + ")";
}

// Appends byte by byte, so a zero is kept as data where a plain string literal would end at it.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += char(v);
    return out;
}

// Low byte first: le32(0x7FFFFFFF) gives FF FF FF 7F. The casts to int are needed because a braced
// list of int refuses the narrowing from uint32_t.
std::string le32(uint32_t v) {
    return bytes({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)});
}

// Two bytes, low byte first: code(54) gives 36 00 and the negative code -1 gives FF FF.
std::string code(int16_t c) { return bytes({c & 0xFF, (uint16_t(c) >> 8) & 0xFF}); }

// A stored block item: its code, size and bytes.
std::string storedBlock(const std::string& data) {
    // storedBlock("abc") takes 2 + 4 + 3 = 9 bytes.
    return code(iBlock) + le32(uint32_t(data.size())) + data;
}

TPtr<CBlock> block(const std::string& data) {
    return new CBlock(data.data(), uint32_t(data.size()));
}

// names may be null, which is how the record without a template is made.
TPtr<CRecord> record(const char* text, const char* names) {
    TPtr<CRecord> r = new CRecord(text);
    r->SetTemplate(names);
    return r;
}

// Adding at the tail keeps the order of the arguments, on which the byte comparisons depend.
template <class List>
TPtr<List> textList(std::initializer_list<const char*> texts) {
    TPtr<List> list = new List;
    for (const char* t : texts) list->StrInsert(t, atTail);
    return list;
}

// Item() counts from 1, so the first argument becomes Item(1).
TPtr<CList> listOf(std::initializer_list<TPtr<CItem>> items) {
    TPtr<CList> list = new CList;
    for (const TPtr<CItem>& item : items) list->Insert(item, atTail);
    return list;
}

// The factory lives as long as one test, because reading a list makes its objects from the stored
// codes. The scratch folder is new for each test too, so tests may use the same file names.
class StoredLists : public ::testing::Test {
protected:
    void SetUp() override { CFactory::CreateInstance(); }
    void TearDown() override { CFactory::DeleteInstance(); }

    std::string path(const std::string& name) const { return dir_ / name; }

    // EXPECT is used because the ASSERT macros cannot stand in a function that returns a value; a
    // failed open is reported and the test goes on.
    TPtr<CFile> open(const std::string& name, bool output) {
        TPtr<CFile> file = new CFile(path(name).c_str());
        EXPECT_TRUE(output ? file->OpenOutput() : file->OpenInput());
        return file;
    }

    // With counted set, the number of items goes in front of them. The file is closed before
    // returning, so that ReadText finds it finished; a failure's code stays on the list for the
    // caller.
    bool write(CList& list, const std::string& name, bool counted) {
        TPtr<CFile> file = open(name, true);
        const bool written = list.WriteFile(file, counted);
        file->Close();
        return written;
    }

    // Reads the list from the file; the file's error code after the read goes to fileError.
    bool read(CList& list, const std::string& name, bool counted, uint32_t& fileError) {
        TPtr<CFile> file = open(name, false);
        const bool ok = list.ReadFile(file, counted);
        // Taken before Close, since a later successful call on the file could clear the code.
        fileError = file->Error();
        file->Close();
        return ok;
    }

    tltest::ScratchDir dir_;
};

// ---- the factory ----

TEST(Factory, IsCreatedOnceAndDeleted) {
    // An earlier test may have left an instance, so the test starts by deleting it; deleting must
    // also be harmless when there is none.
    CFactory::DeleteInstance();
    EXPECT_EQ(CFactory::GetInstance(), nullptr);
    EXPECT_TRUE(CFactory::CreateInstance());
    CFactory* made = CFactory::GetInstance();
    ASSERT_NE(made, nullptr);
    // A second creation is refused and leaves the first object in place, so pointers already
    // handed out stay good.
    EXPECT_FALSE(CFactory::CreateInstance());
    EXPECT_EQ(CFactory::GetInstance(), made);
    EXPECT_EQ(made->Ima(), iAtom);
    CFactory::DeleteInstance();
    EXPECT_EQ(CFactory::GetInstance(), nullptr);
}

// Code and class are separate columns because two codes can lead to one class: 6 and 54 both make
// a block.
TEST(Factory, MakesAnEmptyObjectForEveryCodeOfItsTable) {
    CFactory::CreateInstance();
    const struct {
        int16_t code;
        int16_t made;
    } table[] = {{3, iManifest}, {6, iBlock},    {54, iBlock}, {27, iHshList},
                 {28, iIniList}, {31, iList},    {33, iMap},   {38, iRecord},
                 {42, iRifList}, {49, iStrList}, {52, iTree}};
    for (const auto& row : table) {
        TPtr<CAtom> object = CFactory::GetInstance()->MakeAtom(row.code);
        ASSERT_TRUE(object) << row.code;
        EXPECT_EQ(object->Ima(), row.made) << row.code;
        if (object->Isa(iList)) {
            EXPECT_TRUE(static_cast<CList*>(object.Ptr())->IsEmpty()) << row.code;
        }
    }
    // The class code does not show how an object was set up, so the defaults are checked apart: 32
    // for the sizes of both hashed lists, the text "notext" for a tree, no bytes for a block.
    EXPECT_EQ(tlCast<CHshList>(CFactory::GetInstance()->MakeAtom(27))->Size(), 32);
    EXPECT_EQ(tlCast<CHshList>(CFactory::GetInstance()->MakeAtom(33))->Size(), 32);
    EXPECT_EQ(tlCast<CTree>(CFactory::GetInstance()->MakeAtom(52))->GetText(), "notext");
    EXPECT_TRUE(tlCast<CBlock>(CFactory::GetInstance()->MakeAtom(54))->Empty());
    // Gaps between the known codes, a number beyond them and a negative one give a null pointer,
    // not an object of some default class.
    for (int16_t unknown : {0, 1, 2, 4, 22, 29, 48, 53, 1000, -1})
        EXPECT_FALSE(CFactory::GetInstance()->MakeAtom(unknown)) << unknown;
    CFactory::DeleteInstance();
}

// ---- the format ----

TEST_F(StoredLists, ByteLayouts) {
    // With a count an empty list is four zero bytes; without one it leaves an empty file.
    TPtr<CList> empty = new CList;
    ASSERT_TRUE(write(*empty, "counted", true));
    EXPECT_EQ(ReadText(path("counted")), le32(0));
    ASSERT_TRUE(write(*empty, "uncounted", false));
    EXPECT_EQ(ReadText(path("uncounted")), "");

    TPtr<CList> holdsEmpty = listOf({new CList});
    ASSERT_TRUE(write(*holdsEmpty, "nested", true));
    // Count 1, then the code 31 (1F 00) of the inner list, then that list's own count 0: 4 + 2 + 4
    // = 10 bytes, the same figure BookSize gives.
    EXPECT_EQ(ReadText(path("nested")), bytes({1, 0, 0, 0, 0x1F, 0, 0, 0, 0, 0}));
    EXPECT_EQ(holdsEmpty->BookSize(), 10);

    TPtr<CList> mixed = listOf({listOf({block("abc")}), textList<CStrList>({"a", ""})});
    ASSERT_TRUE(write(*mixed, "mixed", true));
    // The string list stores a count and then its lines, each closed by CR LF, with no code per
    // line. Its empty second line is therefore just the final "\r\n".
    const std::string expected = le32(2) + code(iList) + le32(1) + storedBlock("abc") +
                                 code(iStrList) + le32(2) + "a\r\n\r\n";
    EXPECT_EQ(ReadText(path("mixed")), expected);
    // The nested list and its block: 4 + (2 + 4 + (2 + 7)).
    EXPECT_EQ(tlCast<CList>(mixed->GetHeadItem())->BookSize(), 13);

    // Blocks of an older form carry the code 54.
    WriteText(path("old"), le32(1) + code(iBlockAlias) + le32(2) + "hi");
    TPtr<CList> old = new CList;
    uint32_t fileError = 0;
    ASSERT_TRUE(read(*old, "old", true, fileError));
    // The text starts with Ima(), so this also shows that an object read under code 54 is an
    // ordinary block afterwards.
    EXPECT_EQ(describe(old), describe(listOf({block("hi")})));
}

TEST_F(StoredLists, CountedListOfEveryKindReadsBackEqual) {
    TPtr<CTree> tree = new CTree("root", CTree::kVisible | CTree::kOpen);
    // The state sets bits in all four bytes, so a state cut to 16 bits on its way through the file
    // would be noticed.
    TPtr<CTree> a = tree->insertLine("a \xC3\xA9", 0x12345678);
    a->insertLine("deep", 0);
    tree->insertLine("", CTree::kVisible);
    TPtr<CIniList> ini = textList<CIniList>({"; settings", "[section]", "name = value"});
    TPtr<CManifest> manifest = textList<CManifest>({"[Manifest]", "Name=first"});
    // Zero bytes, a line end and 0xFF are bytes that text handling would cut or change; a block
    // has to carry them untouched.
    const std::string binary = bytes({0, '\r', '\n', 0xFF, 0x1A, 0});
    TPtr<CList> list = listOf({
        listOf({block("inner"), record("|x|y|", "|a|b"), new CList}),
        textList<CStrList>(
            {"one", "", "  spaced  ", "\xE2\x82\xAC", std::string(1023, 'L').c_str()}),
        record("|red|green|", "|colour|other"),
        record("/no/template", nullptr),
        block(binary),
        tree,
        ini,
        manifest,
    });
    ASSERT_TRUE(write(*list, "all", true));

    TPtr<CList> back = new CList;
    uint32_t fileError = 0;
    ASSERT_TRUE(read(*back, "all", true, fileError));
    EXPECT_EQ(fileError, 0u);
    EXPECT_EQ(describe(back), describe(list));
    EXPECT_EQ(back->Item(7)->Ima(), iIniList);
    EXPECT_EQ(back->Item(8)->Ima(), iManifest);
    // The tree's nodes are linked to their parents again.
    TPtr<CTree> treeBack = tlCast<CTree>(back->Item(6));
    // describe does not show parent links, so they need a check of their own.
    EXPECT_EQ(treeBack->GetChild(1)->GetParent(), treeBack);
    // Written again, the objects read back give the same bytes.
    ASSERT_TRUE(write(*back, "again", true));
    // Comparing the bytes as well catches a difference that describe leaves out.
    EXPECT_EQ(ReadText(path("again")), ReadText(path("all")));
}

// The last block proves that the empty items took exactly their own bytes: one byte too many or
// too few and its code would be misread.
TEST_F(StoredLists, EmptyRecordsAndBlocksKeepTheirPlace) {
    TPtr<CList> list = listOf({new CRecord, new CBlock, block("after")});
    ASSERT_TRUE(write(*list, "empty", true));
    TPtr<CList> back = new CList;
    uint32_t fileError = 0;
    ASSERT_TRUE(read(*back, "empty", true, fileError));
    ASSERT_EQ(back->Number(), 3);
    EXPECT_EQ(back->Item(1)->Ima(), iRecord);
    EXPECT_EQ(tlCast<CBlock>(back->Item(2))->GetSize(), 0u);
    EXPECT_EQ(describe(back->Item(3)), describe(block("after")));
    // Read back, the empty block can be stored again.
    EXPECT_TRUE(write(*back, "again", true));
}

TEST_F(StoredLists, ReadingAppendsAfterTheCursor) {
    ASSERT_TRUE(write(*listOf({block("2"), block("3")}), "two", true));
    TPtr<CList> list = listOf({block("1"), block("4")});
    // With the cursor on "1", the blocks read go between "1" and "4". The cursor ends on the last
    // one read, which is item 3.
    list->GotoHead();
    uint32_t fileError = 0;
    ASSERT_TRUE(read(*list, "two", true, fileError));
    EXPECT_EQ(describe(list), describe(listOf({block("1"), block("2"), block("3"), block("4")})));
    EXPECT_EQ(list->Where(), 3);
}

TEST_F(StoredLists, WholeFilesSaveAndLoad) {
    TPtr<CList> list = listOf({record("|k|v|", "|key|value"), block("data"), new CTree("t", 0),
                               textList<CStrList>({"last", "lines"})});
    // Saving walks the whole list, yet the cursor must be back on item 2 afterwards.
    list->GotoItem(2);
    ASSERT_TRUE(list->Save(path("whole").c_str()));
    EXPECT_EQ(list->Where(), 2);
    EXPECT_EQ(list->Item()->Ima(), iBlock);

    TPtr<CList> back = new CList;
    ASSERT_TRUE(back->Load(path("whole").c_str()));
    EXPECT_EQ(back->Error(), 0u);
    EXPECT_EQ(describe(back), describe(list));

    // A string list saves as a text file of its lines.
    ASSERT_TRUE(textList<CStrList>({"x", "y"})->Save(path("text").c_str()));
    EXPECT_EQ(ReadText(path("text")), "x\r\ny\r\n");

    // The list takes over the code of the file it could not open.
    TPtr<CList> missing = new CList;
    EXPECT_FALSE(missing->Load(path("absent").c_str()));
    EXPECT_EQ(missing->Error(), errFileNotFound);
}

TEST_F(StoredLists, UncountedReadTakesEveryItemToTheEnd) {
    // Without a count, no bytes at all is a valid empty list, for ReadFile as for Load.
    WriteText(path("empty"), "");
    TPtr<CList> none = new CList;
    uint32_t fileError = 0;
    EXPECT_TRUE(read(*none, "empty", false, fileError));
    EXPECT_TRUE(none->IsEmpty());
    EXPECT_TRUE(none->Load(path("empty").c_str()));

    // More items than a 16-bit count could hold.
    std::string many;
    // Each stored block takes 2 + 4 + 1 = 7 bytes, so the file has 231000; the number 33000 lies
    // above 32767, the top of a signed 16-bit count.
    for (int32_t i = 0; i < 33000; ++i) many += storedBlock("b");
    WriteText(path("many"), many);
    TPtr<CList> list = new CList;
    ASSERT_TRUE(read(*list, "many", false, fileError));
    EXPECT_EQ(list->Number(), 33000);
}

// ---- damaged and foreign files ----

TEST_F(StoredLists, CodesThatMakeNoItemAreRefused) {
    // 42 makes a chunk file, which is no item; 29 and the others the factory does not make.
    for (int16_t stored : {0, 2, 29, 42, 48, 1000, -1}) {
        // A good block stands before the bad code and another after it. Reading stops at the bad
        // code, so "kept" stays in the list and the last block is not reached, and list and file
        // both carry the error.
        WriteText(path("bad"),
                  le32(3) + storedBlock("kept") + code(stored) + le32(0) + storedBlock("x"));
        TPtr<CList> list = new CList;
        uint32_t fileError = 0;
        EXPECT_FALSE(read(*list, "bad", true, fileError)) << stored;
        EXPECT_EQ(list->Error(), errStoredType) << stored;
        EXPECT_EQ(fileError, errStoredType) << stored;
        EXPECT_EQ(describe(list), describe(listOf({block("kept")}))) << stored;

        // Load reads without a count, so this form of the file starts directly with the first
        // item.
        WriteText(path("bad"), storedBlock("kept") + code(stored) + le32(0));
        TPtr<CList> loaded = new CList;
        EXPECT_FALSE(loaded->Load(path("bad").c_str())) << stored;
        EXPECT_EQ(loaded->Error(), errStoredType) << stored;
    }
}

TEST_F(StoredLists, ClassesWithoutABinaryFormFailCleanly) {
    for (int16_t stored : {iHshList, iMap}) {
        WriteText(path("hashed"), le32(1) + code(stored) + le32(0));
        TPtr<CList> list = new CList;
        uint32_t fileError = 0;
        EXPECT_FALSE(read(*list, "hashed", true, fileError)) << stored;
        EXPECT_EQ(list->Error(), errNotSupported) << stored;
        EXPECT_TRUE(list->IsEmpty());
    }
    // The item that cannot be stored is the second. After the failed WriteFile the cursor is back
    // at 1, where it was; after the failed Save it stands at 2, on that item.
    TPtr<CList> holds = listOf({block("a"), new CHshList, block("b")});
    holds->GotoHead();
    EXPECT_FALSE(write(*holds, "out", true));
    EXPECT_EQ(holds->Error(), errNotSupported);
    EXPECT_EQ(holds->Where(), 1);
    EXPECT_FALSE(holds->Save(path("out").c_str()));
    EXPECT_EQ(holds->Error(), errNotSupported);
    EXPECT_EQ(holds->Where(), 2);
}

TEST_F(StoredLists, DamagedCountsAndSizesFailCleanly) {
    // itemsKept counts the items read whole before the damage; an item cut short is not added. The
    // code tells the cases apart: errFileShortRead when bytes of a value or block run out midway,
    // errEndOfList when the file stops before the promised items or lines. A count such as
    // 0xFFFFFFFF thus ends at the first missing item.
    const struct {
        const char* what;
        std::string stored;
        bool counted;
        uint32_t error;
        int32_t itemsKept;
    } table[] = {
        {"count beyond the items", le32(3) + storedBlock("1") + storedBlock("2"), true,
         errEndOfList, 2},
        {"huge count", le32(0xFFFFFFFF) + storedBlock("1"), true, errEndOfList, 1},
        {"no count at all", "", true, errEndOfFile, 0},
        {"huge count of a nested list", le32(1) + code(iList) + le32(0xFFFFFFFF), true,
         errEndOfList, 0},
        {"huge block size", le32(1) + code(iBlock) + le32(0x7FFFFFFF) + "abc", true,
         errFileShortRead, 0},
        {"huge line count", le32(1) + code(iStrList) + le32(0xFFFFFFFF) + "a\r\n", true,
         errEndOfList, 0},
        // Without a count only an end between two items ends the list.
        {"cut after an item's code", storedBlock("1") + code(iBlock), false, errEndOfList, 1},
        {"cut inside a block", storedBlock("1") + code(iBlock) + le32(5) + "ab", false,
         errFileShortRead, 1},
        {"cut inside a record", storedBlock("1") + code(iRecord) + "|a\r\n", false, errEndOfList,
         1},
        {"half a type code", storedBlock("1") + bytes({6}), false, errFileShortRead, 1},
    };
    for (const auto& row : table) {
        WriteText(path("damaged"), row.stored);
        TPtr<CList> list = new CList;
        uint32_t fileError = 0;
        EXPECT_FALSE(read(*list, "damaged", row.counted, fileError)) << row.what;
        EXPECT_EQ(fileError, row.error) << row.what;
        EXPECT_EQ(list->Error(), row.error) << row.what;
        EXPECT_EQ(list->Number(), row.itemsKept) << row.what;
    }
}

TEST_F(StoredLists, StringListLinesThatWouldComeApartAreRefused) {
    // Stored as it is, "bro\nken" would read back as two lines. The count 2 would be used up by
    // "fine" and "bro", and "ken" would be taken for the next item's code. The outer list reports
    // the inner list's error.
    TPtr<CList> list = listOf({textList<CStrList>({"fine", "bro\nken"})});
    EXPECT_FALSE(write(*list, "lines", true));
    EXPECT_EQ(list->Error(), errRecordLineEnd);
}

}  // namespace
