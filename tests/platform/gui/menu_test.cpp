/*
 * Checks menu handles and their entries, the bar in a window's frame, popups at a point and the
 * way they are drawn. Input is queued first; pump() or TrackPopupMenu then runs the menu loop that
 * reads it, so a script must also hold the keys that end the menu. Messages to the test window
 * gather in `seen`, which of(), codes() and commands() filter for the checks. `hook` lets a test
 * act from inside the running loop, for example to measure an open popup. Expected coordinates
 * rest on a 1024 by 768 screen, a 4-pixel frame, and a caption and menu strip of 19 pixels each.
 */
#include <cstdlib>
#include <string>

#include "platform/gui/menu.h"
#include "platform/gui/syscolor.h"
#include "tests/platform/gui/drawtest.h"
#include "tests/platform/gui/guitest.h"

namespace {

using namespace guitest;

using Codes = std::vector<uint32_t>;

// Entry numbers as the windowing library makes them: bit 31, bit 30 for a popup of its own,
// the menu number in bits 16-23 and the place in bits 0-15.
constexpr uint32_t kOpen = 0x80020001;
// Menu number 2, place 2: 0x80020002 is bit 31, 2 << 16 and 2.
constexpr uint32_t kSave = 0x80020002;
constexpr uint32_t kGrey = 0x80020003;
constexpr uint32_t kCut = 0x80030001;
constexpr uint32_t kPaste = 0x80030002;
constexpr uint32_t kDeep = 0x80040001;
constexpr uint32_t kLast = 0x80050001;

// Keeps a picture to look at when the environment names a folder.
void keep(const test::Pixels& pixels, const std::string& name) {
    // The driver's name is part of the file name, so runs under different drivers do not overwrite
    // each other's pictures.
    if (const char* folder = std::getenv("TOLVANE_TEST_SHOTS")) {
        const std::string driver = CurrentDriver().Name();
        test::SavePng(pixels,
                      (std::string(folder) + "/menu-" + name + "-" + driver + ".png").c_str());
    }
}

// Menus made by popup() belong to the fixture and are destroyed in TearDown. Those made by bar()
// are not recorded, because SetMenu hands them to a window, which destroys them when it goes.
class Menus : public GuiTest {
protected:
    void TearDown() override {
        GuiTest::TearDown();
        // A test may already have destroyed some of these. DestroyMenu just fails on such a
        // handle, and a menu made later in the same slot has a different handle, so it is not hit
        // by mistake.
        for (HMENU m : menus) DestroyMenu(m);
    }

    HMENU popup() {
        const HMENU m = CreatePopupMenu();
        menus.push_back(m);
        return m;
    }

    // File (Open, Save, a separator, a grey entry), Edit (Cut, Paste checked, More with a
    // submenu holding Deep), Last.
    HMENU bar() {
        const HMENU file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, kOpen, "Open");
        AppendMenu(file, MF_STRING, kSave, "Save");
        AppendMenu(file, MF_SEPARATOR, 0, nullptr);
        // The separator takes a position in the menu but no number here: Grey is at position 3
        // counted from zero, and its number also ends in 3.
        AppendMenu(file, MF_STRING | MF_GRAYED, kGrey, "Grey");
        const HMENU more = CreatePopupMenu();
        AppendMenu(more, MF_STRING, kDeep, "Deep");
        const HMENU edit = CreatePopupMenu();
        AppendMenu(edit, MF_STRING, kCut, "Cut");
        AppendMenu(edit, MF_STRING | MF_CHECKED, kPaste, "Paste");
        AppendMenu(edit, MF_POPUP, more, "More");
        const HMENU last = CreatePopupMenu();
        AppendMenu(last, MF_STRING, kLast, "Only");
        const HMENU top = CreateMenu();
        AppendMenu(top, MF_POPUP, file, "File");
        AppendMenu(top, MF_POPUP, edit, "Edit");
        AppendMenu(top, MF_POPUP, last, "Last");
        return top;
    }

    // A framed window with the bar, active and focused.
    HWND framed(RECT r = {100, 50, 400, 300}) {
        const HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, r);
        SetMenu(w, bar());
        SetFocus(w);
        pump();
        // Drops what creating and focusing the window sent, so a test sees only the messages its
        // own input causes.
        seen.clear();
        return w;
    }

    static std::vector<uint32_t> commands(HWND window) {
        std::vector<uint32_t> out;
        // Keeps all 32 bits of wParam rather than the low word, since the tests must notice a menu
        // number or top bit that gets lost.
        for (const Seen& s : of(window, {WM_COMMAND})) out.push_back(uint32_t(s.wParam));
        return out;
    }

    static void keys(std::initializer_list<uint32_t> vks) {
        for (uint32_t vk : vks) test::Key(vk);
    }

    std::vector<HMENU> menus;
};

TEST_F(Menus, EntriesAreAddedFoundChangedAndTakenOut) {
    const HMENU sub = popup();
    AppendMenu(sub, MF_STRING, 0xC07F0003, "Inner");
    const HMENU m = popup();
    // The list grows as 10, separator, Sub; then 5 goes in at position 0, 7 goes in before command
    // 10, and position 1000, being past the end, appends 20. That gives the six entries in the
    // order of `expected`.
    ASSERT_TRUE(AppendMenu(m, MF_STRING, 10, "Ten"));
    // The number and the text passed with a separator are dropped: it reads back below as number 0
    // with an empty string.
    ASSERT_TRUE(AppendMenu(m, MF_SEPARATOR, 99, "ignored"));
    ASSERT_TRUE(AppendMenu(m, MF_POPUP | MF_GRAYED, sub, "Sub"));
    ASSERT_TRUE(InsertMenu(m, 0, MF_BYPOSITION, 5, "Five"));
    ASSERT_TRUE(InsertMenu(m, 10, MF_BYCOMMAND, 7, "Seven"));
    ASSERT_TRUE(InsertMenu(m, 1000, MF_BYPOSITION, 20, "Twenty"));
    EXPECT_EQ(GetMenuItemCount(m), 6);

    // What each position must read back. An entry with a submenu has no number of its own, so its
    // id is MENU_NO_ITEM, and its state carries the submenu's entry count from bit 8 up: `sub`
    // holds one entry, hence 1 << 8.
    struct Place {
        uint32_t id;
        uint32_t state;
        const char* text;
    };
    const Place expected[] = {{5, MF_STRING, "Five"},
                              {7, MF_STRING, "Seven"},
                              {10, MF_STRING, "Ten"},
                              {0, MF_SEPARATOR, ""},
                              {MENU_NO_ITEM, MF_POPUP | MF_GRAYED | (1 << 8), "Sub"},
                              {20, MF_STRING, "Twenty"}};
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const Place& p = expected[i];
        EXPECT_EQ(GetMenuItemID(m, i), p.id);
        EXPECT_EQ(GetMenuState(m, uint32_t(i), MF_BYPOSITION), p.state);
        char text[32];
        EXPECT_EQ(GetMenuString(m, uint32_t(i), text, sizeof text, MF_BYPOSITION),
                  int32_t(strlen(p.text)));
        EXPECT_STREQ(text, p.text);
    }
    EXPECT_EQ(GetSubMenu(m, 4), sub);
    EXPECT_EQ(GetSubMenu(m, 0), 0u);

    // By command, the search goes down into submenus; the whole 32-bit number counts.
    EXPECT_EQ(CheckMenuItem(m, 0xC07F0003, MF_CHECKED), MF_UNCHECKED);
    // Both calls answer with the state before the change, so this one reports the check mark set
    // by the line above.
    EXPECT_EQ(CheckMenuItem(m, 0xC07F0003, MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(m, 0xC07F0003, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION), MF_GRAYED);
    // This number differs from Inner's only in bits 31 and 30. A search that masked those off
    // would wrongly find the entry.
    EXPECT_EQ(CheckMenuItem(m, 0x007F0003, MF_CHECKED), MENU_NO_ITEM);
    // Six entries take positions 0 to 5, so 6 is the first one out of range.
    EXPECT_EQ(EnableMenuItem(m, 6, MF_BYPOSITION | MF_GRAYED), MENU_NO_ITEM);

    char small[4];
    // Four bytes hold "Twe" and the terminating zero; the answer counts the characters copied.
    // With no buffer, as below, it is the full length, 6.
    EXPECT_EQ(GetMenuString(m, 5, small, sizeof small, MF_BYPOSITION), 3);
    EXPECT_STREQ(small, "Twe");
    EXPECT_EQ(GetMenuString(m, 5, nullptr, 0, MF_BYPOSITION), 6);

    // The entry stays at position 1 while its number, text and state are replaced, so from here on
    // it is found as 8.
    ASSERT_TRUE(ModifyMenu(m, 7, MF_BYCOMMAND | MF_CHECKED, 8, "Eight"));
    EXPECT_EQ(GetMenuItemID(m, 1), 8u);
    EXPECT_EQ(GetMenuState(m, 8, MF_BYCOMMAND), MF_CHECKED);

    // RemoveMenu keeps the submenu; DeleteMenu destroys it.
    ASSERT_TRUE(RemoveMenu(m, 4, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sub));
    ASSERT_TRUE(AppendMenu(m, MF_POPUP, sub, "Again"));
    // Taking out position 4 left five entries, so "Again" was appended at position 5. Deleting it
    // destroys `sub` and brings the count back to five.
    ASSERT_TRUE(DeleteMenu(m, 5, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sub));
    EXPECT_FALSE(DeleteMenu(m, 42, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(m), 5);
}

TEST_F(Menus, BadHandlesAndLoopsAreRefused) {
    const HMENU outer = popup();
    const HMENU inner = popup();
    ASSERT_TRUE(AppendMenu(outer, MF_POPUP, inner, "Inner"));
    // Each row tries to hang `sub` under `menu`. As `inner` is already below `outer`, the second
    // row would close a loop, on which any walk down the submenus would never end.
    struct Case {
        const char* name;
        HMENU menu;
        uintptr_t sub;
    };
    const Case cases[] = {{"itself", outer, outer},
                          {"its own parent", inner, outer},
                          {"no menu", outer, 0x12345},
                          {"into no menu", 0x12345, inner}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the error left by the previous row, so the code read below must come from this
        // call.
        SetLastError(0);
        EXPECT_FALSE(AppendMenu(c.menu, MF_POPUP, c.sub, "x"));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    }

    // A destroyed menu takes its submenus along; its handle fails from then on.
    const HMENU gone = CreatePopupMenu();
    const HMENU goneSub = CreatePopupMenu();
    AppendMenu(gone, MF_POPUP, goneSub, "Sub");
    ASSERT_TRUE(DestroyMenu(gone));
    EXPECT_FALSE(IsMenu(goneSub));
    EXPECT_FALSE(DestroyMenu(gone));
    EXPECT_EQ(GetMenuItemCount(gone), -1);
    EXPECT_EQ(GetMenuItemID(gone, 0), MENU_NO_ITEM);
    EXPECT_EQ(GetMenuItemID(outer, -1), MENU_NO_ITEM);
    EXPECT_EQ(GetSubMenu(outer, -1), 0u);
    // A handle made again in the freed slot is not the old one.
    const HMENU again = popup();
    EXPECT_NE(again, gone);
    EXPECT_FALSE(IsMenu(gone));
}

TEST_F(Menus, TheBarTakesItsStripFromTheClientArea) {
    const HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 400, 300});
    RECT before{};
    GetClientRect(w, &before);
    // Leaves only the messages SetMenu causes, so the last WM_SIZE read below is the one for the
    // smaller client area.
    seen.clear();
    ASSERT_TRUE(SetMenu(w, bar()));
    RECT after{};
    GetClientRect(w, &after);
    EXPECT_EQ(after.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(of(w, {WM_SIZE}).back().lParam, MAKELPARAM(after.right, after.bottom));
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // Window top 50, frame 4, caption 19 and strip 19 put the client area's first row at y 92.
    EXPECT_EQ(origin.y, 50 + 4 + 19 + 19);

    // What AdjustWindowRect gives for a menu is what the window has.
    RECT outer = after;
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, true);
    // Growing the client rectangle by frame, caption and strip must give back the window's own
    // size: 400 - 100 wide and 300 - 50 high.
    EXPECT_EQ(outer.right - outer.left, 300);
    EXPECT_EQ(outer.bottom - outer.top, 250);

    // The strip covers y 73 to 91, so 80 lies in it, 60 in the caption above and 95 in the client
    // area below.
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(200, 80)), HTMENU);
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(200, 60)), HTCAPTION);
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(200, 95)), HTCLIENT);

    const HWND child = make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, w);
    // Made with popup() because the refused SetMenu leaves it without a window to destroy it;
    // TearDown does that instead.
    const HMENU loose = popup();
    SetLastError(0);
    EXPECT_FALSE(SetMenu(child, loose));
    EXPECT_EQ(GetLastError(), ERROR_CHILD_WINDOW_MENU);

    // The bar goes with its window.
    const HMENU m = GetMenu(w);
    const HMENU file = GetSubMenu(m, 0);
    ASSERT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(IsMenu(m));
    EXPECT_FALSE(IsMenu(file));
}

TEST_F(Menus, KeysChooseAnEntryAndItsWholeNumberArrives) {
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;
        std::vector<uint32_t> commands;
    };
    const uint32_t F10 = VK_F1 + 9;
    // Alt or F10 selects File without opening it; Down or Return then opens a popup with its first
    // entry selected. In the submenu case Right goes to Edit, Return opens it on Cut, Up wraps to
    // More, Right opens the submenu on Deep and Return chooses it. A grey entry can be selected
    // but not chosen: Return on it leaves the menu open, so that row needs two Escapes, one for
    // the popup and one for the bar.
    const Case cases[] = {
        {"Alt, Right, Down, Return", {VK_MENU, VK_RIGHT, VK_DOWN, VK_RETURN}, {kCut}},
        {"F10, Down, Down, Return", {F10, VK_DOWN, VK_DOWN, VK_RETURN}, {kSave}},
        {"separators are passed over", {VK_MENU, VK_DOWN, VK_UP, VK_UP, VK_RETURN}, {kSave}},
        {"Left wraps round the bar", {VK_MENU, VK_LEFT, VK_DOWN, VK_RETURN}, {kLast}},
        {"Right moves along with a popup open", {VK_MENU, VK_DOWN, VK_RIGHT, VK_RETURN}, {kCut}},
        {"Right opens a submenu",
         {VK_MENU, VK_RIGHT, VK_RETURN, VK_UP, VK_RIGHT, VK_RETURN},
         {kDeep}},
        {"Left closes a submenu",
         {VK_MENU, VK_RIGHT, VK_DOWN, VK_UP, VK_RIGHT, VK_LEFT, VK_UP, VK_RETURN},
         {kPaste}},
        {"a grey entry cannot be chosen",
         {VK_MENU, VK_DOWN, VK_UP, VK_RETURN, VK_ESCAPE, VK_ESCAPE},
         {}},
        {"Escape backs out a level at a time, and sends nothing",
         {VK_MENU, VK_DOWN, VK_ESCAPE, VK_DOWN, VK_ESCAPE, VK_ESCAPE},
         {}},
        {"Alt again leaves", {VK_MENU, VK_DOWN, VK_MENU}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = framed();
        for (uint32_t vk : c.keys) test::Key(vk);
        ASSERT_TRUE(pump());
        EXPECT_EQ(commands(w), c.commands);
        // "#32768" is the window class of popup menus, so finding none shows that every popup
        // window was closed.
        EXPECT_EQ(FindWindow("#32768", nullptr), 0u);
        EXPECT_EQ(GetCapture(), 0u);
        // Once the menu is left, keys reach the window again.
        seen.clear();
        test::Key('A');
        ASSERT_TRUE(pump());
        EXPECT_EQ(codes(w, {WM_KEYDOWN}), (Codes{WM_KEYDOWN}));
        DestroyWindow(w);
    }
}

// Alt alone opens the bar on its release; a key pressed while Alt is held makes it no Alt
// alone, whether the default procedure sees that key or the window takes it itself (as an
// accelerator does): the key typed next reaches the window, not the bar.
TEST_F(Menus, AKeyPressedWhileAltIsHeldLeavesTheBarClosed) {
    struct Case {
        const char* name;
        bool taken;
    };
    const Case cases[] = {
        {"the default procedure sees the key", false},
        {"the window takes the key", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = framed();
        // Returning true takes the message, so the default procedure never sees the key; returning
        // false lets it through.
        hook = [&c](HWND, uint32_t message, WPARAM wParam, LPARAM, LRESULT&) {
            return c.taken && message == WM_SYSKEYDOWN && wParam == 'U';
        };
        // U arrives as WM_SYSKEYDOWN because Alt is held, so the single WM_KEYDOWN expected below
        // can only be the A that follows.
        test::KeyWith('U', false, false, true);
        test::Key('A');
        ASSERT_TRUE(pump());
        // The hook refers to this round's `c`, and DestroyWindow below sends messages too, so it
        // is removed first.
        hook = nullptr;
        EXPECT_EQ(codes(w, {WM_KEYDOWN}), (Codes{WM_KEYDOWN}));
        EXPECT_TRUE(of(w, {WM_INITMENUPOPUP}).empty());
        EXPECT_EQ(GetCapture(), 0u);
        DestroyWindow(w);
    }
}

TEST_F(Menus, APopupIsToldBeforeItShows) {
    const HWND w = framed();
    const HMENU edit = GetSubMenu(GetMenu(w), 1);
    // Right moves to Edit and Down opens it; the first Escape closes the popup and the second
    // leaves the bar.
    keys({VK_MENU, VK_RIGHT, VK_DOWN, VK_ESCAPE, VK_ESCAPE});
    ASSERT_TRUE(pump());
    const auto told = of(w, {WM_INITMENUPOPUP});
    ASSERT_EQ(told.size(), 1u);
    // wParam holds the popup's handle, and the low word of lParam its position in the bar, 1 for
    // Edit.
    EXPECT_EQ(told[0].wParam, edit);
    EXPECT_EQ(told[0].lParam, MAKELPARAM(1, 0));
}

TEST_F(Menus, WhatTheWindowDoesWhileAPopupOpensIsSurvived) {
    struct Case {
        const char* name;
        // Called while WM_INITMENUPOPUP is being handled, which is before the popup shows, so
        // whatever it destroys or adds is gone or present when the menu loop goes on.
        std::function<void(HWND window, HMENU popup)> told;
        std::vector<uint32_t> commands;
    };
    const Case cases[] = {
        {"the window goes", [](HWND w, HMENU) { DestroyWindow(w); }, {}},
        {"the popup's menu goes", [](HWND, HMENU m) { DestroyMenu(m); }, {}},
        {"an entry is added, and chosen",
         [](HWND, HMENU m) { AppendMenu(m, MF_STRING, 0x80029999, "Added"); },
         {0x80029999}},
        {"a second menu is refused, the first runs on",
         [](HWND w, HMENU m) {
             SetLastError(0);
             EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 0, 0, 0, w, nullptr), 0u);
             EXPECT_EQ(GetLastError(), ERROR_POPUP_ALREADY_ACTIVE);
         },
         {kSave}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = framed();
        hook = [&](HWND window, uint32_t message, WPARAM wParam, LPARAM, LRESULT&) {
            if (message == WM_INITMENUPOPUP) c.told(window, HMENU(wParam));
            return false;
        };
        // File opens with Open selected; Up wraps to its last entry, Up again to Save (past the
        // grey one when nothing was added).
        keys({VK_MENU, VK_DOWN, VK_UP, VK_RETURN, VK_UP, VK_RETURN, VK_ESCAPE, VK_ESCAPE});
        ASSERT_TRUE(pump());
        hook = nullptr;
        EXPECT_EQ(commands(w), c.commands);
        EXPECT_EQ(FindWindow("#32768", nullptr), 0u);
        EXPECT_EQ(GetCapture(), 0u);
        // In the first case the hook has already destroyed the window.
        if (IsWindow(w)) DestroyWindow(w);
        // A menu that ends early may leave keys of the script unread; they must not run into the
        // next case.
        ClearInput();
    }
}

// A popup at a point: four entries numbered as a popup of its own numbers them, the second
// grey. Entries are SM_CYMENU high inside a 3-pixel border.
class PopupAt : public Menus {
protected:
    HMENU four() {
        const HMENU m = popup();
        AppendMenu(m, MF_STRING, 0xC07F0001, "One");
        AppendMenu(m, MF_STRING | MF_GRAYED, 0xC07F0002, "Two (grey)");
        AppendMenu(m, MF_STRING | MF_CHECKED, 0xC07F0003, "Three");
        // Here the separator counts as a place, so the entry after it is numbered 5 and not 4.
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, 0xC07F0005, "Five");
        return m;
    }
    // The middle of a row, with places counted from zero: entryY(2) is 200 + 3 + 38 + 9 = 250,
    // inside Three. It holds for the rows above the separator, as a separator is lower than 19
    // pixels.
    static int32_t entryY(int32_t place) { return kY + 3 + place * 19 + 9; }
    static constexpr int32_t kX = 300;
    static constexpr int32_t kY = 200;
};

TEST_F(PopupAt, TheThirdEntryArrivesWithAllThirtyTwoBits) {
    struct Case {
        const char* name;
        std::function<void()> input;
        uint32_t flags;
        uint32_t answer;
        std::vector<uint32_t> commands;
    };
    // A popup at a point opens with nothing selected, unlike one opened from the bar by key, so
    // three Downs are needed: One, the grey Two, then Three. Without TPM_RETURNCMD the answer is 1
    // even when a click outside chose nothing, and the choice arrives as a command; with it the
    // answer is the entry's number, or 0, and no command is sent.
    const Case cases[] = {
        {"keys",
         [] {
             keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
         },
         0,
         1,
         {0xC07F0003}},
        {"keys, answered",
         [] {
             keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
         },
         TPM_RETURNCMD,
         0xC07F0003,
         {}},
        {"a click", [] { test::Click(kX + 20, entryY(2)); }, 0, 1, {0xC07F0003}},
        {"a right click chooses with TPM_RIGHTBUTTON",
         [] { test::Click(kX + 20, entryY(2), Button::Right); },
         TPM_RIGHTBUTTON | TPM_RETURNCMD,
         0xC07F0003,
         {}},
        {"a right click does not without it",
         [] {
             // Without TPM_RIGHTBUTTON this click leaves the popup open, so an Escape must follow
             // or TrackPopupMenu would not return.
             test::Click(kX + 20, entryY(2), Button::Right);
             test::Key(VK_ESCAPE);
         },
         TPM_RETURNCMD,
         0,
         {}},
        {"a grey entry clicked",
         [] {
             test::Click(kX + 20, entryY(1));
             test::Key(VK_ESCAPE);
         },
         TPM_RETURNCMD,
         0,
         {}},
        {"a click outside", [] { test::Click(kX - 50, kY - 50); }, 0, 1, {}},
        {"Escape", [] { test::Key(VK_ESCAPE); }, TPM_RETURNCMD, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 400, 300});
        pump();
        seen.clear();
        const HMENU m = four();
        // Queued before the call, because TrackPopupMenu does not return until the menu is over.
        c.input();
        EXPECT_EQ(TrackPopupMenu(m, c.flags, kX, kY, 0, w, nullptr), c.answer);
        // The command comes afterwards, through the queue.
        EXPECT_TRUE(commands(w).empty());
        ASSERT_TRUE(pump());
        EXPECT_EQ(commands(w), c.commands);
        EXPECT_EQ(FindWindow("#32768", nullptr), 0u);
        DestroyWindow(w);
    }
}

TEST_F(PopupAt, APopupStaysOnTheScreenAndNeverTakesTheActivation) {
    const HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 400, 300});
    pump();
    RECT shown{};
    HWND active = 0;
    test::Pixels picture;
    hook = [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        // The popup is not on the screen yet at this point. The posted WM_USER comes back through
        // the menu's own loop once it is, and that is when it can be found and measured.
        if (message == WM_INITMENUPOPUP) PostMessage(w, WM_USER, 0, 0);
        if (message == WM_USER) {
            const HWND shownPopup = FindWindow("#32768", nullptr);
            GetWindowRect(shownPopup, &shown);
            active = GetActiveWindow();
            // Has the popup paint now, so that the picture does not miss drawing that is still
            // pending.
            UpdateWindow(shownPopup);
            picture = test::ReadWindow(shownPopup);
        }
        return false;
    };
    // This Escape is in the queue before the popup opens. The test relies on the loop serving the
    // posted WM_USER ahead of it; otherwise the popup would be closed before it was measured.
    test::Key(VK_ESCAPE);
    EXPECT_EQ(TrackPopupMenu(four(), TPM_RETURNCMD, 1020, 760, 0, w, nullptr), 0u);
    keep(picture, "popup-at");
    // The grey entry is embossed: shadow and highlight, no menu text colour.
    int32_t shadow = 0;
    int32_t black = 0;
    // Looks at the second row only, y 22 to 40, inside the 3-pixel border. Each comparison adds 0
    // or 1, so the sums count pixels.
    for (int32_t x = 3; x < picture.width - 3; ++x) {
        for (int32_t y = 3 + 19; y < 3 + 38; ++y) {
            shadow += picture.ColorAt(x, y) == GetSysColor(COLOR_3DSHADOW);
            black += picture.ColorAt(x, y) == GetSysColor(COLOR_MENUTEXT);
        }
    }
    EXPECT_GT(shadow, 20);
    EXPECT_EQ(black, 0);
    EXPECT_EQ(active, w);
    // Too near the corner: it opens up and to the left of the point instead.
    EXPECT_EQ(shown.right, 1020);
    EXPECT_EQ(shown.bottom, 760);
    EXPECT_GT(shown.right - shown.left, 40);
}

TEST_F(Menus, PopupsOpenOnTheSideThatFits) {
    std::vector<RECT> shown;
    HWND w = 0;
    // Captures `w` by reference, as the test uses two windows in turn and WM_USER must go to the
    // current one.
    hook = [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_INITMENUPOPUP) PostMessage(w, WM_USER, 0, 0);
        if (message == WM_USER) {
            RECT r{};
            GetWindowRect(FindWindow("#32768", nullptr), &r);
            shown.push_back(r);
        }
        return false;
    };

    // At the foot of the screen File opens above the bar, whose strip starts at y 723.
    w = framed({100, 700, 400, 768});
    keys({VK_MENU, VK_DOWN, VK_ESCAPE, VK_ESCAPE});
    ASSERT_TRUE(pump());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].bottom, 723);
    // The popup lines up with the first bar entry, just inside the frame: 100 + 4.
    EXPECT_EQ(shown[0].left, 104);

    // At its right edge Edit is pushed back onto the screen, and its submenu opens on its left.
    shown.clear();
    DestroyWindow(w);
    w = framed({900, 50, 1024, 300});
    // Down opens Edit on Cut, Up wraps to More and Right opens its submenu. The three Escapes
    // close the submenu, the popup and the bar, so `shown` gets exactly two rectangles, Edit's
    // first.
    keys({VK_MENU, VK_RIGHT, VK_DOWN, VK_UP, VK_RIGHT, VK_ESCAPE, VK_ESCAPE, VK_ESCAPE});
    ASSERT_TRUE(pump());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].right, 1024);
    // The submenu overlaps its parent by the width of the 3-pixel border.
    EXPECT_EQ(shown[1].right, shown[0].left + 3);
}

TEST_F(Menus, EmptyMenusDoNothing) {
    const HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 400, 300});
    pump();
    const HMENU empty = popup();
    EXPECT_EQ(TrackPopupMenu(empty, 0, 10, 10, 0, w, nullptr), 0u);
    EXPECT_EQ(TrackPopupMenu(empty, TPM_RETURNCMD, 10, 10, 0, w, nullptr), 0u);
    EXPECT_EQ(TrackPopupMenu(0x777, 0, 10, 10, 0, w, nullptr), 0u);

    // An empty bar shows its strip; Alt does nothing, nor does a pulldown with no entries.
    const HMENU top = CreateMenu();
    ASSERT_TRUE(SetMenu(w, top));
    SetFocus(w);
    seen.clear();
    keys({VK_MENU, VK_DOWN, VK_RETURN});
    ASSERT_TRUE(pump());
    EXPECT_TRUE(of(w, {WM_INITMENUPOPUP, WM_COMMAND}).empty());
    AppendMenu(top, MF_POPUP, CreatePopupMenu(), "Nothing");
    // With one entry in the bar Alt does enter it, so an Escape is added to leave it again.
    keys({VK_MENU, VK_DOWN, VK_RETURN, VK_ESCAPE});
    ASSERT_TRUE(pump());
    EXPECT_TRUE(commands(w).empty());
    EXPECT_EQ(FindWindow("#32768", nullptr), 0u);
}

TEST_F(Menus, TheMouseOpensTheBarAndChooses) {
    // The strip lies under the caption, y 73-91 for this window, File first from x 104; its
    // popup opens below it: Open at y 95-113, Save 114-132, the separator, Grey 142-160.
    struct Case {
        const char* name;
        std::function<void()> input;
        std::vector<uint32_t> commands;
    };
    // The clicks at y 80 hit File in the strip; in its popup y 123 is Save, 151 is Grey and 100 is
    // Open.
    const Case cases[] = {
        {"File, then Save", [] { test::Click(112, 80), test::Click(120, 123); }, {kSave}},
        {"File twice closes it", [] { test::Click(112, 80), test::Click(112, 80); }, {}},
        {"a click outside", [] { test::Click(112, 80), test::Click(300, 250); }, {}},
        {"a grey entry",
         [] {
             test::Click(112, 80), test::Click(120, 151);
             // A click on the grey entry leaves the menu running, so it has to be closed by key:
             // popup first, then bar.
             keys({VK_ESCAPE, VK_ESCAPE});
         },
         {}},
        {"a press on Save, released on Open",
         [] {
             test::Click(112, 80);
             test::MouseMove(120, 123);
             InputButton(Button::Left, true);
             test::MouseMove(120, 100);
             // The entry under the release counts, not the one under the press.
             InputButton(Button::Left, false);
         },
         {kOpen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HWND w = framed();
        c.input();
        ASSERT_TRUE(pump());
        EXPECT_EQ(commands(w), c.commands);
        // One popup in each case: the second click on File must close it, not close it and open it
        // again.
        EXPECT_EQ(of(w, {WM_INITMENUPOPUP}).size(), 1u);
        EXPECT_EQ(FindWindow("#32768", nullptr), 0u);
        DestroyWindow(w);
    }
}

// Takes a picture of the window (frame and bar) and of the open popup while the menu runs.
struct Shots {
    test::Pixels frame;
    test::Pixels popup;
};

TEST_F(Menus, TheBarAndItsPopupsAreDrawn) {
    const HWND w = framed();
    ASSERT_TRUE(pump());
    const test::Pixels plain = test::ReadOuter(w);
    ASSERT_GT(plain.width, 0);
    keep(plain, "bar");
    const COLORREF face = GetSysColor(COLOR_MENU);
    // The strip's background, below the caption and above the client area.
    EXPECT_EQ(plain.ColorAt(390, 4 + 19 + 2), face);
    // Text is drawn in the first entry.
    bool ink = false;
    // The picture starts at the window's outer corner, so the strip is y 23 to 41 and File's text
    // begins to the right of the 4-pixel frame.
    for (int32_t x = 4; x < 40; ++x) {
        for (int32_t y = 23; y < 42; ++y)
            ink = ink || plain.ColorAt(x, y) == GetSysColor(COLOR_MENUTEXT);
    }
    EXPECT_TRUE(ink);

    Shots shots;
    hook = [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_INITMENUPOPUP) PostMessage(w, WM_USER, 0, 0);
        if (message == WM_USER) {
            const HWND shown = FindWindow("#32768", nullptr);
            UpdateWindow(shown);
            // Both pictures are taken in the same call, so they show the bar and its popup at one
            // moment, while Edit and Cut are selected.
            shots.frame = test::ReadOuter(w);
            shots.popup = test::ReadWindow(shown);
        }
        return false;
    };
    // Edit, with Cut selected; Paste is checked, More has an arrow.
    keys({VK_MENU, VK_RIGHT, VK_DOWN, VK_ESCAPE, VK_ESCAPE});
    ASSERT_TRUE(pump());
    ASSERT_GT(shots.popup.width, 0);
    keep(shots.frame, "bar-open");
    keep(shots.popup, "popup");
    const COLORREF lit = GetSysColor(COLOR_HIGHLIGHT);
    // The selected bar entry and the first popup entry are lit; the popup's edge is raised.
    int32_t litBar = 0;
    // Row 24 is just below the strip's upper edge, where the selection's background shows.
    for (int32_t x = 4; x < 200; ++x) litBar += shots.frame.ColorAt(x, 4 + 19 + 1) == lit;
    EXPECT_GT(litBar, 10);
    // Row 4 lies in the first entry, Cut, which is selected; row 23 on the next line lies in
    // Paste, which is not and keeps the menu colour.
    EXPECT_EQ(shots.popup.ColorAt(shots.popup.width / 2, 3 + 1), lit);
    EXPECT_EQ(shots.popup.ColorAt(shots.popup.width / 2, 3 + 19 + 1), face);
    EXPECT_EQ(shots.popup.ColorAt(1, 1), GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(shots.popup.ColorAt(shots.popup.width - 1, 5), GetSysColor(COLOR_3DDKSHADOW));
    // The check mark of Paste lies in the left column.
    int32_t tick = 0;
    // Paste is the second row, y 22 to 40. Stopping at x 21 keeps to the check mark's column, so
    // the entry's text is not counted.
    for (int32_t x = 3; x < 21; ++x) {
        for (int32_t y = 22; y < 41; ++y)
            tick += shots.popup.ColorAt(x, y) == GetSysColor(COLOR_MENUTEXT);
    }
    EXPECT_GT(tick, 8);

    // Once the menu is left the bar is plain again.
    const test::Pixels after = test::ReadOuter(w);
    int32_t litAfter = 0;
    for (int32_t x = 4; x < 200; ++x) litAfter += after.ColorAt(x, 4 + 19 + 1) == lit;
    EXPECT_EQ(litAfter, 0);
}

TEST_F(Menus, LongTextsAndManyEntriesStayInBounds) {
    const std::string longText(10000, 'W');
    const HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 50, 400, 300});
    const HMENU top = CreateMenu();
    const HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 1, longText.c_str());
    // With the long entry that makes 201 rows; at 19 pixels each they would need 3819 pixels, far
    // more than the 768 of the screen.
    for (uint32_t i = 0; i < 200; ++i) AppendMenu(sub, MF_STRING, 100 + i, "many");
    AppendMenu(top, MF_POPUP, sub, longText.c_str());
    ASSERT_TRUE(SetMenu(w, top));
    SetFocus(w);
    pump();
    RECT shown{};
    hook = [&](HWND, uint32_t message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_INITMENUPOPUP) PostMessage(w, WM_USER, 0, 0);
        if (message == WM_USER) GetWindowRect(FindWindow("#32768", nullptr), &shown);
        return false;
    };
    // Down opens the popup with its first entry selected, so Return chooses the long one, number
    // 1.
    keys({VK_MENU, VK_DOWN, VK_RETURN});
    ASSERT_TRUE(pump());
    // at() throws when no command arrived, which fails the test instead of reading past an empty
    // list.
    EXPECT_EQ(of(w, {WM_COMMAND}).at(0).wParam, 1u);
    EXPECT_LE(shown.right - shown.left, 1024);
    EXPECT_LE(shown.bottom - shown.top, 768);
    EXPECT_GE(shown.left, 0);
    EXPECT_GE(shown.top, 0);
    keep(test::ReadOuter(w), "long");
}

}  // namespace
