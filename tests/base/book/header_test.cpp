// The book interface's own state: the header record and its area in the book file, node
// descriptors, key preparation and the part count each book keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/book/book.h"
#include "tests/base/book/bookfiles.h"

namespace {

// The eleven fields of a new header, in the order of the values in the first test's expected text:
// nrParts stands sixth, as the 2 does there. A field left out here is not compared after the read
// back.
const char* const kNames[] = {"bookName", "version", "copyright", "bookNode", "homeNode", "nrParts",
                              "nrRefs",   "nrHash",  "szKey",     "nrKeys",   "shared"};

// Writes the header into a fresh file and gives the file's bytes.
std::string WrittenArea(CBookInfo& info, const std::string& path) {
    TPtr<CFile> file = new CFile(path.c_str());
    // EXPECT, since ASSERT returns without a value and compiles only in functions returning void.
    // A failed open is reported and the helper still goes on.
    EXPECT_TRUE(file->OpenOutput());
    EXPECT_TRUE(info.WriteFile(file, true));
    file->Close();
    return tltest::ReadText(path);
}

TPtr<CBookInfo> ReadArea(const std::string& path) {
    // A record of its own, sharing nothing with the one written, so that what its fields give can
    // only have come from the file.
    TPtr<CBookInfo> info = new CBookInfo(CBookInfo::kBookHeaderSize);
    TPtr<CFile> file = new CFile(path.c_str());
    EXPECT_TRUE(file->OpenInput());
    EXPECT_TRUE(info->ReadFile(file, true));
    file->Close();
    return info;
}

TEST(BookHeader, ANewBooksHeaderIsWrittenByteExactAndReadBack) {
    booktest::ScratchDir dir;
    TPtr<CBook> book = new CBook("shelf/notes.tov");
    TPtr<CBookInfo> info = book->GetBookInfo();
    const std::string bytes = WrittenArea(*info, dir / "head");

    const std::string names = CBook::kInfoTemplate;
    const std::string text =
        "|shelf/notes.tov|3.00|" + std::string(CBook::cpyrite) + "|<Book>|<Home>|2|0|0|0|0|1";
    // The NULs are appended as characters; as a string literal, "\0" would add nothing.
    std::string expected = names + '\0' + text + '\0';
    // The rest of the 512 bytes is zero, the identity and the change counter at the end included:
    // a book that was only constructed has neither.
    expected.resize(512, '\0');
    EXPECT_EQ(bytes, expected);
    EXPECT_FALSE(info->IsDirty());

    TPtr<CBookInfo> back = ReadArea(dir / "head");
    EXPECT_EQ(back->GetTemplate(), names);
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(back->GetField(name), info->GetField(name));
    }
    // The loop compares two answers of GetField and would pass if both were empty, so three values
    // are checked against literals too.
    EXPECT_EQ(back->GetField("version"), "3.00");
    EXPECT_EQ(back->GetField("nrParts"), "2");
    EXPECT_EQ(back->GetField("shared"), "1");
}

TEST(BookHeader, AnAppendedFieldStandsLastAndComesBack) {
    booktest::ScratchDir dir;
    TPtr<CBook> book = new CBook("b");
    // The template has no "owner", so the name is added to it; "szKey" is there already and only
    // changes its value. That is why the template read back below grows by "|owner" alone.
    EXPECT_TRUE(book->PutInfoField("owner", "Ada"));
    EXPECT_TRUE(book->PutInfoField("szKey", "48"));
    EXPECT_EQ(book->GetInfoField("owner"), "Ada");
    // Room for two characters and the NUL: "Ada" comes back as "Ad", and the call still answers
    // true. A cut value is not reported as a failure.
    char buffer[3];
    EXPECT_TRUE(book->GetInfoField("owner", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Ad");
    EXPECT_FALSE(book->GetInfoField("missing", buffer, sizeof buffer));
    EXPECT_EQ(book->GetInfoField("missing"), "");

    WrittenArea(*book->GetBookInfo(), dir / "head");
    TPtr<CBookInfo> back = ReadArea(dir / "head");
    EXPECT_EQ(back->GetTemplate(), std::string(CBook::kInfoTemplate) + "|owner");
    EXPECT_EQ(back->GetField("owner"), "Ada");
    EXPECT_EQ(back->GetField("szKey"), "48");
}

// The area's edges: a header that fills it up to the change counter, one that would run into
// the counter, a rewrite that leaves the counter as it is, and texts ended by line ends instead
// of NULs.
TEST(BookHeader, TheAreaIsNeverOverrun) {
    booktest::ScratchDir dir;
    TPtr<CBookInfo> info = new CBookInfo(CBookInfo::kBookHeaderSize);
    info->SetTemplate("|a");
    // Counted out: "|a" takes bytes 0 and 1, its NUL byte 2, the bar byte 3, the 499 letters bytes
    // 4 to 502 and the last NUL byte 503. The counter begins at 504.
    info->NewRecord(("|" + std::string(499, 'x')).c_str());
    std::string bytes = WrittenArea(*info, dir / "full");
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(bytes[2], '\0');
    EXPECT_EQ(bytes[502], 'x');
    EXPECT_EQ(bytes.substr(503), std::string(9, '\0'));
    EXPECT_EQ(ReadArea(dir / "full")->GetField("a"), std::string(499, 'x'));

    // One character more would write over the counter's first byte.
    tltest::WriteText(dir / "book", std::string(600, '\x7f'));
    info->NewRecord(("|" + std::string(500, 'x')).c_str());
    TPtr<CFile> file = new CFile((dir / "book").c_str());
    // Opened for update, so that the 600 bytes stay and any byte the refused write touched would
    // show.
    ASSERT_TRUE(file->OpenUpdate());
    EXPECT_FALSE(info->WriteFile(file, true));
    EXPECT_EQ(info->Error(), errBookHeaderFull);
    file->Close();
    EXPECT_EQ(tltest::ReadText(dir / "book"), std::string(600, '\x7f'));

    // A header written over an area that is there already keeps the counter's bytes.
    info->NewRecord("|short");
    ASSERT_TRUE(file->OpenUpdate());
    EXPECT_TRUE(info->WriteFile(file, true));
    file->Close();
    bytes = tltest::ReadText(dir / "book");
    // The length is given because the text holds NULs: two characters and a NUL, then six and a
    // NUL, make 10.
    EXPECT_EQ(bytes.substr(0, 10), std::string("|a\0|short\0", 10));
    // From byte 10 up to the counter at 504 everything is zeroed, so nothing of a longer earlier
    // text stays behind. This takes in the identity's bytes, 496 to 503: what is written there
    // comes from the record, which has none, and not from the file.
    EXPECT_EQ(bytes.substr(10, 494), std::string(494, '\0'));
    // The counter's 8 bytes and the 88 bytes of the file behind the area.
    EXPECT_EQ(bytes.substr(504), std::string(96, '\x7f'));
    EXPECT_EQ(ReadArea(dir / "book")->GetField("a"), "short");

    tltest::WriteText(dir / "crlf", "|a|b\r\n|1|2\r\n" + std::string(500, '\0'));
    TPtr<CBookInfo> back = ReadArea(dir / "crlf");
    EXPECT_EQ(back->GetTemplate(), "|a|b");
    EXPECT_EQ(back->GetField("b"), "2");
}

// A book made gets an identity of its own, in the 8 bytes before the change counter, past the
// texts' NULs where readers of the texts never look; the header's later writes keep it. A header
// with an identity refuses texts that would reach into it, and one read with texts that reach
// there (a book made before) has none.
TEST(BookHeader, ABookMadeCarriesAnIdentityItsHeaderKeeps) {
    booktest::ScratchDir dir;
    // Takes the bytes straight from the file, so the checks do not depend on how CBookInfo reads
    // an identity.
    const auto identity = [](const std::string& path) {
        return tltest::ReadText(path).substr(CBookInfo::kBookHeaderSize - 16, 8);
    };
    const std::string first = dir / "first.tov";
    TPtr<CLocalBook> book = booktest::MakeBook(first);
    ASSERT_TRUE(booktest::MakeBook(dir / "second.tov")->Close());
    const std::string made = identity(first);
    EXPECT_NE(made, std::string(8, '\0'));
    EXPECT_NE(made, identity(dir / "second.tov"));
    EXPECT_EQ(ReadArea(first)->GetField("nrParts"), "2");

    ASSERT_TRUE(book->PutInfoField("owner", "Ada"));
    ASSERT_TRUE(book->UpdateInfo());
    ASSERT_TRUE(book->Close());
    EXPECT_EQ(identity(first), made);
    EXPECT_EQ(ReadArea(first)->GetField("owner"), "Ada");
    ASSERT_TRUE(booktest::OpenBook(first)->Close());
    EXPECT_EQ(identity(first), made);

    TPtr<CBookInfo> info = ReadArea(first);
    info->SetTemplate("|a");
    // With an identity the texts must end before byte 496: 491 letters fill bytes 4 to 494 and the
    // NUL takes 495. One letter more would put the NUL on the identity's first byte.
    info->NewRecord(("|" + std::string(491, 'x')).c_str());
    TPtr<CFile> file = new CFile(first.c_str());
    ASSERT_TRUE(file->OpenUpdate());
    EXPECT_TRUE(info->WriteFile(file, true));
    info->NewRecord(("|" + std::string(492, 'x')).c_str());
    EXPECT_FALSE(info->WriteFile(file, true));
    EXPECT_EQ(info->Error(), errBookHeaderFull);
    file->Close();
    EXPECT_EQ(identity(first), made);
    EXPECT_EQ(ReadArea(first)->Identity(), info->Identity());

    // Without an identity the texts may run up to the counter again. The letters then lie where an
    // identity would, and reading must not take them for one.
    info->Identity(0);
    info->NewRecord(("|" + std::string(499, 'x')).c_str());
    WrittenArea(*info, dir / "long");
    EXPECT_EQ(ReadArea(dir / "long")->Identity(), 0u);
}

TEST(BookHeader, AQuoteInThePathIsPlainText) {
    TPtr<CBook> book = new CBook("Ada's \"books\"/x.tov");
    EXPECT_EQ(book->GetInfoField("bookName"), "Ada's \"books\"/x.tov");
    // The field after the name shows that the quotes did not shift where the next value begins.
    EXPECT_EQ(book->GetInfoField("version"), "3.00");
    EXPECT_EQ(book->Path(), "Ada's \"books\"/");
    EXPECT_EQ(book->Name(), "Ada's \"books\"/x.tov");
}

TEST(BookKeys, PrepKeyGivesTheStoredForm) {
    // The cut counts the key's characters without the kind letter put before them: "bcdefghi" cut
    // at 5 gives K and five letters, while "abcdefgh" keeps only three. Kind '$' puts no letter in
    // front.
    const struct {
        const char* name;
        char kind;
        const char* key;
        int16_t cut;
        const char* stored;
    } cases[] = {
        {"blanks packed, upper-cased", 'N', " two  words ", 48, "N TWOWORDS"},
        {"cut", 'K', "bcdefghi", 5, "KBCDEF"},
        {"a leading A cuts two shorter", 'K', "abcdefgh", 5, "KABC"},
        {"the text decides, not the kind", 'A', "bcdefgh", 5, "ABCDEF"},
        {"a blank left at the cut goes", 'N', " x", 1, "N"},
        {"prepared keys stay", '$', "Nmixed Case ", 48, "Nmixed Case "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char key[CBook::kKeyBuffer];
        // prepKey rewrites the key in place, so each case is copied into a buffer with room for
        // the added letter.
        std::strcpy(key, c.key);
        CBook::prepKey(c.kind, key, sizeof key, c.cut);
        EXPECT_STREQ(key, c.stored);
    }
    char longKey[CBook::kKeyBuffer];
    std::memset(longKey, 'q', sizeof longKey - 1);
    longKey[sizeof longKey - 1] = '\0';
    // The cut lies beyond the key's length, so it is the buffer that bounds the result: 1023
    // characters, the kind letter included.
    CBook::prepKey('K', longKey, sizeof longKey, 2000);
    EXPECT_EQ(std::strlen(longKey), 1023u);
}

TEST(BookParts, EachBookKeepsItsOwnPartCount) {
    TPtr<CBook> first = new CBook("one");
    TPtr<CBook> second = new CBook("two");
    EXPECT_EQ(first->NrParts(), 2);
    EXPECT_TRUE(second->NrParts(5));
    // A count of 0 is refused and leaves the 5 set before.
    EXPECT_FALSE(second->NrParts(0));
    EXPECT_EQ(second->NrParts(), 5);
    EXPECT_EQ(second->GetInfoField("nrParts"), "5");
    EXPECT_EQ(first->NrParts(), 2);
    EXPECT_EQ(first->GetInfoField("nrParts"), "2");
    // A book made after another's count was changed still begins at 2, which a count shared
    // between books would not give.
    EXPECT_EQ(TPtr<CBook>(new CBook("three"))->NrParts(), 2);
}

TEST(BookParts, ADescriptorIsItsEntriesLittleEndian) {
    booktest::ScratchDir dir;
    // An entry takes 8 bytes: the location, then a word with the size in its low 24 bits and the
    // type in the top 8. Size 0x00ABCDEF with type 49 (0x31) is 0x31ABCDEF, stored as EF CD AB 31.
    // Entry 1 is left unset and must be written as zeros.
    aDesc desc(3);
    desc.Where(0, 0x01020304);
    EXPECT_TRUE(desc.Type(0, 49));
    desc.Size(0, 0x00ABCDEF);
    desc.Where(2, 7);
    EXPECT_TRUE(desc.Type(2, 255));
    // A code above 8 bits would read back as another class: refused, the entry unchanged.
    EXPECT_FALSE(desc.Type(2, 256));
    EXPECT_FALSE(desc.Type(2, -1));
    EXPECT_EQ(desc.Type(2), 255);
    EXPECT_EQ(desc.Size(0), 0x00ABCDEFu);
    // The type was set before the size, so setting a size must leave the top 8 bits alone.
    EXPECT_EQ(desc.Type(0), 49);

    TPtr<CFile> file = new CFile((dir / "desc").c_str());
    ASSERT_TRUE(file->OpenOutput());
    EXPECT_TRUE(desc.WriteDesc(*file));
    file->Close();
    const std::string expected(
        "\x04\x03\x02\x01\xEF\xCD\xAB\x31"
        "\0\0\0\0\0\0\0\0"
        "\x07\0\0\0\0\0\0\xFF",
        24);
    EXPECT_EQ(tltest::ReadText(dir / "desc"), expected);

    aDesc back(3);
    file = new CFile((dir / "desc").c_str());
    ASSERT_TRUE(file->OpenInput());
    EXPECT_TRUE(back.ReadDesc(*file));
    EXPECT_EQ(back.Where(0), 0x01020304u);
    EXPECT_EQ(back.Type(2), 255);
    // A descriptor of more parts than the file holds is not read: all zero, and false.
    aDesc longer(4);
    // Set to something other than zero, so that the zero found after the failed read shows the
    // entry was cleared.
    longer.Where(1, 9);
    // The read before left the file at its end. From the start there are 24 bytes where four
    // entries need 32, so it is the short file that is tested.
    EXPECT_TRUE(file->Seek(0, fromStart));
    EXPECT_FALSE(longer.ReadDesc(*file));
    EXPECT_EQ(longer.Where(0), 0u);
    EXPECT_EQ(longer.Where(1), 0u);
    file->Close();
}

TEST(BookInterface, TheBaseAnswersNothingAndAsksIfBookKeyForTargets) {
    // Overrides only IfBookKey, so the answers of HasTargets below show that the base passes the
    // question on to it.
    struct Keyed : CBook {
        Keyed() : CBook(nullptr) {}
        bool IfBookKey(char kind, const char*, bool) override { return kind == 'K'; }
    };
    TPtr<CBook> book = new Keyed;
    EXPECT_EQ(book->Name(), "");
    EXPECT_TRUE(book->HasTargets('K', "x", false));
    EXPECT_FALSE(book->HasTargets('N', "x", false));
    EXPECT_FALSE(book->Open());
    EXPECT_FALSE(book->ReadPart(new CRef(1), 0, ""));
    EXPECT_FALSE(book->GetFile());
    TPtr<CRecord> record = new CRecord("|a|b");
    EXPECT_FALSE(book->GetDesc(1, record));
    EXPECT_TRUE(record->FieldEmpty(1));

    TPtr<CStrList> lines = new CStrList;
    lines->StrInsert("Name=", atTail);
    book->SetManifestTemplate(lines);
    // Added after the template was set: the book must still count one line, so it keeps a copy and
    // not the caller's list.
    lines->StrInsert("Title=", atTail);
    EXPECT_EQ(book->GetManifestTemplate()->Number(), 1);
}

}  // namespace
