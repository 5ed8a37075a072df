// The LISTBOX control: entries kept in order (or sorted), one selection changed by clicks and
// keys with LBN_SELCHANGE for the user's changes only, scrolling that keeps the selection in
// sight, and the selected entry drawn highlighted.
#include <functional>

#include "platform/gui/scroll.h"
#include "platform/gui/syscolor.h"
#include "tests/platform/gui/controltest.h"

namespace {

using namespace controltest;

// Builds lists and reads them back through messages alone, as a program using the control would.
class ListBox : public ControlTest {
protected:
    HWND list(uint32_t style, std::vector<const char*> entries, RECT r = {10, 10, 160, 110}) {
        const HWND l = control(LISTBOX_CLASS, "", style | WS_TABSTOP, r);
        for (const char* e : entries) SendMessage(l, LB_ADDSTRING, 0, LPARAM(e));
        // Typed keys go to the focus, so the list takes it here. Pumping and clearing afterwards
        // leaves only what the test itself causes.
        SetFocus(l);
        pump();
        guitest::seen.clear();
        return l;
    }

    static std::string entry(HWND l, int32_t index) {
        const LRESULT length = SendMessage(l, LB_GETTEXTLEN, WPARAM(index), 0);
        // A bad index answers with a negative length. Going on would turn it into a huge size for
        // the string.
        if (length < 0) return "<error>";
        // One byte more than the length, for the terminator that LB_GETTEXT writes; the resize
        // below cuts it off again.
        std::string text(size_t(length) + 1, '\0');
        SendMessage(l, LB_GETTEXT, WPARAM(index), LPARAM(text.data()));
        text.resize(size_t(length));
        return text;
    }

    static std::vector<std::string> entries(HWND l) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < SendMessage(l, LB_GETCOUNT, 0, 0); ++i) out.push_back(entry(l, i));
        return out;
    }

    // Asked from the control, so that the points clicked and read follow its real row height.
    static int32_t rowHeight(HWND l) { return int32_t(SendMessage(l, LB_GETITEMHEIGHT, 0, 0)); }
    // A point in the middle of the visible row.
    static void clickRow(HWND l, int32_t row) { clickAt(l, 20, 2 + row * rowHeight(l) + 3); }
};

TEST_F(ListBox, EntriesKeepTheirOrderOrAreSorted) {
    const HWND plain = list(0, {"b", "C", "a"});
    EXPECT_EQ(entries(plain), (std::vector<std::string>{"b", "C", "a"}));
    const HWND sorted = list(LBS_SORT, {"b", "C", "a"}, {200, 10, 300, 110});
    // Sorting ignores case. By byte value C would come before both small letters.
    EXPECT_EQ(entries(sorted), (std::vector<std::string>{"a", "b", "C"}));
    EXPECT_EQ(SendMessage(plain, LB_INSERTSTRING, 1, LPARAM("x")), 1);
    // Index -1 appends: the list has four entries by now, so the new one gets index 4.
    EXPECT_EQ(SendMessage(plain, LB_INSERTSTRING, WPARAM(-1), LPARAM("end")), 4);
    EXPECT_EQ(entries(plain), (std::vector<std::string>{"b", "x", "C", "a", "end"}));
}

TEST_F(ListBox, MessagesAnswerAndRefuseBadIndexes) {
    // Beta and beta differ only in case, so a search without case has two matches and its starting
    // point decides which is found.
    const HWND l = list(0, {"alpha", "Beta", "beta", "gamma"});
    struct Case {
        const char* name;
        uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer;
    };
    // The cases share one list, and none may change it: the ones that would are refused. A search
    // begins after the index given, so -1 starts at the top, 1 finds entry 2, and 3, the last
    // entry, goes round to entry 0.
    const std::vector<Case> cases = {
        {"count", LB_GETCOUNT, 0, 0, 4},
        {"length", LB_GETTEXTLEN, 3, 0, 5},
        {"length past the end", LB_GETTEXTLEN, 4, 0, LB_ERR},
        {"text of -1", LB_GETTEXT, WPARAM(-1), 0, LB_ERR},
        {"prefix without case", LB_FINDSTRING, WPARAM(-1), LPARAM("BE"), 1},
        {"prefix after an index", LB_FINDSTRING, 1, LPARAM("be"), 2},
        {"prefix wraps around", LB_FINDSTRING, 3, LPARAM("al"), 0},
        {"exact", LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("GAMMA"), 3},
        {"exact refuses a prefix", LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("gam"), LB_ERR},
        {"no selection yet", LB_GETCURSEL, 0, 0, LB_ERR},
        {"select past the end", LB_SETCURSEL, 9, 0, LB_ERR},
        {"insert past the end", LB_INSERTSTRING, 9, LPARAM("x"), LB_ERR},
        {"delete past the end", LB_DELETESTRING, 9, 0, LB_ERR},
        {"data of a bad index", LB_GETITEMDATA, 9, 0, LB_ERR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SendMessage(l, c.message, c.wParam, c.lParam), c.answer);
    }
    SendMessage(l, LB_SETITEMDATA, 2, 0x1234);
    EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 2, 0), 0x1234);
}

TEST_F(ListBox, DeletingMovesTheSelectionWithItsEntry) {
    const HWND l = list(0, {"a", "b", "c", "d"});
    SendMessage(l, LB_SETCURSEL, 2, 0);
    // The answer is the number of entries left. The selected c slides from index 2 to 1 and stays
    // selected.
    EXPECT_EQ(SendMessage(l, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
    // This removes the selected entry itself; the selection is dropped and does not pass to a
    // neighbour.
    SendMessage(l, LB_DELETESTRING, 1, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessage(l, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(l, LB_GETCOUNT, 0, 0), 0);
    EXPECT_TRUE(notes(l).empty());
}

TEST_F(ListBox, TheUsersChangesAreReportedOnce) {
    struct Case {
        const char* name;
        std::function<void(HWND)> act;
        LRESULT selected;
        std::vector<uint32_t> notes;
    };
    // Every case starts with entry 1 of four selected, so Up and Down both have room to move. Row
    // 5 lies below the last entry, and clicking there keeps the selection.
    const std::vector<Case> cases = {
        {"a click", [](HWND l) { clickRow(l, 2); }, 2, {LBN_SELCHANGE}},
        {"a click on the selected entry", [](HWND l) { clickRow(l, 1); }, 1, {}},
        {"a click below the entries", [](HWND l) { clickRow(l, 5); }, 1, {}},
        {"down", [](HWND) { test::Key(VK_DOWN); }, 2, {LBN_SELCHANGE}},
        {"up", [](HWND) { test::Key(VK_UP); }, 0, {LBN_SELCHANGE}},
        {"end", [](HWND) { test::Key(VK_END); }, 3, {LBN_SELCHANGE}},
        {"home", [](HWND) { test::Key(VK_HOME); }, 0, {LBN_SELCHANGE}},
        {"a first letter", [](HWND) { test::Type("d"); }, 3, {LBN_SELCHANGE}},
        {"set by the program", [](HWND l) { SendMessage(l, LB_SETCURSEL, 3, 0); }, 3, {}},
        {"a double click", [](HWND l) {
             // The middle entry of the three steps is the point: the first click of the pair
             // already changes the selection, so LBN_SELCHANGE comes before LBN_DBLCLK.
             const POINT p = screen(l, 20, 2 + 2 * rowHeight(l) + 3);
             test::DoubleClick(p.x, p.y);
         },
         2, {LBN_SELCHANGE, LBN_DBLCLK}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // LBS_NOTIFY is what makes the list report at all; the quiet list below, without it,
        // changes its selection and says nothing.
        const HWND l = list(LBS_NOTIFY, {"alpha", "beta", "gamma", "delta"});
        SendMessage(l, LB_SETCURSEL, 1, 0);
        c.act(l);
        pump();
        EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), c.selected);
        EXPECT_EQ(notes(l), c.notes);
        DestroyWindow(l);
    }
    const HWND quiet = list(0, {"a", "b"});
    test::Key(VK_DOWN);
    pump();
    // With nothing selected, Down picks the first entry.
    EXPECT_EQ(SendMessage(quiet, LB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(notes(quiet).empty());
}

TEST_F(ListBox, ScrollingKeepsTheSelectionInSightAndMovesTheBar) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < 50; ++i) names.push_back("entry " + std::to_string(i));
    std::vector<const char*> texts;
    // The pointers are taken only once names is complete. Growing the vector could move its
    // strings and leave earlier pointers dangling.
    for (const std::string& n : names) texts.push_back(n.c_str());
    const HWND l = list(WS_VSCROLL, texts);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(l, SB_VERT, &info));
    // The range is inclusive, so 50 entries end at 49.
    EXPECT_EQ(info.nMax, 49);
    const auto page = int32_t(info.nPage);
    ASSERT_GT(page, 1);
    SendMessage(l, LB_SETCURSEL, 40, 0);
    const auto top = int32_t(SendMessage(l, LB_GETTOPINDEX, 0, 0));
    EXPECT_LE(top, 40);
    // Together with the check above this puts entry 40 inside the visible rows, from top up to but
    // not including top + page.
    EXPECT_GT(top + page, 40);
    EXPECT_EQ(GetScrollPos(l, SB_VERT), top);
    SendMessage(l, WM_VSCROLL, 1, 0);  // a line down
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), top + 1);
    // The low word is the scroll code and the high word the position, here 3.
    SendMessage(l, WM_VSCROLL, MAKEWPARAM(5, 3), 0);  // the thumb dragged to 3
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 3);
    SendMessage(l, WM_VSCROLL, 7, 0);  // the bottom
    // The last page stays full: with a page of 6, for example, the top entry would stop at 44.
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 50 - page);
    SendMessage(l, WM_VSCROLL, 6, 0);  // the top
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 0);
    const POINT p = screen(l, 20, 20);
    test::Wheel(p.x, p.y, -1);
    pump();
    // One notch moves three rows. The list was sent to the top just before, so the new top entry
    // is 3.
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 3);
    test::Key(VK_END);
    pump();
    // End selects entry 49, and the list follows it down to the last full page.
    EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 50 - page);
}

TEST_F(ListBox, DrawsTheSelectedEntryHighlighted) {
    const HWND l = list(0, {"first", "second", "third"});
    SendMessage(l, LB_SETCURSEL, 1, 0);
    const test::Pixels shown = painted(l);
    keep(shown, "listbox");
    const int32_t h = rowHeight(l);
    // Rows start 2 pixels down and h / 2 is the middle of one: with h at 16, row 1 is read at 2 +
    // 16 + 8 = 26. Column 120 is meant to meet the background beside the short words, so the
    // highlight must reach across the row.
    EXPECT_EQ(shown.ColorAt(120, 2 + h + h / 2), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(shown.ColorAt(120, 2 + h / 2), GetSysColor(COLOR_WINDOW));
    // Row 3 lies below the last of the three entries and must show the plain window colour.
    EXPECT_EQ(shown.ColorAt(120, 2 + 3 * h + h / 2), GetSysColor(COLOR_WINDOW));
}

}  // namespace
