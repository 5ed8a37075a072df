/*
 * Tests ini text that is held as a list of lines and edited in place. Lists come from iniOf or
 * from a scratch file; FindSection selects a section, and the item calls then work on its current
 * line. FindSubSection stacks another level on top and EndSubSection goes back to the one below.
 * The levels share one list of lines, so an edit in one has to shift the positions kept by the
 * others. linesOf checks the whole list and itemsOf the selected section, while the file tests
 * read the saved result back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/inilist.h"
#include "base/core/record.h"
#include "tests/support/scratch.h"

namespace {

using tltest::ReadText;
using tltest::ScratchDir;
using tltest::WriteText;

// The list comes back with no section selected, so a test has to call FindSection or
// FindSubSection before it uses items.
TPtr<CIniList> iniOf(const std::vector<std::string>& lines, const char* separator = "=") {
    TPtr<CIniList> ini = new CIniList(separator);
    for (const std::string& line : lines) ini->StrInsert(line.c_str(), atTail);
    return ini;
}

std::vector<std::string> linesOf(CStrList& list) {
    std::vector<std::string> lines;
    // Line positions count from 1, so the last valid one is Number() itself.
    for (int32_t n = 1; n <= list.Number(); ++n) lines.push_back(list.StrItem(n));
    return lines;
}

// Name and value of every item of the current section, in order.
std::vector<std::string> itemsOf(CIniList& ini) {
    std::vector<std::string> items;
    // When GotoNextItem finds no further item, the current line stays on the last one. A caller
    // can therefore read that item after this walk, as ItemsSkipOtherLinesAndKeepThem does with
    // "only=1".
    for (bool more = ini.GotoFirstItem(); more; more = ini.GotoNextItem()) {
        items.push_back(ini.GetName() + "|" + ini.GetValue());
    }
    return items;
}

TEST(IniText, HeaderLinesAndTheirNames) {
    // Blanks before the bracket and text after it are allowed, and the name is trimmed. A
    // separator inside the brackets makes the line no header ("[a=b]"), while one after them does
    // no harm ("[a]=b").
    const struct {
        const char* line;
        bool header;
        const char* name;
    } cases[] = {
        {"[Main]", true, "Main"},
        {"  [ My Part ] trailing", true, "My Part"},
        {"x = [a]", false, ""},
        {"[a=b]", false, ""},
        {"[a]=b", true, "a"},
        {"no brackets", false, ""},
        {"[open only", false, ""},
        {"] before [", false, ""},
        {"[\xc3\xa9t\xc3\xa9]", true, "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CIniList::ifSection(c.line), c.header);
        // For lines that are no header the table's empty name is a filler, so getSectionName is
        // not asked about them.
        if (c.header) {
            EXPECT_EQ(CIniList::getSectionName(c.line), c.name);
        }
    }
}

TEST(IniSections, ItemsSkipOtherLinesAndKeepThem) {
    TPtr<CIniList> ini = iniOf(
        {"; top", "[A]", "first = one", "; note", "second=x=2", "=nameless", "[B]", "only=1"});
    // Section names match without regard to case, but GetSectionName returns the spelling of the
    // header line.
    ASSERT_TRUE(ini->FindSection("a"));
    EXPECT_EQ(ini->GetSectionName(), "A");
    // The line is split at its first separator, so "second=x=2" has the value "x=2". Blanks around
    // the name and the value are dropped: "first = one" gives "first|one".
    EXPECT_EQ(itemsOf(*ini), (std::vector<std::string>{"first|one", "second|x=2"}));
    // Iteration skips the line that begins with the separator (an item without a name).
    ASSERT_TRUE(ini->FindFirstName("SECOND"));
    ASSERT_TRUE(ini->SetValue(int32_t(5)));
    EXPECT_EQ(ini->StrItem(5), "second=5=2");

    ASSERT_TRUE(ini->GotoNextSection());
    EXPECT_EQ(ini->GetSectionName(), "B");
    EXPECT_EQ(itemsOf(*ini), (std::vector<std::string>{"only|1"}));
    int32_t number = 7;
    // itemsOf left the current line on "only=1". The preset 7 shows that the call really stores
    // the value.
    ASSERT_TRUE(ini->GetValue(number));
    EXPECT_EQ(number, 1);
    // A failed step leaves the selection on the last section instead of clearing it.
    EXPECT_FALSE(ini->GotoNextSection());
    EXPECT_EQ(ini->GetSectionName(), "B");
    ASSERT_TRUE(ini->GotoFirstSection());
    EXPECT_EQ(ini->GetSectionName(), "A");
    EXPECT_EQ(ini->Number(), 8);
    EXPECT_EQ(ini->StrItem(4), "; note");
}

TEST(IniSections, FindSectionWantsTheHeaderAtTheStartButSubSectionsDoNot) {
    TPtr<CIniList> ini = iniOf({"[Main]", "see [Other] below", "a=1", "[Last]", "b=2"});
    // "see [Other] below" has text before the bracket, so FindSection passes over it, while
    // FindSubSection below accepts the same line.
    EXPECT_FALSE(ini->FindSection("Other"));
    ASSERT_TRUE(ini->FindSection("MAIN"));
    // A search that fails adds no level, which is why the single EndSubSection below is enough to
    // return to Main.
    EXPECT_FALSE(ini->FindSubSection("Nowhere"));
    ASSERT_TRUE(ini->FindSubSection("other"));
    EXPECT_EQ(itemsOf(*ini), (std::vector<std::string>{"a|1"}));
    ASSERT_TRUE(ini->EndSubSection());
    EXPECT_EQ(ini->GetSectionName(), "Main");
}

// Several values in one walk are what FindSection, FindFirstName and GetValue give one by one,
// and the walk leaves the cursor where it was.
TEST(IniSections, SectionValuesAreTheValuesFoundOneByOne) {
    // The texts cover a repeated name, an item without a name, a section name that also appears
    // inside a line, a line without a separator, no such section at all, and the same header
    // twice, where both ways must choose the same section.
    const std::vector<std::string> texts[] = {
        {"; before", "[manifest]", " Title = One ", "title=second", "=blank", "Name=n", "[Other]",
         "Source=elsewhere"},
        {"x [Manifest] x", "[Manifest] trailing", "Source= s =t", "Note"},
        {"[Other]", "Title=no"},
        {"[Manifest]", "[Manifest]", "Title=second section"},
    };
    // Must hold the same names in the same order as the list passed to SectionValues, since the
    // results are compared position by position.
    const std::vector<const char*> names = {"Title", "Name", "Source", "", "Note", "Missing"};
    for (const std::vector<std::string>& lines : texts) {
        SCOPED_TRACE(lines.front());
        TPtr<CIniList> ini = iniOf(lines);
        ini->GotoItem(2);
        const std::vector<std::string> values =
            ini->SectionValues("Manifest", {"Title", "Name", "Source", "", "Note", "Missing"});
        // Has to be checked before the loop below, because FindSection and FindFirstName move the
        // cursor.
        EXPECT_EQ(ini->Where(), 2);
        std::vector<std::string> one;
        for (const char* name : names)
            one.push_back(ini->FindSection("Manifest") && ini->FindFirstName(name) ? ini->GetValue()
                                                                                   : "");
        EXPECT_EQ(values, one);
    }
}

TEST(IniSections, EmptySectionsGiveNothing) {
    TPtr<CIniList> ini = iniOf({"[Empty]", "[Full]", "a=1", "[End]"});
    // "Empty" is followed at once by another header and "End" by the end of the list, the two ways
    // a section can have no lines.
    for (const char* name : {"Empty", "End"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ini->FindSection(name));
        EXPECT_FALSE(ini->GotoFirstItem());
        EXPECT_FALSE(ini->GotoNextItem());
        // An item "a" does exist in [Full], so a hit here would mean that the search ran past the
        // end of the section.
        EXPECT_FALSE(ini->FindFirstName("a"));
        EXPECT_EQ(ini->GetName(), "");
        EXPECT_EQ(ini->GetValue(), "");
        EXPECT_FALSE(ini->SetValue("x"));
        EXPECT_FALSE(ini->RemoveItem());
    }
    // Inserting at the head of an empty last section keeps the line in that section.
    ASSERT_TRUE(ini->InsertItem("z", int32_t(9), atHead));
    EXPECT_EQ(linesOf(*ini),
              (std::vector<std::string>{"[Empty]", "[Full]", "a=1", "[End]", "z=9"}));
    EXPECT_EQ(itemsOf(*ini), (std::vector<std::string>{"z|9"}));
}

TEST(IniItems, InsertAndRemovePlaceLinesInTheSection) {
    TPtr<CIniList> ini = iniOf({"[S]", "a=1", "b=2", "[T]", "c=3"});
    ASSERT_TRUE(ini->FindSection("S"));
    ASSERT_TRUE(ini->InsertItem("top", "", atHead));
    // An inserted line becomes the current item.
    EXPECT_EQ(ini->GetName(), "top");
    int32_t number = 7;
    // An empty value is read successfully but leaves the caller's number as it was, hence the 7
    // afterwards.
    ASSERT_TRUE(ini->GetValue(number));
    EXPECT_EQ(number, 7);
    // The tail meant here is that of the section: the line lands after "b=2" and before "[T]", not
    // at the end of the list.
    ASSERT_TRUE(ini->InsertItem("bottom", "v", atTail));
    EXPECT_EQ(linesOf(*ini),
              (std::vector<std::string>{"[S]", "top=", "a=1", "b=2", "bottom=v", "[T]", "c=3"}));
    EXPECT_TRUE(ini->IsDirty());
    ASSERT_TRUE(ini->RemoveItem("B"));
    EXPECT_FALSE(ini->RemoveItem("missing"));
    ASSERT_TRUE(ini->FindFirstName("bottom"));
    ASSERT_TRUE(ini->RemoveItem());
    // The last line went: the current line stays inside the section.
    EXPECT_EQ(ini->GetName(), "a");
    EXPECT_EQ(itemsOf(*ini), (std::vector<std::string>{"top|", "a|1"}));
    ASSERT_TRUE(ini->FindSection("T"));
    EXPECT_EQ(itemsOf(*ini), (std::vector<std::string>{"c|3"}));
}

TEST(IniItems, SeparatorAndValueForms) {
    TPtr<CIniList> ini = iniOf({"[S]", "key : old : more", "rec:|x|y"}, ":");
    ASSERT_TRUE(ini->FindSection("S"));
    ASSERT_TRUE(ini->FindFirstName("key"));
    EXPECT_EQ(ini->GetValue(), "old : more");
    ASSERT_TRUE(ini->SetValue("new"));
    // The blank before the separator belongs to the untouched part of the line, so it survives the
    // new value.
    EXPECT_EQ(ini->StrItem(2), "key :new");
    EXPECT_EQ(ini->GetValue(), "new");

    TPtr<CRecord> record = new CRecord;
    ASSERT_TRUE(ini->FindFirstName("rec"));
    ASSERT_TRUE(ini->GetValue(record, ""));
    EXPECT_EQ(record->Number(), 2);
    // With a comma as delimiter the bars are ordinary text: the record, filled anew, holds "|x|y"
    // as one field, and GetDelimStrD puts the comma in front.
    ASSERT_TRUE(ini->GetValue(record, ","));
    EXPECT_EQ(record->GetDelimStrD(), ",|x|y");
    ASSERT_TRUE(ini->SetValue(TPtr<CRecord>(new CRecord("|p|q"))));
    EXPECT_EQ(ini->StrItem(3), "rec:|p|q");

    // Text that no single line can hold is refused, not cut or split.
    EXPECT_FALSE(ini->SetValue("two\nlines"));
    EXPECT_FALSE(ini->SetValue(std::string(1100, 'v').c_str()));
    EXPECT_FALSE(ini->InsertItem("k", std::string(1100, 'v').c_str(), atTail));
    EXPECT_EQ(ini->Number(), 3);

    // A value from the file longer than the caller's buffer fails cleanly.
    ASSERT_TRUE(ini->SetValue(std::string(40, 'w').c_str()));
    // The preset text shows that a failed read empties the buffer rather than leaving old or cut
    // text in it.
    char small[16] = "junk";
    EXPECT_FALSE(ini->GetValue(small, sizeof small));
    EXPECT_STREQ(small, "");
    char name[16];
    ASSERT_TRUE(ini->GetName(name, sizeof name));
    EXPECT_STREQ(name, "rec");
    // ItemName and ItemValue return strings of any needed length, so the 40 characters that did
    // not fit the buffer come back whole.
    EXPECT_EQ(ini->ItemName(), "rec");
    EXPECT_EQ(ini->ItemValue(), std::string(40, 'w'));
}

// Lines inserted or removed in an inner level move the outer level's lines too: its later
// edits must land on its own lines.
TEST(IniNesting, EditsInAnInnerSectionKeepOuterLevelsOnTheirLines) {
    ScratchDir dir;
    const std::string file = dir / "nested.ini";
    WriteText(file, "; settings\n[Inner]\nx=1\ny=2\n[Outer]\nfirst=1\nlast=9\n[Tail]\nt=0\n");
    {
        // The inner scope matters: no Write is called, so the edits reach the file when this list
        // is destroyed, before it is opened again below.
        CIniList ini(file.c_str(), "=");
        ASSERT_EQ(ini.Error(), 1u);
        EXPECT_FALSE(ini.IsDirty());
        ASSERT_TRUE(ini.FindSection("Outer"));
        ASSERT_TRUE(ini.FindFirstName("first"));
        ASSERT_TRUE(ini.FindSubSection("Inner"));
        ASSERT_TRUE(ini.InsertItem("a", "new", atHead));
        ASSERT_TRUE(ini.InsertItem("z", "26", atTail));
        ASSERT_TRUE(ini.RemoveItem("x"));
        ASSERT_TRUE(ini.InsertItem("w", "23", atTail));
        // This makes a third level, so two EndSubSection calls are needed to get back to Outer.
        // The line added here lies below Outer and does not move it.
        ASSERT_TRUE(ini.FindSubSection("Tail"));
        ASSERT_TRUE(ini.InsertItem("t0", "", atHead));
        ASSERT_TRUE(ini.EndSubSection());
        ASSERT_TRUE(ini.EndSubSection());
        // Back on Outer's current item, which moved down two lines.
        EXPECT_EQ(ini.GetSectionName(), "Outer");
        EXPECT_EQ(ini.GetName(), "first");
        ASSERT_TRUE(ini.SetValue("one"));
        ASSERT_TRUE(ini.FindNextName("last"));
        ASSERT_TRUE(ini.SetValue("ten"));
        ASSERT_TRUE(ini.InsertItem("added", int32_t(3), atTail));
        EXPECT_EQ(itemsOf(ini), (std::vector<std::string>{"first|one", "last|ten", "added|3"}));
    }
    CIniList back(file.c_str(), "=");
    ASSERT_EQ(back.Error(), 1u);
    EXPECT_EQ(linesOf(back), (std::vector<std::string>{
                                 "; settings", "[Inner]", "a=new", "y=2", "z=26", "w=23", "[Outer]",
                                 "first=one", "last=ten", "added=3", "[Tail]", "t0=", "t=0"}));
}

TEST(IniNesting, RemovingAnInnerSectionMovesTheOuterLevel) {
    TPtr<CIniList> ini = iniOf({"[Gone]", "g=1", "h=2", "[Keep]", "k=1", "l=2"});
    ASSERT_TRUE(ini->FindSection("Keep"));
    ASSERT_TRUE(ini->FindFirstName("l"));
    ASSERT_TRUE(ini->FindSubSection("Gone"));
    ASSERT_TRUE(ini->RemoveSection());
    EXPECT_EQ(ini->GetSectionName(), "Keep");
    EXPECT_EQ(ini->GetValue(), "2");
    ASSERT_TRUE(ini->RemoveItem());
    EXPECT_EQ(linesOf(*ini), (std::vector<std::string>{"[Keep]", "k=1"}));
    EXPECT_EQ(itemsOf(*ini), (std::vector<std::string>{"k|1"}));
    // Adds the header at the end of the list but leaves Keep selected, so "k2" below goes in
    // before "[New]". A name that exists in another case is refused.
    ASSERT_TRUE(ini->InsertSection("New"));
    EXPECT_FALSE(ini->InsertSection("keep"));
    // The appended header starts a section of its own.
    ASSERT_TRUE(ini->InsertItem("k2", "2", atTail));
    EXPECT_EQ(linesOf(*ini), (std::vector<std::string>{"[Keep]", "k=1", "k2=2", "[New]"}));
}

// Sequences a script can make end in a refusal, never in the end of the process.
TEST(IniNesting, ScriptSequencesFailCleanly) {
    // The section just found, found again as an inner level and removed: the outer level's
    // header is gone with it, so it has no name to give.
    TPtr<CIniList> ini = iniOf({"[A]", "a=1", "[B]", "b=1"});
    ASSERT_TRUE(ini->FindSection("A"));
    // Both levels now stand on the same header line, and RemoveSection ends the inner one only.
    ASSERT_TRUE(ini->FindSubSection("A"));
    ASSERT_TRUE(ini->RemoveSection());
    EXPECT_EQ(ini->GetSectionName(), "");
    char name[16] = "x";
    EXPECT_FALSE(ini->GetSectionName(name, sizeof name));
    EXPECT_STREQ(name, "");
    EXPECT_EQ(linesOf(*ini), (std::vector<std::string>{"[B]", "b=1"}));
    // Finding a section again gives the level its name back.
    ASSERT_TRUE(ini->FindSection("B"));
    EXPECT_EQ(ini->GetSectionName(), "B");
    // The last level removed: nothing is selected, and every operation says so.
    ASSERT_TRUE(ini->RemoveSection());
    EXPECT_EQ(ini->GetSectionName(), "");
    EXPECT_FALSE(ini->RemoveSection());
    EXPECT_FALSE(ini->EndSubSection());
    EXPECT_FALSE(ini->FindSubSection("B"));
    EXPECT_FALSE(ini->GotoNextSection());
    EXPECT_FALSE(ini->GotoFirstItem());
    EXPECT_FALSE(ini->GotoNextItem());
    EXPECT_FALSE(ini->FindFirstName("b"));
    EXPECT_FALSE(ini->FindNextName("b"));
    EXPECT_EQ(ini->GetName(), "");
    EXPECT_EQ(ini->GetValue(), "");
    EXPECT_FALSE(ini->SetValue("v"));
    EXPECT_FALSE(ini->InsertItem("n", "v", atTail));
    EXPECT_FALSE(ini->RemoveItem());
    EXPECT_FALSE(ini->RemoveItem("b"));
    EXPECT_EQ(ini->Number(), 0);
    // Empty names find and make nothing.
    EXPECT_FALSE(ini->InsertSection(""));
    ASSERT_TRUE(ini->InsertSection("C"));
    EXPECT_FALSE(ini->FindSection(""));
    // With C selected, the refusals below come from the empty names and not from the lack of a
    // section.
    ASSERT_TRUE(ini->FindSection("C"));
    EXPECT_FALSE(ini->FindSubSection(nullptr));
    EXPECT_FALSE(ini->InsertItem("", "v", atTail));
    EXPECT_FALSE(ini->FindFirstName(""));
    EXPECT_FALSE(ini->RemoveItem(""));
    EXPECT_EQ(linesOf(*ini), (std::vector<std::string>{"[C]"}));
}

// Lines taken out through the list's own members leave no level past the last line: the
// levels go, and every operation answers as without a section.
TEST(IniNesting, LinesTakenOutBehindTheLevelsDropThem) {
    TPtr<CIniList> ini = iniOf({"[A]", "a=1", "b=2", "[B]", "c=3"});
    ASSERT_TRUE(ini->FindSection("B"));
    ASSERT_TRUE(ini->FindSubSection("A"));
    ASSERT_TRUE(ini->FindFirstName("b"));
    ini->GotoTail();
    ini->Remove(atTail, true);
    ini->Remove(atTail, true);
    // The inner level goes too, although "[A]" and "b=2" are still in the list. FindSection then
    // starts afresh.
    EXPECT_EQ(ini->GetName(), "");
    EXPECT_EQ(ini->GetSectionName(), "");
    EXPECT_FALSE(ini->GotoFirstItem());
    EXPECT_FALSE(ini->SetValue("v"));
    EXPECT_FALSE(ini->InsertItem("n", "v", atTail));
    EXPECT_FALSE(ini->EndSubSection());
    ASSERT_TRUE(ini->FindSection("A"));
    EXPECT_TRUE(ini->FindFirstName("a"));
    ini->Flush();
    EXPECT_EQ(ini->GetValue(), "");
    EXPECT_FALSE(ini->GotoNextItem());
    EXPECT_FALSE(ini->RemoveSection());
    EXPECT_EQ(ini->Number(), 0);
}

TEST(IniNesting, TheStackHoldsSixtyFourLevelsAndRefusesMore) {
    TPtr<CIniList> ini = iniOf({"[A]", "a=1"});
    ASSERT_TRUE(ini->FindSection("A"));
    // Starts at 1 because FindSection already took the first level, so the loop fills the stack
    // exactly.
    for (int i = 1; i < CIniList::mxStk; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(ini->FindSubSection("A"));
    }
    EXPECT_FALSE(ini->FindSubSection("A"));
    EXPECT_EQ(ini->GetSectionName(), "A");
    // The level made by FindSection can be ended as well, so mxStk calls succeed and the next one
    // fails.
    for (int i = 0; i < CIniList::mxStk; ++i) EXPECT_TRUE(ini->EndSubSection());
    EXPECT_FALSE(ini->EndSubSection());
}

TEST(IniFile, WrittenBackOnlyWhenChanged) {
    ScratchDir dir;
    const std::string file = dir / "conf.ini";
    WriteText(file, "[S]\na=1\n");
    {
        CIniList ini(file.c_str(), "=");
        ASSERT_TRUE(ini.FindSection("S"));
        ASSERT_TRUE(ini.GotoFirstItem());
        EXPECT_EQ(ini.GetValue(), "1");
        // Changed behind the list's back: a clean list must not overwrite it.
        WriteText(file, "other\n");
        // With nothing to save, Write reports success and leaves the file alone. The check after
        // the scope covers the destructor too.
        EXPECT_TRUE(ini.Write());
    }
    EXPECT_EQ(ReadText(file), "other\n");

    // A file that does not exist gives Error() 0 and an empty list, where a file that was read
    // gives 1.
    CIniList missing((dir / "none.ini").c_str(), "=");
    EXPECT_EQ(missing.Error(), 0u);
    EXPECT_EQ(missing.Number(), 0);

    TPtr<CIniList> ini = iniOf({"[S]", "a=1"});
    ini->SetFileName(file.c_str());
    ASSERT_TRUE(ini->FindSection("S"));
    ASSERT_TRUE(ini->GotoFirstItem());
    ASSERT_TRUE(ini->SetValue("2"));
    ASSERT_TRUE(ini->Write());
    EXPECT_FALSE(ini->IsDirty());
    // The first list is still alive here, so the new text can only have come from Write and not
    // from its destructor.
    CIniList back(file.c_str(), "=");
    EXPECT_EQ(linesOf(back), (std::vector<std::string>{"[S]", "a=2"}));
}

}  // namespace
