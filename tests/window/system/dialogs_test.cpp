// The common dialogs over the layer's, answered by queued answers: the filter text and the
// filter shown first, file names, the font record both ways, colours and the custom colours,
// the font dialog behind CFont, and the centring hook.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/gui/commdlg.h"
#include "platform/gui/dc.h"
#include "platform/gui/font.h"
#include "platform/gui/messages.h"
#include "platform/gui/window.h"
#include "tests/support/scratch.h"
#include "tests/window/system/apptest.h"
#include "window/wendra.h"

namespace dialogs_test {

using namespace std::string_literals;

// The queue of answers belongs to the gui layer and not to a dialog, so an answer one test leaves
// behind would be taken by the next dialog opened. The fixture therefore empties it both before
// and after each test.
class CommonDialogs : public wdtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        gui::ClearCommonAnswers();
    }
    void TearDown() override {
        gui::ClearCommonAnswers();
        AppTest::TearDown();
    }

    // Lines go in at the tail, so the list keeps the order written at the call. A test that
    // depends on the cursor must place it itself afterwards.
    static TPtr<CStrList> filterList(std::initializer_list<std::string> lines) {
        TPtr<CStrList> list = new CStrList;
        for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
        return list;
    }

    // Fields not set here stay zero. The height is passed as a font record holds it, negative for
    // a character height, and a face longer than the field is cut with its terminator kept.
    static gui::LOGFONT chosenFont(const char* face, int32_t weight, bool italic, bool underline,
                                   int32_t height) {
        gui::LOGFONT font{};
        std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", face);
        font.lfWeight = weight;
        font.lfItalic = italic;
        font.lfUnderline = underline;
        font.lfHeight = height;
        return font;
    }

    TPtr<CDialogs> dialogs{new CDialogs};
};

// The sizes show the budget: each field costs its length plus a terminator and goes in only if
// something is left after it. 1021 characters cost 1022 and are refused, while 1020 cost 1021 and
// go in, leaving one. So the budget is 1022.
TEST_F(CommonDialogs, FilterTextFollowsTheBudgetAndTheCursor) {
    const std::string longDescription(1000, 'd');
    struct FilterCase {
        const char* name;
        std::vector<std::string> lines;
        int32_t cursor;
        std::string text;
        uint32_t index;
    };
    // The first character of each line is its delimiter. Expected texts that contain zero bytes
    // use the s suffix or an explicit count, because a plain literal would end at the first one.
    // The index counts from one, and 0 stands where the cursor's line did not go in whole.
    const FilterCase cases[] = {
        {"the third line at the cursor",
         {"|Text {*.txt}|*.txt", "|Books {*.tov}|*.tov", "|All files {*.*}|*.*"},
         3,
         "Text {*.txt}\0*.txt\0Books {*.tov}\0*.tov\0All files {*.*}\0*.*\0"s,
         3},
        {"another delimiter", {";Kiv;*.kiv"}, 1, "Kiv\0*.kiv\0"s, 1},
        {"the description fits, the pattern does not",
         {"|" + longDescription + "|" + std::string(30, 'p'), "|All|*.*"},
         1,
         longDescription + std::string(1, '\0'),
         0},
        {"the second line's description does not fit",
         {"|" + longDescription + "|*.a", "|" + std::string(20, 'e') + "|*.*"},
         2,
         longDescription + "\0*.a\0"s,
         0},
        // A field that uses the last of the budget does not go in.
        {"a field that leaves nothing", {"|" + std::string(1021, 'x') + "|*.*"}, 1, "", 0},
        {"a field that leaves one",
         {"|" + std::string(1020, 'x') + "|*"},
         1,
         std::string(1020, 'x') + std::string(1, '\0'),
         0},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CStrList> list = new CStrList;
        for (const std::string& line : c.lines) list->StrInsert(line.c_str(), atTail);
        // The cursor is placed after the list is filled, since it decides the index expected
        // below.
        ASSERT_TRUE(list->GotoItem(c.cursor));
        const CDialogs::FilterText built = CDialogs::BuildFilters(list);
        EXPECT_EQ(built.text, c.text);
        EXPECT_EQ(built.index, c.index);
    }
    // An empty handle is a valid argument and gives no text at all.
    EXPECT_TRUE(CDialogs::BuildFilters(TPtr<CStrList>()).text.empty());
}

// The answers are taken in the order queued, one for each dialog shown, so each call below depends
// on exactly what was queued just before it.
TEST_F(CommonDialogs, FileNamesChosenOrCancelled) {
    tltest::ScratchDir dir;
    const std::string file = dir / "notes.txt";
    // The file has to exist on disk, because the Open dialog accepts only names that do.
    std::ofstream(file) << "x";
    TPtr<CStrList> filters = filterList({"|Text|*.txt", "|All|*.*"});
    // The cursor is put on the second filter so that finding it on the first after the dialog
    // shows that the call moved it.
    filters->GotoTail();
    // The list forms start from the first filter.
    gui::QueueFileAnswer(file);
    std::unique_ptr<char[]> chosen = dialogs->GetOpenFileNameA(nullptr, "Open a text", filters);
    ASSERT_TRUE(chosen);
    EXPECT_STREQ(chosen.get(), file.c_str());
    EXPECT_EQ(filters->Where(), 1);

    // A cancel is queued for one kind of dialog, here the file dialogs, and comes back as a null
    // name.
    gui::QueueCommonCancel(gui::CommonDialog::File);
    EXPECT_FALSE(dialogs->GetOpenFileNameA(nullptr, "Open", "|All|*.*"));
    // The Save dialog takes a name that does not exist yet.
    const std::string fresh = dir / "fresh.txt";
    gui::QueueFileAnswer(fresh);
    chosen = dialogs->GetSaveFileNameA(nullptr, "Save", "|All|*.*");
    ASSERT_TRUE(chosen);
    EXPECT_STREQ(chosen.get(), fresh.c_str());
    // The Open dialog does not.
    gui::QueueFileAnswer(fresh);
    // The refused name is still used up. Had it stayed queued, the Save call that follows would
    // have accepted it, as it did above.
    EXPECT_FALSE(dialogs->GetOpenFileNameA(nullptr, "Open", "|All|*.*"));
    // Nobody to answer: cancelled at once.
    EXPECT_FALSE(dialogs->GetSaveFileNameA(nullptr, "Save", filters));
    EXPECT_FALSE(dialogs->GetOpenFileNameA(nullptr, "Open", TPtr<CStrList>()));

    // The buffer starts with a text of its own so that a cancel can be seen to leave it alone. It
    // must have room for the whole scratch path and its terminator for the last comparison to
    // hold.
    char buffer[64] = "first";
    gui::QueueCommonCancel(gui::CommonDialog::File);
    EXPECT_FALSE(dialogs->getOpenFileName(nullptr, "Open", filters, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "first");
    gui::QueueFileAnswer(file);
    EXPECT_TRUE(dialogs->getOpenFileName(nullptr, "Open", filters, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, file.c_str());
    // A size of 0 leaves no room even for a terminator, and the call answers false.
    EXPECT_FALSE(dialogs->getOpenFileName(nullptr, "Open", filters, buffer, 0));
}

// The record reads face, style, 0, height. In the style, 1 is bold, 2 italic and 4 underline, so
// bold italic gives 3. Of these weights only 700 counts as bold: 600 gives 0, and 800 with italic
// gives just 2. The height loses its sign, from -16 to 16.
TEST_F(CommonDialogs, FontChoicesBecomeRecords) {
    struct FontCase {
        const char* name;
        int32_t weight;
        bool italic;
        bool underline;
        const char* record;
    };
    const FontCase cases[] = {
        {"bold italic", 700, true, false, "DejaVu Sans,3,0,16"},
        {"underlined regular", 400, false, true, "DejaVu Sans,4,0,16"},
        {"semi-bold", 600, false, false, "DejaVu Sans,0,0,16"},
        {"heavy", 800, true, false, "DejaVu Sans,2,0,16"},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        gui::QueueFontAnswer(chosenFont("DejaVu Sans", c.weight, c.italic, c.underline, -16));
        // The plain form does not ask for a font record to start from. This one has two fields and
        // another delimiter, and both are replaced by the comma form.
        TPtr<CRecord> record = new CRecord("old;record", ";");
        const gui::HFONT font = dialogs->GetFontFromUser(nullptr, record);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(record->GetDelimStr(), c.record);
        // The font handle returned belongs to the caller, who has to delete it.
        gui::DeleteObject(font);
    }
}

TEST_F(CommonDialogs, NamedFontStartsFromTheRecordAndCancelLeavesIt) {
    TPtr<CRecord> record = new CRecord("DejaVu Serif,5,0,12", ",");
    gui::QueueCommonCancel(gui::CommonDialog::Font);
    EXPECT_EQ(dialogs->GetNamedFontFromUser(nullptr, record), nullptr);
    EXPECT_EQ(record->GetDelimStr(), "DejaVu Serif,5,0,12");
    // Cancel leaves the plain form's record too.
    gui::QueueCommonCancel(gui::CommonDialog::Font);
    EXPECT_EQ(dialogs->GetFontFromUser(nullptr, record), nullptr);
    EXPECT_EQ(record->GetDelimStr(), "DejaVu Serif,5,0,12");

    gui::QueueFontAnswer(chosenFont("DejaVu Sans", 700, false, false, -20));
    const gui::HFONT font = dialogs->GetNamedFontFromUser(nullptr, record);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(record->GetDelimStr(), "DejaVu Sans,1,0,20");
    gui::DeleteObject(font);
    // Not a font record: refused without a dialog, so the answer queued stays for the next.
    TPtr<CRecord> three = new CRecord("a,b,c", ",");
    // This answer outlasts the next two calls: neither the three-field record nor the empty handle
    // shows a dialog, so it is still there for the long face below.
    gui::QueueFontAnswer(chosenFont("DejaVu Sans", 400, false, false, -20));
    EXPECT_EQ(dialogs->GetNamedFontFromUser(nullptr, three), nullptr);
    EXPECT_EQ(three->GetDelimStr(), "a,b,c");
    EXPECT_EQ(dialogs->GetNamedFontFromUser(nullptr, TPtr<CRecord>()), nullptr);
    // A face too long for the dialog starts it from its first 31 bytes.
    TPtr<CRecord> longFace = new CRecord((std::string(40, 'f') + ",0,0,12").c_str(), ",");
    const gui::HFONT chosen = dialogs->GetNamedFontFromUser(nullptr, longFace);
    ASSERT_NE(chosen, nullptr);
    // The weight of 400 and height of -20 come from the answer queued before the two refusals,
    // which proves that neither used it up.
    EXPECT_EQ(longFace->GetDelimStr(), "DejaVu Sans,0,0,20");
    gui::DeleteObject(chosen);
}

TEST_F(CommonDialogs, ColoursChosenCancelledAndKept) {
    // A system colour stays one after Cancel.
    TPtr<CColor> face = new CColor(uint32_t(0x8000000F));
    gui::QueueCommonCancel(gui::CommonDialog::Color);
    dialogs->GetColorFromUser(nullptr, face);
    EXPECT_TRUE(*face == CColor(uint32_t(0x8000000F)));
    // Nobody to answer is a Cancel too.
    dialogs->GetColorFromUser(nullptr, face);
    EXPECT_TRUE(*face == CColor(uint32_t(0x8000000F)));

    // The second argument is the custom slot the user defines in the same dialog, read back below
    // as slot 7.
    gui::QueueColorAnswer(gui::RGB(10, 20, 30), 7);
    dialogs->GetColorFromUser(nullptr, face);
    EXPECT_EQ(face->GetColor(), gui::RGB(10, 20, 30));
    // The custom colour defined in one dialog is there for the next, whatever dialog object
    // runs it; the others are the greys they started as.
    TPtr<CDialogs> other = new CDialogs;
    EXPECT_EQ(other->CustomColor(7), gui::RGB(10, 20, 30));
    // Slot 0 starts at 0x010101 and not at black. The others checked are multiples of 0x101010, as
    // 15 times that is 0xF0F0F0. An index outside 0 to 15 gives 0, which none of these greys
    // equals.
    EXPECT_EQ(other->CustomColor(0), 0x010101u);
    EXPECT_EQ(other->CustomColor(1), 0x101010u);
    EXPECT_EQ(other->CustomColor(15), 0xF0F0F0u);
    EXPECT_EQ(other->CustomColor(16), 0u);
    EXPECT_EQ(other->CustomColor(-1), 0u);
}

// The last argument of Open decides whether the user is asked. Without it the font is made from
// the arguments, and with it the answer replaces them, so the 12 asked for becomes 18.
TEST_F(CommonDialogs, FontOpenAsksTheUser) {
    TPtr<CFont> font = new CFont;
    ASSERT_TRUE(font->Open(nullptr, "DejaVu Serif", 0, 0, 12, false));
    gui::QueueFontAnswer(chosenFont("DejaVu Sans", 700, true, false, -18));
    ASSERT_TRUE(font->Open(nullptr, "DejaVu Serif", 0, 0, 12, true));
    EXPECT_STREQ(font->GetFace(), "DejaVu Sans");
    EXPECT_EQ(font->GetStyle(), 3u);
    EXPECT_EQ(font->GetPitch(), 18);
    EXPECT_STREQ(font->GetFontInfo(), "DejaVu Sans,3,0,18");
    gui::LOGFONT made{};
    // The handle itself is read back, since the face, style and pitch above come from the object's
    // own fields. The created font keeps the negative height.
    ASSERT_EQ(gui::GetObject(font->GetFont(), sizeof made, &made), int32_t(sizeof made));
    EXPECT_EQ(made.lfHeight, -18);
    EXPECT_EQ(made.lfWeight, gui::FW_BOLD);
    // Cancel keeps the font chosen before.
    const gui::HFONT before = font->GetFont();
    gui::QueueCommonCancel(gui::CommonDialog::Font);
    // Cancel still counts as success, and the size of 30 asked for here is not used: the handle is
    // the very same one.
    EXPECT_TRUE(font->Open(nullptr, "DejaVu Serif", 0, 0, 30, true));
    EXPECT_EQ(font->GetFont(), before);
    EXPECT_STREQ(font->GetFontInfo(), "DejaVu Sans,3,0,18");
    // A face the font dialog does not list is refused: a failure with its code, the font kept.
    gui::QueueFontAnswer(chosenFont("No Such Face", 400, false, false, -12));
    font->Open(nullptr, "DejaVu Serif", 0, 0, 30, true);
    EXPECT_EQ(font->GetFont(), before);
}

// The window takes the place of a dialog, so the hook can be called directly with chosen messages
// and its position measured before and after.
TEST_F(CommonDialogs, HookCentresOnItsInitialisationOnly) {
    TPtr<CWindow> window = new CWindow(app, new CRect(5, 5, 300, 200), WDW_POPUP, "centred");
    ASSERT_TRUE(window->Open());
    const gui::HWND hwnd = window->GetWindowPtr();
    gui::RECT before{};
    ASSERT_TRUE(gui::GetWindowRect(hwnd, &before));
    // For another message the hook answers 0 and moves nothing.
    EXPECT_EQ(CDialogs::centerHook(hwnd, gui::WM_PAINT, 0, 0), 0u);
    gui::RECT after{};
    gui::GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(CDialogs::centerHook(hwnd, gui::WM_INITDIALOG, 0, 0), 1u);
    gui::GetWindowRect(hwnd, &after);
    const int32_t wide = before.right - before.left;
    const int32_t high = before.bottom - before.top;
    // On the 1024 by 768 screen the left edge is rounded to the nearest multiple of 8. For a width
    // of 300, (1024 - 300) / 2 is 362, adding 4 gives 366, and dividing and multiplying by 8 gives
    // 360. The top is not rounded.
    EXPECT_EQ(after.left, ((1024 - wide) / 2 + 4) / 8 * 8);
    EXPECT_EQ(after.left % 8, 0);
    EXPECT_EQ(after.top, (768 - high) / 2);
    // Centring only moves the window, so its size must come out unchanged.
    EXPECT_EQ(after.right - after.left, wide);
    EXPECT_EQ(after.bottom - after.top, high);
    window->Close();
}

}  // namespace dialogs_test
