// The accept dialog: entries and their texts, the one-column layout, check boxes and radio
// buttons read back as "True" and "False", lookup by part of the name, the recall store, the
// list forms, Cancel, and Browse with its start folder, run with queued input.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "platform/gui/commdlg.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/testdriver.h"
#include "platform/gui/window.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"
#include "tests/window/system/simpletest.h"
#include "window/wendra.h"

namespace accept_test {

// An accept dialog that can act once it is open and keeps what it showed before it closed.
class ProbeAccept : public CAcceptDialog {
public:
    using CAcceptDialog::CAcceptDialog;

    bool Open() override {
        const bool opened = CAcceptDialog::Open();
        if (whenOpen) whenOpen(*this);
        return opened;
    }
    bool Close() override {
        if (IsOpen()) shot = gui::test::ReadWindow(GetWindowPtr());
        return CAcceptDialog::Close();
    }

    std::function<void(ProbeAccept&)> whenOpen;
    gui::test::Pixels shot;
};

CWDesc* entryAt(CAcceptDialog& dialog, int32_t n) {
    return static_cast<CWDesc*>(dialog.Entries()->Item(n).Ptr());
}

CButton* buttonOf(CWindow& dialog, const char* caption) {
    for (CItem* child = dialog.HeadRaw(); child; child = child->NextRaw()) {
        if (child->Isa(iButton) &&
            std::string(static_cast<CWindow*>(child)->GetTextPtr()) == caption) {
            return static_cast<CButton*>(child);
        }
    }
    return nullptr;
}

// Queues a click in the middle of the window.
void click(CWindow* window) {
    ASSERT_TRUE(window);
    gui::RECT outer{};
    gui::GetWindowRect(window->GetWindowPtr(), &outer);
    gui::test::Click((outer.left + outer.right) / 2, (outer.top + outer.bottom) / 2);
}

int32_t labelsOf(CWindow& dialog) {
    int32_t labels = 0;
    for (CItem* child = dialog.HeadRaw(); child; child = child->NextRaw()) {
        labels += child->Ima() == iStaticWindow;
    }
    return labels;
}

class AcceptDialogs : public simpletest::PaintingTest {
protected:
    void TearDown() override {
        gui::test::RunDialogsForReal(false);
        gui::ClearCommonAnswers();
        PaintingTest::TearDown();
    }

    int32_t textHigh() { return font->GetTextHigh(); }
    int32_t wide(const char* text) { return font->GetTextWide(text, -1); }
};

TEST_F(AcceptDialogs, EntriesKeepTrimmedTextsAndAnUpperCaseLetter) {
    const std::string longValue(1500, 'v');
    const struct {
        const char* name;
        const char* value;
        const char* type;
        int16_t size;
        const char* wantValue;
        const char* wantType;
        int16_t wantSize;
    } cases[] = {
        {"letter and blanks", "x", "  f|Text|*.txt  ", 20, "x", "F|Text|*.txt", 20},
        {"no texts", nullptr, nullptr, 5, "", "", 5},
        {"size beyond a field", "", "e", 2000, "", "E", 1023},
        {"negative size", "", "C", -3, "", "C", 0},
        {"value beyond a field", longValue.c_str(), "e", 10, nullptr, "E", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CWDesc> entry = new CWDesc("Name", c.value, c.type, c.size, nullptr, false);
        EXPECT_EQ(entry->Ima(), 193);
        EXPECT_EQ(entry->Value(), c.wantValue ? c.wantValue : std::string(1023, 'v'));
        EXPECT_EQ(entry->Type(), c.wantType);
        EXPECT_EQ(entry->Size(), c.wantSize);
        EXPECT_EQ(entry->Tip(), "");
        EXPECT_EQ(entry->AtomType(), 0);
        EXPECT_FALSE(entry->GetWindowPtr());
    }
}

// An edit field and two check boxes, one on at first; Ok without changes gives "True" and
// "False", whether the dialog ran with queued clicks or was answered where nobody can answer.
TEST_F(AcceptDialogs, CheckBoxesGiveTrueAndFalse) {
    for (const bool real : {true, false}) {
        SCOPED_TRACE(real ? "run with a click on Ok" : "answered at once");
        gui::test::RunDialogsForReal(real);
        TPtr<ProbeAccept> dialog = new ProbeAccept(app);
        dialog->SetEntry("Name", "Ada", "E", 20, false);
        dialog->SetEntry("Ready", "tRUE", "C", 0, false);
        dialog->SetEntry("Done", "", "c", 0, false);
        std::vector<bool> shownOn;
        dialog->whenOpen = [&](ProbeAccept& open) {
            for (int32_t n : {2, 3}) {
                auto* box = static_cast<CCheckBox*>(entryAt(open, n)->GetWindowPtr().Ptr());
                shownOn.push_back(box->GetButton());
            }
            click(buttonOf(open, "Ok"));
        };
        EXPECT_TRUE(dialog->Accept("Two boxes"));
        if (real) {
            EXPECT_EQ(shownOn, (std::vector<bool>{true, false}));
        }
        EXPECT_EQ(entryAt(*dialog, 1)->AtomType(), 126);
        EXPECT_EQ(entryAt(*dialog, 2)->AtomType(), 115);
        EXPECT_STREQ(dialog->GetAcceptValue("Name").get(), "Ada");
        EXPECT_STREQ(dialog->GetAcceptValue("Ready").get(), "True");
        EXPECT_STREQ(dialog->GetAcceptValue("Done").get(), "False");
        EXPECT_FALSE(dialog->IsOpen());
    }
}

TEST_F(AcceptDialogs, ValuesAreFoundByPartOfTheirName) {
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(app);
    dialog->SetEntry("Name", "Ada Lovelace", "", 20, false);
    dialog->SetEntry("Alias", "Ada", "", 20, false);
    EXPECT_STREQ(dialog->GetAcceptValue("Nam").get(), "Ada Lovelace");
    EXPECT_STREQ(dialog->GetAcceptValuePtr("lia"), "Ada");
    EXPECT_EQ(dialog->GetAcceptValue("name"), nullptr);
    EXPECT_EQ(dialog->GetAcceptValuePtr("name"), nullptr);
    char buffer[13] = "unchanged";
    EXPECT_FALSE(dialog->GetAcceptValue("name", buffer, sizeof buffer));
    // The buffer must be longer than the value; a short one is left as it was.
    EXPECT_FALSE(dialog->GetAcceptValue("Name", buffer, 12));
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_TRUE(dialog->GetAcceptValue("Name", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Ada Lovelace");
}

// The exact lookup takes only the entry of that very name, where the lookup by part of the name
// takes the first entry that contains it.
TEST_F(AcceptDialogs, TheExactLookupTakesOnlyTheEntryOfThatName) {
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(app);
    dialog->SetEntry("SubTitle:", "Second", "", 20, false);
    dialog->SetEntry("Title:", "First", "", 20, false);
    EXPECT_STREQ(dialog->GetAcceptValue("Title").get(), "Second");
    EXPECT_STREQ(dialog->GetExactValue("Title:").get(), "First");
    EXPECT_STREQ(dialog->GetExactValue("SubTitle:").get(), "Second");
    EXPECT_EQ(dialog->GetExactValue("Title"), nullptr);
    EXPECT_EQ(dialog->GetExactValue("title:"), nullptr);
}

// Labels right of 8, fields right of the widest label, boxes and groups at 8; rows th + 16
// apart for fields and th + 8 for boxes, group members below the group's caption; the
// buttons below.
TEST_F(AcceptDialogs, LaysTheEntriesOutInOneColumn) {
    TPtr<CAcceptDialog> dialog = new CAcceptDialog(app);
    dialog->SetEntry("Name", "", "", 20, false);
    dialog->SetEntry("A much longer label that is not shown", "", "S!", 60, false);
    dialog->SetEntry("Count", "7", "N", 5, false);
    dialog->SetEntry("Choice", "", "G", 0, false);
    dialog->SetEntry("One", "t", "R", 0, false);
    dialog->SetEntry("Two", "", "R", 0, false);
    dialog->SetEntry("", "", "H", 0, false);
    dialog->SetEntry("Alone", "", "C", 0, false);
    EXPECT_TRUE(dialog->Accept("Layout"));
    const int32_t th = textHigh();
    const int32_t label = std::max(wide("Name"), wide("Count"));
    const int32_t fields = font->GetTextWide(std::string(52, 'x').c_str(), 52);
    const int32_t group = 8 + std::max(wide("One"), wide("Two")) + th + th / 2 + 8;
    const struct {
        int32_t n;
        int32_t left, top, wide, high;
    } places[] = {
        {1, label + 16, 8, font->GetTextWide("xxxxxxxxxxxxxxxxxxxx", 20), th + 8},
        {2, label + 16, 8 + (th + 16), fields, th + 8},
        {3, label + 16, 8 + 2 * (th + 16), font->GetTextWide("xxxxx", 5), th + 8},
        {4, 8, 8 + 3 * (th + 16), group, th + 8 + 2 * (th + 8)},
        {5, 8, th + 8, wide("One") + th + th / 2, th},
        {6, 8, 2 * (th + 8), wide("Two") + th + th / 2, th},
        {8, 8, 8 + 3 * (th + 16) + th + 8 + 2 * (th + 8) + 8, wide("Alone") + th + th / 2, th},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.n);
        const TPtr<CRect> place = entryAt(*dialog, p.n)->GetPlace();
        EXPECT_EQ(place->Left(), p.left);
        EXPECT_EQ(place->Top(), p.top);
        EXPECT_EQ(place->Wide(), p.wide);
        EXPECT_EQ(place->High(), p.high);
    }
    const TPtr<CRect> size = dialog->GetPlaceRect();
    EXPECT_EQ(size->Wide(), label + fields + 8 + 16);
    EXPECT_EQ(size->High(), places[6].top + th + 8 + 20 + 16);
    EXPECT_EQ(entryAt(*dialog, 4)->AtomType(), 137);
    EXPECT_EQ(entryAt(*dialog, 5)->AtomType(), 155);
    EXPECT_EQ(entryAt(*dialog, 7)->AtomType(), 137);
    EXPECT_STREQ(dialog->GetAcceptValue("One").get(), "True");
    EXPECT_STREQ(dialog->GetAcceptValue("Two").get(), "False");
}

// An S! entry has no label and takes no room in the label column.
TEST_F(AcceptDialogs, AnEntryWithoutLabelLeavesNoLabelColumn) {
    gui::test::RunDialogsForReal(true);
    const struct {
        const char* type;
        int32_t labels;
        bool column;
    } cases[] = {{"S!", 0, false}, {"S", 1, true}, {"!", 0, false}, {"E", 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TPtr<ProbeAccept> dialog = new ProbeAccept(app);
        dialog->SetEntry("Where to save it", "", c.type, 30, false);
        int32_t labels = -1;
        dialog->whenOpen = [&](ProbeAccept& open) { labels = labelsOf(open); };
        dialog->Accept("Labels");
        EXPECT_EQ(labels, c.labels);
        const int32_t left = entryAt(*dialog, 1)->GetPlace()->Left();
        EXPECT_EQ(left, c.column ? wide("Where to save it") + 16 : 8);
    }
}

// Without a label column the width is the widest box plus 16, at least two buttons' worth.
TEST_F(AcceptDialogs, ACheckBoxDialogIsAsWideAsItsWidestBox) {
    const std::string longName(40, 'W');
    const struct {
        const char* name;
        std::vector<const char*> boxes;
        bool narrow;
    } cases[] = {
        {"short boxes", {"a", "b"}, true},
        {"one long box", {"a", longName.c_str()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CAcceptDialog> dialog = new CAcceptDialog(app);
        int32_t widest = 0;
        for (const char* box : c.boxes) {
            dialog->SetEntry(box, "", "C", 0, false);
            widest = std::max(widest, wide(box) + textHigh() + textHigh() / 2);
        }
        dialog->Accept("Boxes");
        EXPECT_EQ(dialog->GetPlaceRect()->Wide(), c.narrow ? 164 : widest + 16);
        if (c.narrow) {
            EXPECT_LT(widest + 16, 164);
        }
    }
}

// Browse is there with a file entry, and enabled only while an F or S field is active.
TEST_F(AcceptDialogs, BrowseIsEnabledOnlyForFileFields) {
    gui::test::RunDialogsForReal(true);
    TPtr<ProbeAccept> dialog = new ProbeAccept(app);
    dialog->SetEntry("Name", "", "", 20, false);
    dialog->SetEntry("Open", "", "F", 20, false);
    dialog->SetEntry("Save", "", "s|Text|*.txt", 20, false);
    dialog->SetEntry("Flag", "", "C", 0, false);
    dialog->SetEntry("Number", "", "N", 20, false);
    std::vector<bool> enabled;
    std::string captions;
    dialog->whenOpen = [&](ProbeAccept& open) {
        ASSERT_TRUE(open.BrowseButton());
        enabled.push_back(open.BrowseButton()->IsWindowEnabled());
        for (int32_t n = 1; n <= 5; ++n) {
            CEvent::Send(entryAt(open, n)->GetWindowPtr().Ptr(), &open, WDE_ACTIVATE, nullptr, 0);
            enabled.push_back(open.BrowseButton()->IsWindowEnabled());
        }
        // Browse with a plain field active starts nothing and leaves the dialog open.
        CEvent::Send(&open, &open, WDE_BROWSE, nullptr, 0);
        EXPECT_TRUE(open.IsOpen());
        const TPtr<CRect> ok = buttonOf(open, "Ok")->GetWindowRect();
        EXPECT_LT(open.BrowseButton()->GetWindowRect()->Left(), ok->Left());
        EXPECT_LT(ok->Left(), buttonOf(open, "Cancel")->GetWindowRect()->Left());
    };
    EXPECT_FALSE(dialog->Accept("Files"));
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, true, false, false}));
    // No file entry, no Browse.
    TPtr<ProbeAccept> plain = new ProbeAccept(app);
    plain->SetEntry("Name", "", "", 20, false);
    bool browse = true;
    plain->whenOpen = [&](ProbeAccept& open) { browse = buttonOf(open, "Browse") != nullptr; };
    plain->Accept("No files");
    EXPECT_FALSE(browse);
}

// Browse hands the filter's folder to the file dialog as where it starts; the process's
// working folder is never changed, not even for the time of the dialog.
TEST_F(AcceptDialogs, BrowseStartsInTheFilterFolder) {
    gui::test::RunDialogsForReal(true);
    tltest::ScratchDir scratch;
    const std::string folder = scratch.Path();
    tltest::WriteText(folder + "/pick.txt", "x");
    const std::string here = std::filesystem::current_path().string();
    const struct {
        const char* name;
        std::string type;
        const char* typed;
        std::string filter;
        std::string chosen;
    } cases[] = {
        {"no filter", "F", "", "|All files {*.*}|*.*", ""},
        {"description and pattern", "F|Text|*.txt", "", "|Text|*.txt", ""},
        {"start folder", "F| " + folder + " |Text|*.txt", "pick.txt", "", folder + "/pick.txt"},
        {"save in the start folder", "S~|" + folder + "|Text|*.txt", "new.txt", "",
         folder + "/new.txt"},
        {"a start folder that is not there", "S|" + folder + "/gone|Text|*.txt", "new.txt", "",
         here + "/new.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tltest::SyscallFault<&os::Syscalls::chdir> chdirs;
        TPtr<ProbeAccept> dialog = new ProbeAccept(app);
        dialog->SetEntry("File", "", c.type.c_str(), 40, false);
        if (*c.typed) {
            gui::QueueFileAnswer(c.typed);
        } else {
            gui::QueueCommonCancel(gui::CommonDialog::File);
        }
        dialog->whenOpen = [&](ProbeAccept& open) {
            click(open.BrowseButton());
            click(buttonOf(open, "Ok"));
        };
        EXPECT_TRUE(dialog->Accept("Browse"));
        if (!c.filter.empty()) {
            EXPECT_EQ(entryAt(*dialog, 1)->FilterText(), c.filter);
        }
        EXPECT_EQ(dialog->GetAcceptValuePtr("File"), c.chosen);
        EXPECT_EQ(chdirs.Calls(), 0u);
        EXPECT_EQ(std::filesystem::current_path().string(), here);
    }
}

class AcceptRecall : public AcceptDialogs {
protected:
    void SetUp() override {
        AcceptDialogs::SetUp();
        const std::string file = scratch.Path() + "/prefs.kpf";
        tltest::WriteText(file, "<?xml version=\"1.0\"?>\n<preferences></preferences>\n");
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load(file.c_str()));
    }
    void TearDown() override {
        CPreferences::DeleteInstance();
        AcceptDialogs::TearDown();
    }

    tltest::ScratchDir scratch;
};

// A value read back with recall is offered by the next dialog under the same key to an entry
// of that name added empty with recall; the lookup that does not copy stores nothing.
TEST_F(AcceptRecall, ValuesCarryOverToTheNextDialog) {
    TPtr<CAcceptDialog> first = new CAcceptDialog(app);
    first->SetRecall("books");
    first->SetEntry("First Name", "Ada", "", 20, true);
    first->SetEntry("Town", "London", "", 20, true);
    first->SetEntry("Private", "secret", "", 20, false);
    ASSERT_TRUE(first->Accept("First"));
    char buffer[64];
    EXPECT_TRUE(first->GetAcceptValue("First", buffer, sizeof buffer));
    EXPECT_STREQ(first->GetAcceptValuePtr("Town"), "London");
    EXPECT_TRUE(first->GetAcceptValue("Private"));

    const struct {
        const char* name;
        const char* key;
        const char* entry;
        const char* value;
        bool recall;
        const char* want;
    } cases[] = {
        {"remembered", "books", "First Name", "", true, "Ada"},
        {"a value given wins", "books", "First Name", "Grace", true, "Grace"},
        {"no recall on the entry", "books", "First Name", "", false, ""},
        {"only looked at", "books", "Town", "", true, ""},
        {"never remembered", "books", "Private", "", true, ""},
        {"another key", "other", "First Name", "", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CAcceptDialog> next = new CAcceptDialog(app);
        next->SetRecall(c.key);
        next->SetEntry(c.entry, c.value, "", 20, c.recall);
        EXPECT_STREQ(next->GetAcceptValuePtr(c.entry), c.want);
    }
}

// The list forms take the title and the record lines, and write the values back into field 2
// after Ok; blank lines are passed over, and after Cancel nothing changes.
TEST_F(AcceptDialogs, ListFormsPutTheValuesIntoTheLines) {
    const auto linesOf = [](std::vector<const char*> texts) {
        TPtr<CStrList> lines = new CStrList;
        for (const char* text : texts) lines->StrInsert(text, atTail);
        return lines;
    };
    const auto textOf = [](TPtr<CStrList> lines) {
        std::vector<std::string> texts;
        for (CItem* item = lines->HeadRaw(); item; item = item->NextRaw()) {
            texts.push_back(static_cast<CStrItem*>(item)->GetString());
        }
        return texts;
    };
    const std::vector<std::string> filled = {"|Name|Ada|E|20", "   ", ";Flag;True;C;0"};
    const std::vector<std::string> given = {"|Name|  Ada |E|20", "   ", ";Flag;t;C;0"};
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancel" : "Ok");
        TPtr<CStrList> titled = linesOf({"Person", "|Name|  Ada |E|20", "   ", ";Flag;t;C;0"});
        if (cancel) gui::QueueMessageBoxAnswer(gui::IDCANCEL);
        TPtr<CAcceptDialog> first = new CAcceptDialog(app);
        EXPECT_EQ(first->Accept(titled), !cancel);
        EXPECT_STREQ(first->GetTextPtr(), "Person");
        std::vector<std::string> want = {"Person"};
        want.insert(want.end(), filled.begin(), filled.end());
        if (cancel) want = {"Person", "|Name|  Ada |E|20", "   ", ";Flag;t;C;0"};
        EXPECT_EQ(textOf(titled), want);

        TPtr<CStrList> records = linesOf({"|Name|  Ada |E|20", "   ", ";Flag;t;C;0"});
        if (cancel) gui::QueueMessageBoxAnswer(gui::IDCANCEL);
        TPtr<CAcceptDialog> second = new CAcceptDialog(app);
        EXPECT_EQ(second->Accept("Given title", records), !cancel);
        EXPECT_STREQ(second->GetTextPtr(), "Given title");
        EXPECT_EQ(textOf(records), cancel ? given : filled);
    }
    TPtr<CAcceptDialog> empty = new CAcceptDialog(app);
    EXPECT_FALSE(empty->Accept(linesOf({})));
}

// Typed text replaces the marked default of the field activated first, Tab moves to the next
// field, and Return ends the dialog as Ok; a masked field keeps what was typed.
TEST_F(AcceptDialogs, TypedInputBecomesTheValues) {
    gui::test::RunDialogsForReal(true);
    TPtr<ProbeAccept> dialog = new ProbeAccept(app);
    dialog->SetEntry("Name", "Ada", "", 20, false);
    dialog->SetEntry("Password", "", "~", 12, false);
    dialog->SetEntry("Fixed", "as it was", "-", 20, false);
    dialog->whenOpen = [&](ProbeAccept&) {
        gui::test::Type("Grace");
        gui::test::Key(gui::VK_TAB);
        gui::test::Type("s\xC3\xA9same");
        gui::test::Key(gui::VK_RETURN);
    };
    EXPECT_TRUE(dialog->Accept("Typed"));
    EXPECT_STREQ(dialog->GetAcceptValuePtr("Name"), "Grace");
    EXPECT_STREQ(dialog->GetAcceptValuePtr("Password"), "s\xC3\xA9same");
    EXPECT_STREQ(dialog->GetAcceptValuePtr("Fixed"), "as it was");
}

// Cancel still copies the windows' contents into the entries, but Accept answers false.
TEST_F(AcceptDialogs, CancelKeepsWhatTheWindowsHeld) {
    gui::test::RunDialogsForReal(true);
    TPtr<ProbeAccept> dialog = new ProbeAccept(app);
    dialog->SetEntry("Name", "Ada", "", 20, false);
    dialog->SetEntry("Flag", "", "C", 0, false);
    dialog->whenOpen = [&](ProbeAccept& open) {
        entryAt(open, 1)->GetWindowPtr()->SetText("Grace");
        static_cast<CCheckBox*>(entryAt(open, 2)->GetWindowPtr().Ptr())->SetButton(true);
        click(buttonOf(open, "Cancel"));
    };
    EXPECT_FALSE(dialog->Accept("Cancelled"));
    EXPECT_STREQ(dialog->GetAcceptValuePtr("Name"), "Grace");
    EXPECT_STREQ(dialog->GetAcceptValuePtr("Flag"), "True");
    // A second run builds the windows anew from the entries.
    dialog->whenOpen = [&](ProbeAccept& open) { click(buttonOf(open, "Ok")); };
    EXPECT_TRUE(dialog->Accept("Again"));
    EXPECT_STREQ(dialog->GetAcceptValuePtr("Name"), "Grace");
    EXPECT_EQ(labelsOf(*dialog), 0);
}

TEST_F(AcceptDialogs, FormsThatCannotBeLaidOutAreRefused) {
    const struct {
        const char* name;
        std::vector<const char*> types;
    } cases[] = {
        {"no entries", {}},
        {"a field in a group", {"G", "C", "E", "H"}},
        {"a group in a group", {"G", "G", "C", "H", "H"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CAcceptDialog> dialog = new CAcceptDialog(app);
        for (const char* type : c.types) dialog->SetEntry("x", "", type, 10, false);
        EXPECT_FALSE(dialog->Accept("Refused"));
        EXPECT_EQ(dialog->HeadRaw(), nullptr);
    }
}

// What a user sees: labels, fields, a framed group and the buttons.
TEST_F(AcceptDialogs, ShowsItsEntries) {
    gui::test::RunDialogsForReal(true);
    TPtr<ProbeAccept> dialog = new ProbeAccept(app);
    dialog->SetEntry("Name", "Ada Lovelace", "", 30, "Who wrote it", false);
    dialog->SetEntry("Password", "secret", "~", 12, false);
    dialog->SetEntry("Book", "notes.tov", "F|Books|*.tov", 30, false);
    dialog->SetEntry("Kind", "", "G", 0, false);
    dialog->SetEntry("Novel", "true", "R", 0, false);
    dialog->SetEntry("Poem", "", "R", 0, false);
    dialog->SetEntry("", "", "H", 0, false);
    dialog->SetEntry("Read it", "t", "C", 0, false);
    dialog->Accept("Accept dialog");
    ASSERT_GT(dialog->shot.width, 0);
    keep(dialog->shot, "accept-dialog");
    EXPECT_FALSE(simpletest::inkBands(dialog->shot, 0).empty());
}

}  // namespace accept_test
