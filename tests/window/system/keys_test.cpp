/*
 * Checks how a virtual key with other keys held turns into an event's code, key and modifiers, and
 * how a translation table turns typed key strings into command strings. The key cases share one
 * helper that resets the gui layer's key state, presses the held keys and translates a fresh
 * event, so no case leans on the one before. The table tests fill a CTranslate of their own
 * through AssignKeys or the SetTranslate calls, then read back what was stored or run a buffer
 * through TranslateString, which rewrites the buffer in place.
 */
#include <cstring>

#include "tests/window/system/wdtest.h"

namespace {

class Keys : public wdtest::WindowTest {};

// What translation leaves in the event. A code of 0 means nothing is left to deliver, though the
// key is still translated: F5 released gives code 0 with key 0x8275.
struct Pressed {
    uint32_t code;
    uint32_t key;
    uint32_t mods;
};

// The key-down or key-up event of a virtual key with the given keys held.
Pressed press(uint32_t vk, std::initializer_list<uint32_t> held, uint32_t what = WDE_KEYDOWN) {
    // The key state lives in the gui layer and outlasts a call, so without the reset a Shift or
    // Caps Lock toggle of one case would change the next.
    gui::ResetKeys();
    // Pressing Caps Lock also flips its toggle, so listing it as held is enough to turn capitals
    // on.
    for (uint32_t k : held) gui::KeyDown(k);
    CEvent event(nullptr, nullptr, what, nullptr, 0);
    event.SetKey(vk);
    CKey::TranslateKey(event);
    return {event.What(), event.Key(), event.GetMods()};
}

TEST_F(Keys, KeyTranslationGivesCharactersAndCommandCodesWithModifiers) {
    struct Case {
        const char* name;
        uint32_t vk;
        // The list does not own its elements: a copy of a Case shares them and must not outlive
        // the cases array.
        std::initializer_list<uint32_t> held;
        uint32_t what;
        Pressed expected;
    } cases[] = {
        {"a", 'A', {}, WDE_KEYDOWN, {WDE_KEYDOWN, 'a', 0}},
        {"Shift+A", 'A', {gui::VK_SHIFT}, WDE_KEYDOWN, {WDE_KEYDOWN, 'A', 0}},
        {"Caps+Shift+A", 'A', {gui::VK_CAPITAL, gui::VK_SHIFT}, WDE_KEYDOWN, {WDE_KEYDOWN, 'a', 0}},
        {"Caps+A", 'A', {gui::VK_CAPITAL}, WDE_KEYDOWN, {WDE_KEYDOWN, 'A', 0}},
        {"Ctrl+A", 'A', {gui::VK_CONTROL}, WDE_KEYDOWN, {WDE_KEYDOWN, 'A', WDK_CTRL}},
        {"Alt+a", 'A', {gui::VK_MENU}, WDE_KEYDOWN, {WDE_KEYDOWN, 'A', WDK_ALT}},
        {"Shift+1", '1', {gui::VK_SHIFT}, WDE_KEYDOWN, {WDE_KEYDOWN, '!', 0}},
        {"Shift+;", gui::VK_OEM_1, {gui::VK_SHIFT}, WDE_KEYDOWN, {WDE_KEYDOWN, ':', WDK_SHIFT}},
        {"Shift+F5", gui::VK_F1 + 4, {gui::VK_SHIFT}, WDE_KEYDOWN, {WDE_FUNKEY, 0x8275, WDK_SHIFT}},
        {"F5 released", gui::VK_F1 + 4, {}, WDE_KEYUP, {0, 0x8275, 0}},
        {"F24", gui::VK_F24, {}, WDE_KEYDOWN, {WDE_FUNKEY, WDE_F24, 0}},
        {"Return", gui::VK_RETURN, {}, WDE_KEYDOWN, {WDE_CMDKEY, WDE_RETURN, 0}},
        {"Return released", gui::VK_RETURN, {}, WDE_KEYUP, {0, WDE_RETURN, 0}},
        {"Ctrl+Home",
         gui::VK_HOME,
         {gui::VK_CONTROL},
         WDE_KEYDOWN,
         {WDE_CMDKEY, WDE_HOME, WDK_CTRL}},
        // A key that moves keeps Shift, though its virtual key reads as punctuation ("'" for
        // Right, "$" for Home); other command keys drop it as before.
        {"Shift+Right", gui::VK_RIGHT, {gui::VK_SHIFT}, WDE_KEYDOWN,
         {WDE_CMDKEY, WDE_RIGHT, WDK_SHIFT}},
        {"Shift+Home", gui::VK_HOME, {gui::VK_SHIFT}, WDE_KEYDOWN,
         {WDE_CMDKEY, WDE_HOME, WDK_SHIFT}},
        {"Shift+Page Down", gui::VK_NEXT, {gui::VK_SHIFT}, WDE_KEYDOWN,
         {WDE_CMDKEY, WDE_PAGEDOWN, WDK_SHIFT}},
        {"Shift+Delete", gui::VK_DELETE, {gui::VK_SHIFT}, WDE_KEYDOWN, {WDE_CMDKEY, WDE_DELETE, 0}},
        {"keypad 7, Num Lock",
         gui::VK_NUMPAD0 + 7,
         {gui::VK_NUMLOCK},
         WDE_KEYDOWN,
         {WDE_CMDKEY, WDE_HOME, 0}},
        {"keypad 7", gui::VK_NUMPAD0 + 7, {}, WDE_KEYDOWN, {WDE_KEYDOWN, '7', 0}},
        {"no code", 0xE5, {}, WDE_KEYDOWN, {0, 0xE5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pressed got = press(c.vk, c.held, c.what);
        EXPECT_EQ(got.code, c.expected.code);
        EXPECT_EQ(got.key, c.expected.key);
        EXPECT_EQ(got.mods, c.expected.mods);
    }
}

// Bit 0 of the state is the toggle and bit 15 says the key is down. The first press and release
// leave 1, toggled on and up; the second press toggles it off while it is down, which gives
// 0x8000. The cast compares the bits whatever the sign of the result.
TEST_F(Keys, CapsLockReportsItsToggleNotItsKey) {
    gui::ResetKeys();
    gui::KeyDown(gui::VK_CAPITAL);
    gui::KeyUp(gui::VK_CAPITAL);
    EXPECT_EQ(gui::GetKeyState(gui::VK_CAPITAL), 1);
    gui::KeyDown(gui::VK_CAPITAL);
    EXPECT_EQ(uint16_t(gui::GetKeyState(gui::VK_CAPITAL)), 0x8000);
    EXPECT_EQ(CKey::TranslateCmdKey(WDE_BACKSPACE), 0xB1);
    EXPECT_EQ(CKey::TranslateCmdKey(WDE_DELETE), 0xC4);
    EXPECT_EQ(CKey::TranslateCmdKey(WDE_HELP), 0xA3);
    // A plain virtual key is not one of the translated function key codes, so the answer is 0.
    EXPECT_EQ(CKey::TranslateFunKey(gui::VK_F1), 0u);
}

TEST(Translate, AssignedBindingsTranslateTypedKeys) {
    TPtr<CTranslate> t(new CTranslate);
    EXPECT_TRUE(t->AssignKeys("^,K,B", "markBlockBegin, markBlockEnd"));
    // The ^ is stored as the byte 0x02 in front of the keys. In such literals a hex escape takes
    // in every hex digit after it, so a B directly after \x02 would need a split literal; K ends
    // the escape here.
    EXPECT_EQ(t->Keys(0), "\x02KB");
    EXPECT_EQ(t->Command(0), "\xA0\xA1");
    EXPECT_EQ(t->NavFlag(0), 1);

    // These bytes only begin a binding, so the answer is trWait and the buffer stays as it is. The
    // caller appends the next key and asks again, until the whole binding is replaced by its
    // commands.
    char buffer[16] = "\x02K";
    EXPECT_EQ(t->TranslateString(buffer, sizeof buffer), trWait);
    EXPECT_STREQ(buffer, "\x02K");
    std::strcat(buffer, "B");
    EXPECT_EQ(t->TranslateString(buffer, sizeof buffer), trFound);
    EXPECT_STREQ(buffer, "\xA0\xA1");

    // Plain characters pass through; an unbound control sequence is no binding.
    char typed[16] = "ab";
    // Finding is not the same as matching a binding: plain text answers trFound too, unchanged.
    EXPECT_EQ(t->TranslateString(typed, sizeof typed), trFound);
    EXPECT_STREQ(typed, "ab");
    char unbound[16] = "\x02Q";
    EXPECT_EQ(t->TranslateString(unbound, sizeof unbound), trNone);
    char empty[4] = "";
    EXPECT_EQ(t->TranslateString(empty, sizeof empty), 0);
    // The way back from commands to keys needs the whole command string; its first byte alone
    // finds nothing.
    EXPECT_STREQ(t->GetTranslate("\xA0\xA1"), "\x02KB");
    EXPECT_EQ(t->GetTranslate("\xA0"), nullptr);
}

// Modifiers add up in one byte: @ is 0x01, ^ is 0x02, $ is 0x08, and 0x10 marks a function key,
// whose number follows. So "^, $ ,End" starts with 0x0A, "~^F5~" is 0x12 0x05 and "~@$F2~,X" is
// 0x19 0x02 X.
TEST(Translate, NamesBecomeKeyBytesAndFunctionKeys) {
    struct Case {
        const char* name;
        const char* keys;
        const char* commands;
        const char* stored;
        uint8_t nav;
    } cases[] = {
        {"key name", "cHome", "topOfBuffer", "\xAF", 1},
        {"case ignored", "chome", "TOPOFBUFFER", "\xAF", 1},
        {"navigation mark", "Up | N", "upLine", "\xBB", 0},
        {"written function key", "~^F5~", "gotoLine", "\x12\x05", 1},
        {"bare function key", "F12", "gotoLine", "\x10\x0C", 1},
        {"function key then key", "~@$F2~,X", "split", "\x19\x02X", 1},
        {"single letter upper-cased", "^,q", "deleteLine", "\x02Q", 1},
        {"shift before a command key", "$,Left", "markLeftChar", "\x08\xBD", 1},
        {"ctrl and shift", "^, $ ,End", "markAlong,bottomOfBuffer", "\x0A\xC0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CTranslate> t(new CTranslate);
        ASSERT_TRUE(t->AssignKeys(c.keys, c.commands));
        EXPECT_EQ(t->Keys(0), c.stored);
        EXPECT_EQ(t->NavFlag(0), c.nav);
        // The stored bytes go back in as typed keys, so each case also shows that its binding can
        // be found again.
        char buffer[16];
        std::strcpy(buffer, c.stored);
        EXPECT_EQ(t->TranslateString(buffer, sizeof buffer), trFound);
        EXPECT_EQ(std::string(buffer), t->Command(0));
    }
}

TEST(Translate, RefusedBindingsLeaveTheTableAsItWas) {
    // One table serves all cases on purpose: a refused binding that left anything behind would
    // show in Used().
    TPtr<CTranslate> t(new CTranslate);
    struct Case {
        const char* name;
        const char* keys;
        const char* commands;
    } cases[] = {
        {"unknown command", "^,K", "markBlock"},
        {"unknown key name", "cHomer", "topOfBuffer"},
        {"empty key", "^,,K", "split"},
        {"bad function key", "~F25~", "split"},
        {"keys too long", "A,B,C,D,E,F,G,H", "split"},
        {"command too long", "^,K", "split,split,split,split,split,split,split,split"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(t->AssignKeys(c.keys, c.commands));
        EXPECT_EQ(t->Used(), 0);
    }
    EXPECT_EQ(t->SetTranslateInput("", ntPlain), -1);
    EXPECT_FALSE(t->SetTranslateOutput("x", -1));
}

// Inserting answers the position taken at that moment, and later inserts shift it. AB goes in at
// 0, the shorter X pushes it to 1, and AA lands between them at 1, which leaves AB at 2.
TEST(Translate, BindingsSortByLengthThenBytes) {
    TPtr<CTranslate> t(new CTranslate);
    EXPECT_EQ(t->SetTranslateInput('A', 'B', ntPlain), 0);
    EXPECT_EQ(t->SetTranslateInput('X', ntPlain), 0);
    EXPECT_EQ(t->SetTranslateInput('A', 'A', ntPlain), 1);
    EXPECT_EQ(t->Keys(0), "X");
    EXPECT_EQ(t->Keys(1), "AA");
    EXPECT_EQ(t->Keys(2), "AB");
    EXPECT_TRUE(t->SetTranslateOutput('\x90', '\x91', 2));
    EXPECT_EQ(t->Command(2), "\x90\x91");

    // A full table drops its last entry for one that sorts before it, and refuses one after.
    TPtr<CTranslate> full(new CTranslate);
    // The keys K, A to Z, a to z rise with i, so each new one goes to the end and the table fills
    // in order.
    for (int i = 0; i < CTranslate::entries; ++i) {
        const char keys[4] = {'K', char('A' + i / 26), char('a' + i % 26), 0};
        ASSERT_GE(full->SetTranslateInput(keys, ntPlain), 0);
    }
    EXPECT_EQ(full->SetTranslateInput("ZZZ", ntPlain), -1);
    EXPECT_EQ(full->SetTranslateInput('Q', ntPlain), 0);
    EXPECT_EQ(full->Used(), CTranslate::entries);
    // KHq is i = 7 * 26 + 16 = 198. The one-byte Q went to the front and pushed out KHr, i = 199,
    // the last entry until then.
    EXPECT_EQ(full->Keys(CTranslate::entries - 1), "KHq");
    full->ClearTranslate();
    EXPECT_EQ(full->Used(), 0);
}

}  // namespace
