/*
 * Turns virtual key events into the program's own key codes, and translates typed key sequences
 * into editor command bytes through a table of bindings. CKey reads the modifier state, looks the
 * key up in a plain or a shifted table and rewrites the event in place. CTranslate keeps its used
 * entries packed at the front, shorter key sequences first and equal lengths in byte order;
 * insertion, search and counting all rely on that. AssignKeys parses a written binding into bytes
 * and stores it, while TranslateString encodes the typed text, matches it piece by piece and
 * writes the result back into the caller's buffer.
 */
#include "window/system/graphics/keys.h"

#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "base/core/strings.h"
#include "platform/gui/input.h"
#include "window/editing/commands.h"
#include "window/system/events/codes.h"
#include "window/system/events/event.h"

namespace {

using gui::GetKeyState;

// Covers the virtual keys 0 to 223, enough for the highest punctuation key used below; keyCode
// tests the bound before it indexes.
constexpr uint32_t tableSize = 224;
using KeyTable = std::array<uint32_t, tableSize>;

// GetKeyState reports a key that is down in its high bit and a lock key's on state in its low bit,
// so Shift, Ctrl and Alt are read here and the locks through toggled.
bool held(uint32_t vk) { return GetKeyState(vk) & 0x8000; }
bool toggled(uint32_t vk) { return GetKeyState(vk) & 0x0001; }

// The codes that do not depend on Shift: command keys, function keys, keypad characters.
void fillCommon(KeyTable& t) {
    t[gui::VK_BACK] = WDE_BACKSPACE;
    t[gui::VK_TAB] = WDE_TAB;
    t[gui::VK_CLEAR] = WDE_CLEAR;
    t[gui::VK_RETURN] = WDE_RETURN;
    t[gui::VK_ESCAPE] = WDE_ESCAPE;
    t[gui::VK_END] = WDE_END;
    t[gui::VK_HOME] = WDE_HOME;
    t[gui::VK_PRIOR] = WDE_PAGEUP;
    t[gui::VK_NEXT] = WDE_PAGEDOWN;
    t[gui::VK_LEFT] = WDE_LEFT;
    t[gui::VK_UP] = WDE_UP;
    t[gui::VK_RIGHT] = WDE_RIGHT;
    t[gui::VK_DOWN] = WDE_DOWN;
    t[gui::VK_INSERT] = WDE_INSERT;
    t[gui::VK_DELETE] = WDE_DELETE;
    t[gui::VK_HELP] = WDE_HELP;
    t[gui::VK_SPACE] = ' ';
    for (uint32_t i = 0; i < 10; ++i) t[gui::VK_NUMPAD0 + i] = '0' + i;
    t[gui::VK_MULTIPLY] = '*';
    t[gui::VK_ADD] = '+';
    t[gui::VK_SUBTRACT] = '-';
    t[gui::VK_DECIMAL] = '.';
    t[gui::VK_DIVIDE] = '/';
    // Relies on the WDE_F codes being consecutive: F5 gets WDE_F1 + 4.
    for (uint32_t vk = gui::VK_F1; vk <= gui::VK_F24; ++vk) t[vk] = WDE_F1 + (vk - gui::VK_F1);
}

// The punctuation keys in their order: ; = , - . / ` [ \ ] '
constexpr uint32_t punctuationKeys[] = {gui::VK_OEM_1,     gui::VK_OEM_PLUS,   gui::VK_OEM_COMMA,
                                        gui::VK_OEM_MINUS, gui::VK_OEM_PERIOD, gui::VK_OEM_2,
                                        gui::VK_OEM_3,     gui::VK_OEM_4,      gui::VK_OEM_5,
                                        gui::VK_OEM_6,     gui::VK_OEM_7};

// The strings are read by position: digits[i] belongs to key 0x30 + i, and punctuation needs
// eleven characters in the order of punctuationKeys. Keys that nothing fills stay 0, which
// TranslateKey takes as no code.
KeyTable makeTable(const char* digits, char firstLetter, const char* punctuation) {
    KeyTable t{};
    fillCommon(t);
    // The cast to uint8_t keeps a character with its high bit set from being extended to a huge
    // code.
    for (uint32_t i = 0; i < 10; ++i) t[0x30 + i] = uint8_t(digits[i]);
    for (uint32_t i = 0; i < 26; ++i) t[0x41 + i] = uint32_t(firstLetter + i);
    for (size_t i = 0; i < std::size(punctuationKeys); ++i) {
        t[punctuationKeys[i]] = uint8_t(punctuation[i]);
    }
    return t;
}

// Built on the first call and kept. Both tables share the layout of makeTable, so keyCode can
// choose between them with the same index.
const KeyTable& plainTable() {
    static const KeyTable table = makeTable("0123456789", 'a', ";=,-./`[\\]'");
    return table;
}

const KeyTable& shiftedTable() {
    // Same positions as the plain table: index 2 of the digits is "@", the Shift character of key
    // 2, and the first punctuation character ":" pairs with ";".
    static const KeyTable table = makeTable(")!@#$%^&*(", 'A', ":+<_>?~{|}\"");
    return table;
}

// Keypad 0 to 9 with Num Lock on.
constexpr uint32_t keypadTable[10] = {WDE_INSERT, WDE_END,   WDE_DOWN, WDE_PAGEDOWN, WDE_LEFT,
                                      WDE_CLEAR,  WDE_RIGHT, WDE_HOME, WDE_UP,       WDE_PAGEUP};

uint32_t keyCode(uint32_t vk, uint32_t mods) {
    if (vk >= tableSize) return 0;
    const bool shift = mods & WDK_SHIFT;
    // Only letters heed Caps Lock. It reverses Shift, so Shift+A with Caps Lock on gives "a". With
    // Ctrl or Alt the letter is upper case whatever Shift and Caps Lock say, so a binding such as
    // Ctrl+K needs just one form.
    if (vk >= 0x41 && vk <= 0x5A) {
        bool upper = shift;
        if (mods & (WDK_CTRL | WDK_ALT)) {
            upper = true;
        } else if (mods & WDK_CAPS) {
            upper = !shift;
        }
        return (upper ? shiftedTable() : plainTable())[vk];
    }
    if (vk >= gui::VK_NUMPAD0 && vk <= gui::VK_NUMPAD9 && toggled(gui::VK_NUMLOCK)) {
        return keypadTable[vk - gui::VK_NUMPAD0];
    }
    return (shift ? shiftedTable() : plainTable())[vk];
}

// One row of a name table: a name written in a binding and the byte that stands for it in an
// encoded key sequence or command.
struct Named {
    const char* name;
    uint8_t byte;
};

// Key names of bindings. "bs" and "cPgUp" share a byte, as do "cr" and "cRight".
constexpr Named keyNames[] = {
    {"bs", 0xB1},      {"ht", 0x09},     {"cr", 0xB4},      {"esc", 0x1B},     {"sp", 0x20},
    {"del", 0x7F},     {"cPrtSc", 0xA3}, {"cMinus", 0xA4},  {"cPlus", 0xA5},   {"sBkSp", 0xA6},
    {"sEsc", 0xA7},    {"sMinus", 0xA8}, {"sPlus", 0xA9},   {"aEsc", 0xAA},    {"aBkSp", 0xAB},
    {"aPrtSc", 0xAC},  {"aMinus", 0xAD}, {"aPlus", 0xAE},   {"cHome", 0xAF},   {"cUp", 0xB0},
    {"cPgUp", 0xB1},   {"cLeft", 0xB2},  {"cCenter", 0xB3}, {"cRight", 0xB4},  {"cEnd", 0xB5},
    {"cDown", 0xB6},   {"cPgDn", 0xB7},  {"cInsert", 0xB8}, {"cDelete", 0xB9}, {"Home", 0xBA},
    {"Up", 0xBB},      {"PgUp", 0xBC},   {"Left", 0xBD},    {"Center", 0xBE},  {"Right", 0xBF},
    {"End", 0xC0},     {"Down", 0xC1},   {"PgDn", 0xC2},    {"Insert", 0xC3},  {"Delete", 0xC4},
    {"aHome", 0xC5},   {"aUp", 0xC6},    {"aPgUp", 0xC7},   {"aLeft", 0xC8},   {"aCenter", 0xC9},
    {"aRight", 0xCA},  {"aEnd", 0xCB},   {"aDown", 0xCC},   {"aPgDn", 0xCD},   {"aInsert", 0xCE},
    {"aDelete", 0xCF},
};

// Editor command names; the editor gives the bytes their meaning.
constexpr Named commandNames[] = {
    {"editState", ED_EDITSTATE},
    {"clearMacros", ED_CLEARMACROS},
    {"defineMacro", ED_DEFINEMACRO},
    {"loadMacros", ED_LOADMACROS},
    {"saveMacros", ED_SAVEMACROS},
    {"execMacro", ED_EXECMACRO},
    {"tabAlign", ED_TABALIGN},
    {"overWrite", ED_OVERWRITE},
    {"toggleLine", ED_TOGGLELINE},
    {"toggleWrap", ED_TOGGLEWRAP},
    {"toggleRepeat", ED_TOGGLEREPEAT},
    {"printList", ED_PRINTLIST},
    {"gotoLine", ED_GOTOLINE},
    {"gotoColumn", ED_GOTOCOLUMN},
    {"topOfBuffer", ED_TOPOFBUFFER},
    {"bottomOfBuffer", ED_BOTTOMOFBUFFER},
    {"upPage", ED_UPPAGE},
    {"downPage", ED_DOWNPAGE},
    {"topOfPage", ED_TOPOFPAGE},
    {"bottomOfPage", ED_BOTTOMOFPAGE},
    {"upLine", ED_UPLINE},
    {"downLine", ED_DOWNLINE},
    {"scrollUp", ED_SCROLLUP},
    {"scrollDown", ED_SCROLLDOWN},
    {"firstInLine", ED_FIRSTINLINE},
    {"lastInLine", ED_LASTINLINE},
    {"leftTab", ED_LEFTTAB},
    {"rightTab", ED_RIGHTTAB},
    {"leftWord", ED_LEFTWORD},
    {"rightWord", ED_RIGHTWORD},
    {"leftChar", ED_LEFTCHAR},
    {"rightChar", ED_RIGHTCHAR},
    {"markBlockBegin", ED_MARKBLOCKBEGIN},
    {"markBlockEnd", ED_MARKBLOCKEND},
    {"jumpBlockBegin", ED_JUMPBLOCKBEGIN},
    {"jumpBlockEnd", ED_JUMPBLOCKEND},
    {"copyBlock", ED_COPYBLOCK},
    {"pasteBlock", ED_PASTEBLOCK},
    {"deleteBlock", ED_DELETEBLOCK},
    {"readBlock", ED_READBLOCK},
    {"writeBlock", ED_WRITEBLOCK},
    {"printBlock", ED_PRINTBLOCK},
    {"findString", ED_FINDSTRING},
    {"replaceString", ED_REPLACESTRING},
    {"repeatFind", ED_REPEATFIND},
    {"joinLines", ED_JOINLINES},
    {"deleteLine", ED_DELETELINE},
    {"deleteRestOfLine", ED_DELETERESTOFLINE},
    {"deleteWord", ED_DELETEWORD},
    {"backSpace", ED_BACKSPACE},
    {"deleteChar", ED_DELETECHAR},
    {"insertLine", ED_INSERTLINE},
    {"split", ED_SPLIT},
    {"leftJust", ED_LEFTJUST},
    {"centerJust", ED_CENTERJUST},
    {"rightJust", ED_RIGHTJUST},
    {"unDoDamage", ED_UNDODAMAGE},
    {"unDoDelete", ED_UNDODELETE},
    {"saveList", ED_SAVELIST},
    {"pushPosition", ED_PUSHPOSITION},
    {"popPosition", ED_POPPOSITION},
    {"firstWord", ED_FIRSTWORD},
    {"backSpaceJoin", ED_BACKSPACEJOIN},
    {"deleteAndJoin", ED_DELETEANDJOIN},
    {"deleteLeftWord", ED_DELETELEFTWORD},
    {"leftCharWrap", ED_LEFTCHARWRAP},
    {"rightCharWrap", ED_RIGHTCHARWRAP},
    {"recordMacro", ED_RECORDMACRO},
    {"playMacro", ED_PLAYMACRO},
    {"playbackMacro", ED_PLAYMACRO},
    {"markAlong", ED_MARKALONG},
    {"markLeftWord", ED_MARKLEFTWORD},
    {"markRightWord", ED_MARKRIGHTWORD},
    {"markLeftChar", ED_MARKLEFTCHAR},
    {"markRightChar", ED_MARKRIGHTCHAR},
    {"slideBlockLeft", ED_SLIDEBLOCKLEFT},
    {"slideBlockRight", ED_SLIDEBLOCKRIGHT},
};

// The first row whose name matches wins, ignoring case. On a miss the byte is left as it was, so
// callers must go by the result.
template <size_t N>
bool lookUp(const Named (&table)[N], const std::string& name, uint8_t& byte) {
    for (const Named& entry : table) {
        if (EqualNoCase(entry.name, name.c_str())) {
            byte = entry.byte;
            return true;
        }
    }
    return false;
}

// The prefix bit a written modifier name stands for; 0 for any other name.
uint8_t modifierBit(const std::string& name) {
    if (name == "@") return 1;
    if (name == "^") return 2;
    if (name == "#") return 4;
    if (name == "$") return 8;
    return 0;
}

std::string upper(std::string text) {
    for (char& c : text) c = AsciiUpper(c);
    return text;
}

// Fields of a list separated by a character; an empty text has one empty field.
std::vector<std::string> split(const std::string& text, char separator) {
    // "a,b" gives two fields and "a," gives "a" and an empty one. There is thus a first field in
    // every result, which lets AssignKeys use parts[0] unchecked.
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        fields.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return fields;
        start = at + 1;
    }
}

}  // namespace

void CKey::TranslateKey(CEvent& event) {
    uint32_t mods = 0;
    if (held(gui::VK_SHIFT)) mods |= WDK_SHIFT;
    if (toggled(gui::VK_CAPITAL)) mods |= WDK_CAPS;
    if (held(gui::VK_MENU)) mods |= WDK_ALT;
    if (held(gui::VK_CONTROL)) mods |= WDK_CTRL;
    const uint32_t vk = event.Key();
    const uint32_t code = keyCode(vk, mods);
    // A key whose code, read as a character, already shows Shift and Caps Lock does not
    // report them again (the standard library's character classes decide). The virtual keys of
    // Page Up and Down, End, Home and the arrows read as punctuation too, but Shift with them
    // is no character: it is what marks.
    const bool moves = vk >= gui::VK_PRIOR && vk <= gui::VK_DOWN;
    // Keys from 128 up are never read as characters, so the punctuation keys at 0xBA and above
    // still report Shift. 0 stands for not a character and skips the test below.
    const int asChar = vk < 128 && !moves ? int(vk) : 0;
    if (!(mods & (WDK_CTRL | WDK_ALT)) && asChar &&
        (std::isupper(asChar) || std::isxdigit(asChar) || std::ispunct(asChar) ||
         std::isblank(asChar))) {
        // Shift+A becomes the code "A" with no modifier left. With Ctrl or Alt held this step is
        // skipped and Shift stays reported.
        mods &= ~(WDK_SHIFT | WDK_CAPS);
    }
    event.SetMods(mods);
    // A key without a code gets event type 0 and keeps its virtual key, though its modifiers have
    // already been set.
    if (!code) {
        event.SetWhat(0);
        return;
    }
    event.SetKey(code);
    // Read before SetWhat below replaces it. For function and command keys a press takes the
    // matching event type and any other event becomes 0; character codes keep the type they came
    // with.
    const bool down = event.What() == WDE_KEYDOWN;
    if (code >= WDE_FUNKEY) {
        event.SetWhat(down ? WDE_FUNKEY : 0);
    } else if (code >= WDE_CMDKEY && code < WDE_FUNKEY) {
        event.SetWhat(down ? WDE_CMDKEY : 0);
    }
}

// These bytes must agree with keyNames, or a binding written by name would not match the key when
// typed: WDE_HOME gives 0xBA, the byte of "Home", and WDE_RETURN gives 0xB4, the byte of "cr".
// Codes not listed share 0xA3.
uint8_t CKey::TranslateCmdKey(uint32_t code) {
    switch (code) {
        case WDE_BACKSPACE: return 0xB1;
        case WDE_TAB: return 0x09;
        case WDE_CLEAR: return 0x00;
        case WDE_RETURN: return 0xB4;
        case WDE_ESCAPE: return 0x1B;
        case WDE_END: return 0xC0;
        case WDE_HOME: return 0xBA;
        case WDE_PAGEUP: return 0xBC;
        case WDE_PAGEDOWN: return 0xC2;
        case WDE_LEFT: return 0xBD;
        case WDE_UP: return 0xBB;
        case WDE_RIGHT: return 0xBF;
        case WDE_DOWN: return 0xC1;
        case WDE_INSERT: return 0xC3;
        case WDE_DELETE: return 0xC4;
        default: return 0xA3;
    }
}

CTranslate::CTranslate() {
    SetTypeCode(kType);
    ClearTranslate();
}

// A key length of 0 marks a free entry, so clearing the memory empties the table.
void CTranslate::ClearTranslate() { std::memset(table_, 0, sizeof table_); }

// Accepts F1 to F24 in either case, or a text longer than three characters between two tildes,
// whose inside is left for encodeFunctionKey to judge. "F" alone is the letter, and F0 and F25 are
// refused.
bool CTranslate::isFunctionKey(const char* name) {
    if (!name) return false;
    const size_t length = std::strlen(name);
    if (length > 3 && name[0] == '~' && name[length - 1] == '~') return true;
    if (length < 2 || length > 3 || AsciiUpper(name[0]) != 'F') return false;
    int32_t number = 0;
    for (size_t i = 1; i < length; ++i) {
        if (!std::isdigit((unsigned char)name[i])) return false;
        number = number * 10 + (name[i] - '0');
    }
    return number >= 1 && number <= 24;
}

// Replaces the leading "~...~" with two bytes: 0x10 plus the modifier bits, then the key's number.
// "~^F5~" becomes 12 05 in hex, and whatever follows the closing tilde is kept. A malformed name
// returns false and leaves keys unchanged.
bool CTranslate::encodeFunctionKey(std::string& keys) {
    size_t at = keys.find('~');
    if (at == std::string::npos) return false;
    uint8_t mods = 0;
    for (++at; at < keys.size(); ++at) {
        const char c = keys[at];
        if (c == '@')
            mods |= 1;
        else if (c == '^')
            mods |= 2;
        else if (c == '#')
            mods |= 4;
        else if (c == '$')
            mods |= 8;
        else
            break;
    }
    if (at >= keys.size() || AsciiUpper(keys[at]) != 'F') return false;
    int32_t number = 0;
    int32_t digits = 0;
    for (++at; at < keys.size() && std::isdigit((unsigned char)keys[at]) && digits < 3; ++at) {
        number = number * 10 + (keys[at] - '0');
        ++digits;
    }
    // The number must be at least 1, as a zero byte would end the key string early in the C string
    // functions used on it.
    if (number < 1 || number > 24 || at >= keys.size() || keys[at] != '~') return false;
    const std::string rest = keys.substr(at + 1);
    keys = std::string(1, char(0x10 | mods)) + char(number) + rest;
    return true;
}

// Folds written modifiers at the front into one byte: "^@K" becomes 03 and "K". A single character
// stays itself, so "^" alone is a key. Only the front is encoded, which is why TranslateString
// calls this again for each remainder. Encoded text starts with a byte below 32 and passes through
// unchanged, so encoding twice does no harm.
bool CTranslate::EncodeKeys(std::string& keys) {
    if (keys.size() <= 1) return true;
    if (keys[0] == '~') return encodeFunctionKey(keys);
    uint8_t prefix = 0;
    size_t at = 0;
    for (; at < keys.size(); ++at) {
        if (keys[at] == '@')
            prefix |= 1;
        else if (keys[at] == '^')
            prefix |= 2;
        else if (keys[at] == '#')
            prefix |= 4;
        else
            break;
    }
    if (prefix) keys = std::string(1, char(prefix)) + keys.substr(at);
    return true;
}

// The first entry that is free, longer, or of equal length with larger key bytes.
int16_t CTranslate::place(const std::string& keys) const {
    // Keys equal to those of an existing entry are placed behind it, and Search, which runs from
    // the front, finds the earlier entry first. The result is the entry count when no place is
    // left.
    int16_t n = 0;
    for (; n < entries; ++n) {
        const Entry& e = table_[n];
        if (e.keyLength == 0 || e.keyLength > keys.size()) break;
        if (e.keyLength == keys.size() && std::strcmp(e.keys, keys.c_str()) > 0) break;
    }
    return n;
}

// Shifts the entries from n up by one and clears entry n. The table has a fixed size, so when it
// is full the last entry drops out.
void CTranslate::openTable(int16_t n) {
    if (n < 0 || n >= entries) return;
    std::memmove(&table_[n + 1], &table_[n], sizeof(Entry) * size_t(entries - n - 1));
    std::memset(&table_[n], 0, sizeof(Entry));
}

// Works on a copy, which it encodes, and returns the new entry's number, or -1 for keys that are
// empty, malformed, too long or without a place. The number holds only until the next insertion,
// which may shift the entry. The command stays empty until SetTranslateOutput fills it.
int16_t CTranslate::SetTranslateInput(const char* keys, NavType nav) {
    if (!keys || !*keys) return -1;
    std::string encoded(keys);
    if (!EncodeKeys(encoded) || encoded.empty() || encoded.size() > maxBytes) return -1;
    const int16_t n = place(encoded);
    if (n >= entries) return -1;
    openTable(n);
    Entry& e = table_[n];
    e.keyLength = uint16_t(encoded.size());
    std::memcpy(e.keys, encoded.c_str(), encoded.size() + 1);
    e.nav = nav == ntNavigate ? 0 : 1;
    return n;
}

// A zero character makes an empty key string, which is refused with -1.
int16_t CTranslate::SetTranslateInput(char key, NavType nav) {
    const char keys[2] = {key, 0};
    return SetTranslateInput(keys, nav);
}

int16_t CTranslate::SetTranslateInput(char key1, char key2, NavType nav) {
    const char keys[3] = {key1, key2, 0};
    return SetTranslateInput(keys, nav);
}

// Refuses n = -1, so a failed SetTranslateInput can be passed straight on. It also refuses an
// entry that has no keys and an empty command.
bool CTranslate::SetTranslateOutput(const char* command, int16_t n) {
    if (n < 0 || n >= entries || !table_[n].keyLength || !command || !*command) return false;
    const size_t length = std::strlen(command);
    if (length > maxBytes) return false;
    std::memcpy(table_[n].command, command, length + 1);
    return true;
}

bool CTranslate::SetTranslateOutput(char c1, int16_t n) {
    const char command[2] = {c1, 0};
    return SetTranslateOutput(command, n);
}

bool CTranslate::SetTranslateOutput(char c1, char c2, int16_t n) {
    const char command[3] = {c1, c2, 0};
    return SetTranslateOutput(command, n);
}

bool CTranslate::SetTranslateOutput(char c1, char c2, char c3, int16_t n) {
    const char command[4] = {c1, c2, c3, 0};
    return SetTranslateOutput(command, n);
}

bool CTranslate::SetTranslateOutput(char c1, char c2, char c3, char c4, int16_t n) {
    const char command[5] = {c1, c2, c3, c4, 0};
    return SetTranslateOutput(command, n);
}

// The reverse lookup, from command bytes to keys. Shorter sequences stand first, so a command with
// several bindings gives one of its shortest. The result is in encoded form and points into the
// table, so a later change to the table can alter what it shows.
const char* CTranslate::GetTranslate(const char* command) const {
    if (!command) return nullptr;
    for (const Entry& e : table_) {
        if (e.keyLength && std::strcmp(e.command, command) == 0) return e.keys;
    }
    return nullptr;
}

// Reads a binding such as "^,k,b|N": the modifier gives the byte 02, the letters become "K" and
// "B", and the N after the bar, in either case, makes it a navigation binding. An unknown or empty
// name on either side returns false before the table is touched.
bool CTranslate::AssignKeys(const char* keys, const char* commands) {
    std::vector<std::string> parts = split(keys ? keys : "", '|');
    NavType nav = ntPlain;
    if (parts.size() == 2 && upper(Trimmed(parts[1])).starts_with("N")) nav = ntNavigate;
    const std::vector<std::string> fields = split(parts[0], ',');
    // Leading modifier names before a key: "@" Alt, "^" Ctrl, "#" Meta and "$" Shift, which the
    // editors put before a key only with another modifier or before a command key.
    uint8_t prefix = 0;
    size_t first = 0;
    // The last field is never taken as a modifier, so "^" alone binds the character itself.
    for (; first + 1 < fields.size(); ++first) {
        const uint8_t bit = modifierBit(Trimmed(fields[first]));
        if (!bit) break;
        prefix |= bit;
    }
    std::string keyBytes = prefix ? std::string(1, char(prefix)) : std::string();
    for (size_t at = first; at < fields.size(); ++at) {
        // Upper case to agree with keyCode, which gives upper-case letters whenever Ctrl or Alt is
        // held.
        const std::string name = upper(Trimmed(fields[at]));
        uint8_t byte = 0;
        if (isFunctionKey(name.c_str())) {
            // A bare name such as F5 stands for the key, as the written form ~F5~ does.
            keyBytes += name[0] == '~' ? name : "~" + name + "~";
        } else if (name.size() >= 2) {
            if (!lookUp(keyNames, name, byte)) return false;
            keyBytes += char(byte);
        } else if (name.size() == 1) {
            keyBytes += name;
        } else {
            return false;
        }
    }
    std::string commandBytes;
    for (const std::string& field : split(commands ? commands : "", ',')) {
        uint8_t byte = 0;
        if (!lookUp(commandNames, Trimmed(field), byte)) return false;
        commandBytes += char(byte);
    }
    // Checked before the table changes, so that a refused binding leaves no trace.
    if (commandBytes.size() > maxBytes) return false;
    // No check is needed in between: keys that were refused give -1, which SetTranslateOutput
    // turns into false.
    const int16_t n = SetTranslateInput(keyBytes.c_str(), nav);
    return SetTranslateOutput(commandBytes.c_str(), n);
}

// Exact matches come before longer ones because the table is sorted by length, so trWait means
// that the keys only begin some longer binding. The index is where the search starts and changes
// only on a match. The first free entry ends the loop, as no used one follows it.
int16_t CTranslate::Search(const char* keys, int16_t& index) const {
    const size_t length = std::strlen(keys);
    for (int16_t n = index < 0 ? 0 : index; n < entries && table_[n].keyLength; ++n) {
        const Entry& e = table_[n];
        if (e.keyLength < length || std::strncmp(e.keys, keys, length) != 0) continue;
        index = n;
        return e.keyLength == length ? trFound : trWait;
    }
    return trNone;
}

int16_t CTranslate::TranslateCommand(char* text, int16_t size) {
    const size_t length = std::strlen(text);
    if (length == 0) return trNone;
    // A single printable character counts as found and stays as it is, without a look at the
    // table, so a binding for one such character alone has no effect here.
    if (length == 1 && (unsigned char)text[0] >= 32 && (unsigned char)text[0] <= 127) {
        return trFound;
    }
    int16_t index = 0;
    const int16_t result = Search(text, index);
    if (result == trFound) {
        const char* command = table_[index].command;
        TL_ASSERT_AS(std::strlen(command) < size_t(size),
                     "strlen((const Pchar)cmmds[ik].cmd)<size_t(_size)");
        // Written over the keys in place; for trWait and trNone the text is left as it was.
        std::strcpy(text, command);
    }
    return result;
}

// Returns the result of the last piece. With 02 "K" "B" bound, the text "^K" comes back as 02 "K"
// with trWait; once "B" is appended, the next call finds the binding. Text that cannot be encoded
// gives trNone and leaves the buffer unchanged.
int16_t CTranslate::TranslateString(char* buffer, int16_t size) {
    if (!buffer || !*buffer) return 0;
    std::string rest(buffer);
    std::string output;
    int16_t result = trNone;
    while (!rest.empty()) {
        if (!EncodeKeys(rest)) return trNone;
        size_t taken = 1;
        // A prefix byte means nothing without the key after it, so the two are taken together. As
        // a signed char a byte from 0x80 up is below 32 as well and starts the same way.
        if ((signed char)rest[0] < 32 && rest.size() > 1) taken = 2;
        char keys[maxBytes + 2 + 1];
        for (;;) {
            // Longer runs than any binding cannot match: they go out as they are.
            const size_t n = taken < sizeof keys - 1 ? taken : sizeof keys - 1;
            std::memcpy(keys, rest.data(), n);
            keys[n] = '\0';
            result = n < taken ? trNone : TranslateCommand(keys, int16_t(sizeof keys));
            // Grows the run by one byte while it could still become a binding, and stops at a
            // match, a dead end or the end of the text.
            if (result != trWait || taken >= rest.size()) break;
            ++taken;
        }
        // Without a match the whole run goes out, not just its first byte, so the bytes after a
        // dead end are not tried again as the start of another binding.
        output += result == trFound ? std::string(keys) : rest.substr(0, taken);
        rest.erase(0, taken);
    }
    // The editor's buffer is the limit: a result that does not fit is no binding.
    if (output.size() >= size_t(size)) return trNone;
    std::memcpy(buffer, output.c_str(), output.size() + 1);
    return result;
}

// Gives the encoded bytes, not the written form. A number out of range and a free entry both give
// an empty string.
std::string CTranslate::Keys(int16_t n) const {
    return n >= 0 && n < entries ? std::string(table_[n].keys) : std::string();
}

std::string CTranslate::Command(int16_t n) const {
    return n >= 0 && n < entries ? std::string(table_[n].command) : std::string();
}

// 0 is what SetTranslateInput stores for ntNavigate, but also the result for a number out of
// range, so the number must be checked first where that matters.
uint8_t CTranslate::NavFlag(int16_t n) const { return n >= 0 && n < entries ? table_[n].nav : 0; }

// Counting up to the first free entry is enough, because insertion leaves no gaps.
int16_t CTranslate::Used() const {
    int16_t n = 0;
    while (n < entries && table_[n].keyLength) ++n;
    return n;
}
