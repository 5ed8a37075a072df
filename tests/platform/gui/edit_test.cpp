// The EDIT control: typing, keys and the mouse move the caret and the selection over whole
// characters, the text and its changes reach the parent, and the control draws them.
#include <functional>

#include "platform/gui/syscolor.h"
#include "tests/platform/gui/controltest.h"

namespace {

using namespace controltest;

// Makes the control, gives it the focus and reads its selection back. Input goes through the test
// driver to the focused window, so a test pumps the messages before it looks at the result.
class Edit : public ControlTest {
protected:
    // Style 0 turns scrolling off, since the default argument is what brings ES_AUTOHSCROLL. The
    // focus is needed for keys to arrive, and the pump settles the control before the test acts.
    HWND edit(const char* text, uint32_t style = ES_AUTOHSCROLL, RECT r = {10, 10, 210, 34}) {
        const HWND e = control(EDIT_CLASS, text, style | WS_TABSTOP, r);
        SetFocus(e);
        pump();
        return e;
    }

    static std::pair<uint32_t, uint32_t> selection(HWND e) {
        // 99 is a mark: if the control wrote nothing, the comparison would fail instead of passing
        // for an empty selection at 0.
        uint32_t start = 99;
        uint32_t end = 99;
        SendMessage(e, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        return {start, end};
    }
};

// Each case gets a new focused control, whose caret starts at 0. The expected text and selection
// are read once the queued input has been pumped.
TEST_F(Edit, KeysEditTheTextAtTheCaret) {
    struct Case {
        const char* name;
        const char* text;
        uint32_t style;
        std::function<void()> act;
        const char* after;
        // Offsets count bytes, not characters: one typed character of three bytes puts the caret
        // at 3.
        uint32_t selStart;
        uint32_t selEnd;
    };
    // Returns an action for later, so the key code is captured by value.
    const auto key = [](uint32_t vk) { return [vk] { test::Key(vk); }; };
    const std::vector<Case> cases = {
        {"typed at the start", "", ES_AUTOHSCROLL, [] { test::Type("abc"); }, "abc", 3, 3},
        {"backspace at the end", "abc", ES_AUTOHSCROLL,
         [] {
             test::Key(VK_END);
             test::Key(VK_BACK);
         },
         "ab", 2, 2},
        {"delete at home", "abc", ES_AUTOHSCROLL,
         [] {
             test::Key(VK_HOME);
             test::Key(VK_DELETE);
         },
         "bc", 0, 0},
        {"shift+left selects, typing replaces", "hello", ES_AUTOHSCROLL,
         [] {
             test::Key(VK_END);
             // From 5, two steps back select 3..5, the "lo". The typed "p" replaces them, giving
             // "help" with the caret at 4.
             test::KeyWith(VK_LEFT, true, false, false);
             test::KeyWith(VK_LEFT, true, false, false);
             test::Type("p");
         },
         "help", 4, 4},
        {"a character of two bytes goes whole", "a\xC3\xA9", ES_AUTOHSCROLL,
         [] {
             test::Key(VK_END);
             // The caret goes from 3 to 1, as both bytes of the last character are removed;
             // stopping at 2 would leave half a character.
             test::Key(VK_BACK);
         },
         "a", 1, 1},
        {"left steps over a whole character", "\xC3\xA9z", ES_AUTOHSCROLL,
         [] {
             test::Key(VK_END);
             // From 3 the first step passes the "z" to 2, and the second passes two bytes to 0,
             // never resting at 1.
             test::Key(VK_LEFT);
             test::Key(VK_LEFT);
         },
         "\xC3\xA9z", 0, 0},
        {"a character without a key", "", ES_AUTOHSCROLL, [] { test::Type("\xE2\x82\xAC"); },
         "\xE2\x82\xAC", 3, 3},
        {"ctrl+a selects all, typing replaces", "old", ES_AUTOHSCROLL,
         [] {
             test::KeyWith('A', false, true, false);
             test::Type("new");
         },
         "new", 3, 3},
        {"cut and paste twice", "abc", ES_AUTOHSCROLL,
         [] {
             test::KeyWith('A', false, true, false);
             // The cut empties the control, so the two pastes put the caret at 3 and then at 6.
             test::KeyWith('X', false, true, false);
             test::KeyWith('V', false, true, false);
             test::KeyWith('V', false, true, false);
         },
         "abcabc", 6, 6},
        {"read-only keeps its text", "fixed", ES_AUTOHSCROLL | ES_READONLY,
         [] {
             test::Type("x");
             test::Key(VK_BACK);
             test::Key(VK_DELETE);
         },
         "fixed", 0, 0},
        {"tab, return and escape are not text", "", ES_AUTOHSCROLL,
         [] {
             test::Key(VK_TAB);
             test::Key(VK_RETURN);
             test::Key(VK_ESCAPE);
         },
         "", 0, 0},
        {"right past the end stays", "ab", ES_AUTOHSCROLL,
         [&] {
             key(VK_END)();
             key(VK_RIGHT)();
         },
         "ab", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND e = edit(c.text, c.style);
        c.act();
        pump();
        EXPECT_EQ(textOf(e), c.after);
        EXPECT_EQ(selection(e), std::make_pair(c.selStart, c.selEnd));
        // Removes the control before the next case puts another in the same place.
        DestroyWindow(e);
    }
}

// Expects four notes: two for the typed letters, one for SetWindowText and one for the
// replacement. Moving the caret and selecting add none.
TEST_F(Edit, ChangesOfTheTextAndOnlyThoseSendEnChange) {
    const HWND e = edit("");
    // Drops whatever was recorded while the control was being made.
    guitest::seen.clear();
    test::Type("ab");
    test::Key(VK_LEFT);
    test::Key(VK_HOME);
    pump();
    SetWindowText(e, "new");
    // 0 and -1 select the whole text, so the replacement turns "new" into "x" in one change.
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, EM_REPLACESEL, 0, LPARAM("x"));
    const std::vector<uint32_t> expected = {EN_CHANGE, EN_CHANGE, EN_CHANGE, EN_CHANGE};
    EXPECT_EQ(notes(e), expected);
    EXPECT_EQ(textOf(e), "x");
    char buffer[8];
    // The size passed includes room for the closing zero, while the answer of 1 does not count it.
    EXPECT_EQ(SendMessage(e, WM_GETTEXT, sizeof buffer, LPARAM(buffer)), 1);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(SendMessage(e, WM_GETTEXTLENGTH, 0, 0), 1);
}

TEST_F(Edit, SelectionMessagesClampToTheText) {
    struct Case {
        const char* name;
        WPARAM start;
        LPARAM end;
        uint32_t selStart;
        uint32_t selEnd;
    };
    const std::vector<Case> cases = {
        {"all", 0, -1, 0, 5},
        {"a part", 1, 3, 1, 3},
        {"backwards", 4, 2, 2, 4},
        {"beyond the end", 2, 99, 2, 5},
        {"start of -1 drops the selection", WPARAM(-1), 0, 1, 1},
    };
    const HWND e = edit("hello");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the caret at 1 before each case. The start of -1 needs this known place, since it
        // collapses the selection where the caret is.
        SendMessage(e, EM_SETSEL, 1, 1);
        SendMessage(e, EM_SETSEL, c.start, c.end);
        EXPECT_EQ(selection(e), std::make_pair(c.selStart, c.selEnd));
        // With null pointers the answer comes packed, start in the low 16 bits and end in the high
        // 16, which is enough for these small offsets.
        const auto packed = uintptr_t(SendMessage(e, EM_GETSEL, 0, 0));
        EXPECT_EQ(LOWORD(packed), c.selStart);
        EXPECT_EQ(HIWORD(packed), c.selEnd);
    }
}

TEST_F(Edit, TheMousePlacesTheCaretAndDragsASelection) {
    const HWND e = edit("abcdefgh");
    clickAt(e, 2, 10);
    pump();
    EXPECT_EQ(selection(e), std::make_pair(0u, 0u));
    // Press at the start, drag past the end, release: everything is selected.
    const POINT from = screen(e, 2, 10);
    // 190 is still inside the control, which is 200 wide, but beyond the eight letters, so the
    // selection ends at 8.
    const POINT to = screen(e, 190, 10);
    test::MouseMove(from.x, from.y);
    // The pointer is moved before the press, so that the drag starts at the first point.
    InputButton(Button::Left, true);
    test::MouseMove(to.x, to.y);
    InputButton(Button::Left, false);
    pump();
    EXPECT_EQ(selection(e), std::make_pair(0u, 8u));
    // The release must also give up the mouse capture, or later input would keep going to this
    // control.
    EXPECT_EQ(GetCapture(), HWND(0));
}

TEST_F(Edit, WithoutAutoScrollTypingStopsAtTheRightEdge) {
    // The control is 50 pixels wide, too narrow for 40 letters: some must be taken and some
    // refused, without fixing a count that depends on the font.
    const HWND narrow = edit("", 0, {10, 10, 60, 34});
    test::Type(std::string(40, 'w'));
    pump();
    EXPECT_GT(textOf(narrow).size(), 0u);
    EXPECT_LT(textOf(narrow).size(), 40u);
    DestroyWindow(narrow);
    const HWND wide = edit("", ES_AUTOHSCROLL, {10, 10, 60, 34});
    test::Type(std::string(40, 'w'));
    pump();
    EXPECT_EQ(textOf(wide).size(), 40u);
}

TEST_F(Edit, LongTextAndALimitAreTakenWithoutHarm) {
    const std::string huge(10000, 'x');
    const HWND e = edit(huge.c_str());
    EXPECT_EQ(textOf(e), huge);
    test::Key(VK_END);
    pump();
    EXPECT_EQ(selection(e), std::make_pair(10000u, 10000u));
    // Emptied first, so that the limit of 3 is met by typing: "abc" goes in and "def" is refused.
    SetWindowText(e, "");
    SendMessage(e, EM_LIMITTEXT, 3, 0);
    test::Type("abcdef");
    pump();
    EXPECT_EQ(textOf(e), "abc");
    EXPECT_FALSE(painted(e).argb.empty());
}

TEST_F(Edit, DrawsTheTextTheSelectionAndTheSunkenEdge) {
    const HWND e = edit("selected text");
    SendMessage(e, EM_SETSEL, 0, 8);
    const test::Pixels shown = painted(e);
    keep(shown, "edit");
    ASSERT_EQ(shown.width, 200);
    // The edge: shadow outside on the top left, the window colour inside.
    EXPECT_EQ(shown.ColorAt(0, 0), GetSysColor(COLOR_BTNSHADOW));
    // Right of the text at mid height, where neither letters nor selection cover the window
    // colour.
    EXPECT_EQ(shown.ColorAt(150, 12), GetSysColor(COLOR_WINDOW));
    bool highlight = false;
    // Scans a stretch of the row because a letter may cover the highlight at any one place; a
    // single match is enough.
    for (int32_t x = 3; x < 40; ++x) highlight = highlight || shown.ColorAt(x, 12) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_TRUE(highlight);
    // Without the focus the selection is not shown.
    SetFocus(parent);
    const test::Pixels unfocused = painted(e);
    // The opposite check needs the whole stretch: one highlighted pixel would mean that the
    // selection still shows.
    for (int32_t x = 3; x < 40; ++x) {
        EXPECT_NE(unfocused.ColorAt(x, 12), GetSysColor(COLOR_HIGHLIGHT)) << x;
    }
}

}  // namespace
