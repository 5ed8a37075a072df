/*
 * Checks CManifest, a list of text lines whose "[Manifest]" section holds name=value fields, from
 * single field reads up to files, byte blocks, access keys and source types. Most tests build a
 * list from literal lines, call the manifest and compare the whole text afterwards, so a line
 * moved or changed by mistake shows up too. Dates are made predictable by a test clock. The
 * preferences instance and the security switch are shared by the whole process, so tests that set
 * them up must put them back before the next one runs.
 */
#include "base/book/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "base/core/block.h"
#include "base/core/factory.h"
#include "base/core/file.h"
#include "base/core/record.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

using tltest::ReadText;
using tltest::TestClock;
using tltest::WriteText;

// Inserts the lines as they are, without the field setters and their checks, so a list can also
// lack its section. The list type is a parameter because NewManifest takes its template as a plain
// CStrList.
template <class List = CManifest>
TPtr<List> linesOf(const std::vector<std::string>& lines) {
    TPtr<List> list = new List;
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

// Items are numbered from 1, so the loop runs up to and including Number().
std::vector<std::string> textOf(CStrList& list) {
    std::vector<std::string> lines;
    for (int32_t n = 1; n <= list.Number(); ++n) lines.push_back(list.StrItem(n));
    return lines;
}

// The lines hold the awkward cases on purpose: blanks around '=' and after a value, two titles
// differing in case, a value with its own '=', a hexadecimal number, one beyond 16 bits, an empty
// value and a field of another section. Tests that compare the full text depend on this order.
TPtr<CManifest> sample() {
    return linesOf({"; a topic", "[Manifest]", "Name = Home", "title=First", "Formula = a=b ",
                    "Title=Second", "Count=0x10", "Big=70000", "Empty=", "[Other]", "Hidden=1"});
}

TEST(ManifestFields, ReadByNameIgnoringCaseFirstLineCounting) {
    TPtr<CManifest> manifest = sample();
    EXPECT_EQ(manifest->Ima(), 3);
    EXPECT_TRUE(manifest->Isa(iIniList));
    EXPECT_EQ(manifest->GetManifestField("NAME"), "Home");
    // Both "title=First" and "Title=Second" match, and the earlier line wins.
    EXPECT_EQ(manifest->Title(), "First");
    // The line splits at its first '=' only, and blanks around the value go: "Formula = a=b "
    // gives "a=b".
    EXPECT_EQ(manifest->GetManifestField("formula"), "a=b");
    // An empty field and a missing one both read as "", so only IsFieldPresent tells them apart.
    EXPECT_TRUE(manifest->IsFieldPresent("Empty"));
    EXPECT_EQ(manifest->GetManifestField("Empty"), "");
    // Fields of another section are no fields of the manifest.
    EXPECT_FALSE(manifest->IsFieldPresent("Hidden"));
    EXPECT_EQ(manifest->GetManifestField("Hidden"), "");
    EXPECT_EQ(manifest->GetManifestLongField("Count"), 16);
    EXPECT_EQ(manifest->GetManifestLongField("Empty"), 0);
    EXPECT_EQ(manifest->GetManifestLongField("Missing"), 0);
    // The value is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(manifest->GetManifestIntField("Big"), 4464);

    char buffer[8];
    EXPECT_TRUE(manifest->GetManifestField("Name", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Home");
    // The buffer still holds "Home" here; a failed read must empty it so that the caller cannot
    // take the old text for the value.
    EXPECT_FALSE(manifest->GetManifestField("Missing", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    // A value the buffer cannot hold is refused, not cut.
    EXPECT_FALSE(manifest->GetManifestField("Formula", buffer, 3));
    EXPECT_STREQ(buffer, "");

    // Unlike the buffer, a record is left as it was when the field is missing; the starting item
    // makes that visible.
    TPtr<CRecord> record = new CRecord("|untouched");
    EXPECT_FALSE(manifest->GetManifestField("Missing", record));
    EXPECT_EQ(record->GetDelimStrD(), "|untouched");
    EXPECT_TRUE(manifest->GetManifestField("Formula", record));
    // The old item is replaced, not added to, and the text now starts with a comma as its
    // delimiter instead of '|'.
    EXPECT_EQ(record->GetDelimStrD(), ",a=b");
    // An empty name is no field.
    EXPECT_FALSE(manifest->IsFieldPresent(""));
    EXPECT_EQ(manifest->GetManifestField(""), "");
}

TEST(ManifestFields, WrittenInPlaceOrAppendedToTheSection) {
    TPtr<CManifest> manifest = sample();
    // Only the first matching line changes, and it keeps its own spelling: "title=Third", with
    // "Title=Second" left alone.
    EXPECT_TRUE(manifest->Title("Third"));
    // A new field goes after the last line of the manifest's section, ahead of "[Other]"; at the
    // end of the list it would belong to the other section.
    EXPECT_TRUE(manifest->PutManifestField("Tags", "red, green"));
    // The number is written as a signed 32-bit value, so 0x80000000 becomes -2147483648.
    EXPECT_TRUE(manifest->PutManifestNrField("Size", 0x80000000u));
    TPtr<CRecord> keys = new CRecord("alpha|beta", "|");
    EXPECT_TRUE(manifest->PutManifestField("EditKeys", keys));
    EXPECT_EQ(textOf(*manifest),
              (std::vector<std::string>{"; a topic", "[Manifest]", "Name = Home", "title=Third",
                                        "Formula = a=b ", "Title=Second", "Count=0x10", "Big=70000",
                                        "Empty=", "Tags=red, green", "Size=-2147483648",
                                        "EditKeys=alpha|beta", "[Other]", "Hidden=1"}));
    EXPECT_EQ(manifest->Tags(), "red, green");
    EXPECT_TRUE(manifest->IsDirty());

    // What no line can hold is refused and changes nothing.
    const std::vector<std::string> before = textOf(*manifest);
    // A line break inside a value would turn one field into two lines.
    EXPECT_FALSE(manifest->PutManifestField("Title", "two\nlines"));
    EXPECT_EQ(manifest->Error(), errIniText);
    EXPECT_FALSE(manifest->PutManifestField("Long", std::string(1100, 'x').c_str()));
    EXPECT_FALSE(manifest->PutManifestField("", "value"));
    EXPECT_EQ(manifest->Error(), errBookKeyEmpty);
    EXPECT_EQ(textOf(*manifest), before);
    // A refusal does not block later writes: a valid one succeeds and leaves no error.
    EXPECT_TRUE(manifest->Events("start"));
    EXPECT_EQ(manifest->Error(), 0u);
}

// The short names are written through here and read back through the long ones, which shows that
// both work on the same lines.
TEST(ManifestFields, ShortNamesReadAndWriteTheSameFields) {
    TPtr<CManifest> manifest = sample();
    EXPECT_EQ(manifest->Field("NAME"), "Home");
    EXPECT_EQ(manifest->Field("Missing"), "");
    EXPECT_EQ(manifest->LongField("Count"), 16);
    EXPECT_EQ(manifest->IntField("Big"), 4464);
    TPtr<CRecord> record = new CRecord("|untouched");
    EXPECT_FALSE(manifest->Field("Missing", record));
    EXPECT_TRUE(manifest->Field("Formula", record));
    EXPECT_EQ(record->GetDelimStrD(), ",a=b");

    EXPECT_TRUE(manifest->SetField("Name", "Away"));
    EXPECT_TRUE(manifest->SetField("Keys", TPtr<CRecord>(new CRecord("p|q", "|"))));
    EXPECT_TRUE(manifest->SetNrField("Size", 0x80000000u));
    EXPECT_FALSE(manifest->SetField("", "value"));
    EXPECT_EQ(manifest->Error(), errBookKeyEmpty);
    EXPECT_EQ(manifest->GetManifestField("Name"), "Away");
    EXPECT_EQ(manifest->GetManifestField("Keys"), "p|q");
    EXPECT_EQ(manifest->GetManifestField("Size"), "-2147483648");
}

TEST(ManifestFields, NoteFallsBackToNotes) {
    // "Note=" is present but empty, and that is enough for the older "Notes" field to be read
    // instead.
    TPtr<CManifest> manifest = linesOf({"[Manifest]", "Note=", "Notes=older text"});
    EXPECT_EQ(manifest->Note(), "older text");
    EXPECT_TRUE(manifest->Note("new"));
    EXPECT_EQ(manifest->Note(), "new");
}

// Clearing cuts a field line right after its first '=', so "Formula = a=b " becomes "Formula =".
// The topic line and the fields of "[Other]" stay as they are.
TEST(ManifestFields, ClearEmptiesValuesKeepingNames) {
    TPtr<CManifest> manifest = sample();
    manifest->Clear();
    EXPECT_EQ(textOf(*manifest), (std::vector<std::string>{
                                     "; a topic", "[Manifest]", "Name =", "title=", "Formula =",
                                     "Title=", "Count=", "Big=", "Empty=", "[Other]", "Hidden=1"}));
}

// A manifest from a peer or a damaged book may lack its section: every operation refuses
// cleanly, nothing is made, nothing is written.
TEST(ManifestWithoutSection, HasNoFieldsAndIsNeitherChangedNorWritten) {
    tltest::ScratchDir dir;
    TPtr<CManifest> manifest = linesOf({"[Other]", "Title=x"});
    const std::vector<std::string> before = textOf(*manifest);
    EXPECT_FALSE(manifest->IsFieldPresent("Title"));
    EXPECT_EQ(manifest->Title(), "");
    EXPECT_EQ(manifest->GetManifestLongField("Title"), 0);
    EXPECT_FALSE(manifest->Title("y"));
    EXPECT_EQ(manifest->Error(), errManifestNoSection);
    // The braces run all four calls before the loop body starts; without a section none of them
    // may store its value.
    for (bool stored : {manifest->PutManifestNrField("Size", 1), manifest->SetEdit("|k"),
                        manifest->SetRead("|k"), manifest->SetLink("|k")}) {
        EXPECT_FALSE(stored);
    }
    manifest->Clear();
    EXPECT_EQ(textOf(*manifest), before);

    // The file is opened, and so created, before the write is tried; finding it empty afterwards
    // shows that the refusal comes before the first byte.
    TPtr<CFile> file = new CFile((dir / "m.txt").c_str());
    ASSERT_TRUE(file->OpenOutput());
    EXPECT_FALSE(manifest->WriteFile(file, false));
    EXPECT_EQ(manifest->Error(), errManifestNoSection);
    file->Close();
    EXPECT_EQ(ReadText(dir / "m.txt"), "");
}

TEST(ManifestDates, StampedByTheTemplateAndOnEveryWrite) {
    tltest::ScratchDir dir;
    // A leap day is chosen so that the later step of 86,400,000 ms, one day, must land on 1 March.
    TestClock clock(TestClock::At(2024, 2, 29, 12, 34, 56));
    TPtr<CStrList> withLast = linesOf<CStrList>({"[Manifest]", "Name=", "LastDate=old"});
    TPtr<CManifest> manifest = new CManifest;
    // This line must be gone after NewManifest, which replaces the old content.
    manifest->StrInsert("stale", atTail);
    // Only date fields the template has are stamped: this one has no FirstDate, and none is added.
    // The old LastDate value is overwritten.
    EXPECT_TRUE(manifest->NewManifest(withLast));
    EXPECT_EQ(textOf(*manifest),
              (std::vector<std::string>{"[Manifest]",
                                        "Name=", "LastDate=Thu, 29 Feb 2024 12:34:56 GMT"}));
    EXPECT_FALSE(manifest->IsDirty());
    // The stamp goes into the manifest's own lines, so the template can serve again.
    EXPECT_EQ(withLast->StrItem(3), "LastDate=old");

    TPtr<CStrList> both = linesOf<CStrList>({"[Manifest]", "FirstDate=", "LastDate="});
    EXPECT_TRUE(manifest->NewManifest(both));
    EXPECT_EQ(manifest->GetManifestField("FirstDate"), "Thu, 29 Feb 2024 12:34:56 GMT");

    // Writing keeps a FirstDate that has a value, fills a blank one, and renews LastDate.
    clock.Advance(86'400'000);
    // A value of blanks alone counts as no date, so the write below fills it.
    manifest->PutManifestField("FirstDate", " ");
    // The copy has lines of its own: the FirstDate set in it next does not reach the original.
    TPtr<CManifest> kept = new CManifest(manifest);
    kept->PutManifestField("FirstDate", "Mon, 01 Jan 2024 00:00:00 GMT");
    // Both write to the same path, so the order matters: the file ends up with the text of kept,
    // which the checks after the loop expect.
    for (const TPtr<CManifest>& m : {manifest, kept}) {
        TPtr<CFile> file = new CFile((dir / "m.txt").c_str());
        ASSERT_TRUE(file->OpenOutput());
        EXPECT_TRUE(m->WriteFile(file, false));
        file->Close();
        // Writing stamps the manifest in memory as well as the file.
        EXPECT_EQ(m->GetManifestField("LastDate"), "Fri, 01 Mar 2024 12:34:56 GMT");
    }
    EXPECT_EQ(manifest->GetManifestField("FirstDate"), "Fri, 01 Mar 2024 12:34:56 GMT");
    EXPECT_EQ(kept->GetManifestField("FirstDate"), "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(ReadText(dir / "m.txt"),
              "[Manifest]\r\nFirstDate=Mon, 01 Jan 2024 00:00:00 GMT\r\n"
              "LastDate=Fri, 01 Mar 2024 12:34:56 GMT\r\n");

    // Read back through the list's reader, and made by the factory from its code.
    TPtr<CFile> input = new CFile((dir / "m.txt").c_str());
    ASSERT_TRUE(input->OpenInput());
    // The code 3 is the one Ima() reports for a manifest.
    TPtr<CManifest> back = tlCast<CManifest>(TPtr<CFactory>(new CFactory)->MakeAtom(3));
    ASSERT_TRUE(back);
    back->ReadFile(input, false);
    EXPECT_EQ(textOf(*back), textOf(*kept));
}

// A book file may hold neither "_manifest_" nor "Root": a new manifest then has the two
// properties every topic needs, and its fields can be set.
TEST(ManifestDates, WithoutATemplateANewManifestHasNameAndTitle) {
    TPtr<CManifest> manifest = new CManifest;
    manifest->StrInsert("stale", atTail);
    // A null template is accepted and still clears the old content.
    EXPECT_TRUE(manifest->NewManifest(TPtr<CStrList>()));
    EXPECT_EQ(textOf(*manifest), (std::vector<std::string>{"[Manifest]", "Name=", "Title="}));
    EXPECT_FALSE(manifest->IsDirty());
    EXPECT_TRUE(manifest->PutManifestField("Name", "Notes"));
    EXPECT_EQ(manifest->GetManifestField("Name"), "Notes");
}

TEST(ManifestBlocks, RoundTripThroughAByteBlock) {
    TPtr<CManifest> manifest = sample();
    TPtr<CBlock> block = new CBlock;
    ASSERT_TRUE(manifest->ToBlock(block));
    TPtr<CManifest> back = new CManifest;
    ASSERT_TRUE(back->BlockTo(block));
    EXPECT_EQ(textOf(*back), textOf(*manifest));
    // Copying from a null pointer gives an empty list.
    TPtr<CManifest> copy = new CManifest(TPtr<CManifest>());
    EXPECT_EQ(copy->Number(), 0);
}

// An action is open when its own list is empty, or when the caller holds a key of that list or of
// a stronger one, edit being stronger than read and read than link. With lists "|boss", "|staff",
// "|guest", the caller "|staff" fails edit, passes read by its own key and passes link through the
// read list. The first character of a list is its delimiter, so ",a,b" can be matched by ",b"
// while another list uses ';'.
TEST(ManifestKeys, EachNonEmptyListRestrictsItsOwnKind) {
    const struct {
        const char* name;
        const char* edit;
        const char* read;
        const char* link;
        const char* caller;
        bool canEdit, canRead, canLink;
    } cases[] = {
        {"no lists open everything", "", "", "", "", true, true, true},
        {"an edit key grants all three", "|boss", "|staff", "|guest", "|x|boss", true, true, true},
        {"blanks and case are ignored", "| Boss |", "", "", "|BOSS", true, true, true},
        {"no partial matches", "|bossman", "|staffer", "|guests", "|boss|staff|guest", false, false,
         false},
        {"a read key grants read and link", "|boss", "|staff", "|guest", "|staff", false, true,
         true},
        {"a link key grants link only", "|boss", "|staff", "|guest", "|guest", false, false, true},
        // An empty edit list leaves editing open but opens neither read nor link.
        {"empty edit, restricted read", "", "|staff", "", "|other", true, false, true},
        {"empty edit, restricted link", "", "", "|guest", "|other", true, true, false},
        {"empty edit, read key", "", "|staff", "|guest", "|staff", true, true, true},
        {"an empty caller list", "|boss", "", "", "", false, true, true},
        {"an empty key opens nothing", "|boss|", "|staff||", "", "|", false, false, true},
        {"other delimiters", ",a,b", ";c", "", ",b", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manifest for each case keeps the lists of one from reaching the next.
        TPtr<CManifest> manifest = linesOf({"[Manifest]"});
        ASSERT_TRUE(manifest->SetEdit(c.edit));
        ASSERT_TRUE(manifest->SetRead(c.read));
        ASSERT_TRUE(manifest->SetLink(c.link));
        EXPECT_EQ(manifest->CanEdit(c.caller), c.canEdit);
        EXPECT_EQ(manifest->CanRead(c.caller), c.canRead);
        EXPECT_EQ(manifest->CanLink(c.caller), c.canLink);
        EXPECT_EQ(manifest->CantRead(c.caller), !c.canRead);
    }
    CManifest::SetSecurity(true);
    EXPECT_TRUE(CManifest::Security());
    // The switch is static and would otherwise stay on for the tests that follow.
    CManifest::SetSecurity(false);
}

class ManifestSourceTypes : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of the types matters, since the first matching mask decides; "*" stands last
        // because it would hide whatever came after it.
        WriteText(file,
                  "<preferences><sourcetypes>"
                  "<type file=\"true\" open=\"edit\">*.txt</type>"
                  "<type open=\"view\">http:*</type>"
                  "<type file=\"yes\">*</type>"
                  "</sourcetypes></preferences>");
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load(file.c_str()));
    }
    // Some tests delete the instance themselves, so this can run when there is none.
    void TearDown() override { CPreferences::DeleteInstance(); }

    tltest::ScratchDir dir;
    // Its initial value uses dir, so it must stay declared after it.
    std::string file = dir / "prefs.kpf";
};

TEST_F(ManifestSourceTypes, FirstMatchingMaskGivesTheAttribute) {
    TPtr<CManifest> manifest = new CManifest;
    // Blanks around the name and its case are ignored, and '*' also covers the '/'.
    EXPECT_EQ(manifest->SourceType("  Notes/READ.TXT ", "open"), "edit");
    EXPECT_EQ(manifest->SourceType("notes/read.txt", "file"), "true");
    EXPECT_EQ(manifest->SourceType("http://host/page", "open"), "view");
    // The search ends at "http:*" even though that type has no file attribute; the "yes" of the
    // later "*" is not used.
    EXPECT_EQ(manifest->SourceType("http://host/page", "file"), "");
    EXPECT_EQ(manifest->SourceType("picture.png", "file"), "yes");
    // The mask "*" would fit this name, but one of 2000 characters is given no answer.
    EXPECT_EQ(manifest->SourceType(std::string(2000, 'a').c_str(), "file"), "");
    CPreferences::DeleteInstance();
    EXPECT_EQ(manifest->SourceType("read.txt", "open"), "");
}

// The key of an attribute's source types moves with the changes that can change what SourceType
// answers for it, and not with changes elsewhere.
TEST_F(ManifestSourceTypes, TheKeyMovesWithWhatSourceTypeReads) {
    const struct {
        const char* name;
        const char* path;
        const char* prefID;
        const char* value;
        bool moves;
    } cases[] = {
        {"another preference", "interface", "@discard", "show", false},
        {"another attribute", "sourcetypes/type", "@file", "no", false},
        {"the attribute", "sourcetypes/type[2]", "@open", "edit", true},
        {"a mask", "sourcetypes/type[2]", "", "https:*", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The changes add up from case to case, so the key to compare with is taken anew before
        // each one.
        const std::string before = CManifest::SourceTypesKey("open");
        ASSERT_TRUE(CPreferences::GetInstance()->SetPreference(c.path, c.prefID, c.value));
        EXPECT_EQ(CManifest::SourceTypesKey("open") != before, c.moves);
    }
    CPreferences::DeleteInstance();
    EXPECT_EQ(CManifest::SourceTypesKey("open"), "");
}

TEST(ManifestSourceTypesMissing, NoSourceTypesGiveNothing) {
    tltest::ScratchDir dir;
    WriteText(dir / "prefs.kpf", "<preferences><books/></preferences>");
    ASSERT_TRUE(CPreferences::CreateInstance());
    // Here preferences are loaded but have no source types, unlike the case above where the
    // instance itself is gone.
    ASSERT_TRUE(CPreferences::GetInstance()->Load((dir / "prefs.kpf").c_str()));
    EXPECT_EQ(TPtr<CManifest>(new CManifest)->SourceType("read.txt", "open"), "");
    // No fixture cleans up after this test, so it removes the shared instance itself.
    CPreferences::DeleteInstance();
}

}  // namespace
