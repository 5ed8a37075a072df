/*
 * Turns X keysyms into virtual keys and into characters, two separate answers for the same keysym:
 * XK_semicolon is VK_OEM_1 as a key and 0x3B as a character. Keysyms that run in step with their
 * virtual keys are converted by arithmetic, and the rest are looked up in one constant table. The
 * functions keep no state, and 0 means that a keysym has no answer.
 */
#include "platform/gui/input.h"
#include "platform/gui/x11driver.h"
#include "platform/gui/x11lib.h"

#include <X11/keysym.h>

namespace gui::x11 {

namespace {

// Several keysyms may share one virtual key, as both Shift keys do, so the table can only be read
// from keysym to key.
struct SymKey {
    KeySym sym;
    uint32_t vk;
};

// Keys whose keysyms are not in a run of their own.
constexpr SymKey named[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_End, VK_END},
    {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},
    {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Help, VK_HELP},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_Meta_R, VK_MENU},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_semicolon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    // The keypad: with Num Lock off its keys are the navigation keys.
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_KP_Enter, VK_RETURN},
    {XK_KP_Home, VK_HOME},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},
    {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},
    {XK_KP_End, VK_END},
    {XK_KP_Begin, VK_CLEAR},
    {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
};

}  // namespace

// Both cases of a letter give one key: XK_c and XK_C are each 'A' + 2, which is 'C'. Shifted
// punctuation is not in the table, so XK_colon gives 0 and a caller needs the key's unshifted
// keysym.
uint32_t KeyOfSym(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) return uint32_t('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return uint32_t('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return uint32_t('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F24) return uint32_t(VK_F1 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return uint32_t(VK_NUMPAD0 + (sym - XK_KP_0));
    for (const SymKey& k : named) {
        if (k.sym == sym) return k.vk;
    }
    return 0;
}

uint32_t CharOfSym(KeySym sym) {
    // Latin-1 keysyms equal their code points. The control codes between the two ranges give 0,
    // and so do Return, Tab and the keypad's keysyms, whose values lie above 0xFF.
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return uint32_t(sym);
    // Unicode keysyms carry the code point under this flag.
    constexpr KeySym unicode = 0x01000000;
    // For example 0x010020AC gives 0x20AC; flagged values below 0x100 are refused.
    if (sym >= unicode + 0x100 && sym <= unicode + 0x10FFFF) return uint32_t(sym - unicode);
    // This older keysym carries no Unicode flag, so neither range above catches it.
    if (sym == XK_EuroSign) return 0x20AC;
    return 0;
}

// Holds in either Num Lock state: XK_KP_7 and XK_KP_Home both lie in the range, XK_Home does not.
bool IsKeypadSym(KeySym sym) { return sym >= XK_KP_Space && sym <= XK_KP_Equal; }

}  // namespace gui::x11
