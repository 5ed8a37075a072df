/*
 * Answers system colour, metric and palette queries. Colours, palette ends and fixed sizes come
 * from constant tables, so those answers are the same on every call. The metrics that depend on
 * the screen are worked out anew from the current driver's width and height. GetSystemMetrics
 * tries the screen metrics first and falls back to the fixed table, and an index in neither
 * answers 0.
 */
#include "platform/gui/syscolor.h"

#include "platform/gui/driver.h"
#include "platform/gui/window.h"

namespace gui {

namespace {

// ORDER COLOR_
constexpr COLORREF colors[] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_3DFACE
    RGB(128, 128, 128),  // COLOR_3DSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_3DHILIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};

// The static colours of the system palette: entries 0-9, then 246-255.
constexpr uint32_t paletteSize = 256;
constexpr uint32_t staticEach = 10;
constexpr PALETTEENTRY firstStatic[staticEach] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
};
// Entry 0 here is palette index 246 and entry 9 is index 255; systemPaletteEntry does the shift.
constexpr PALETTEENTRY lastStatic[staticEach] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},
    {0, 255, 0, 0},     {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},
    {0, 255, 255, 0},   {255, 255, 255, 0},
};

// The index is compared with both ends in turn: 9 reads firstStatic[9], 246 reads lastStatic[0],
// and 10 to 245 match neither and give black. An index above 255 would run past lastStatic, so the
// caller has to keep below paletteSize.
PALETTEENTRY systemPaletteEntry(uint32_t index) {
    if (index < staticEach) return firstStatic[index];
    if (index >= paletteSize - staticEach) return lastStatic[index - (paletteSize - staticEach)];
    return PALETTEENTRY{0, 0, 0, 0};
}

// Metrics that do not follow the screen's size.
struct Metric {
    int32_t index;
    int32_t value;
};
constexpr Metric fixedMetrics[] = {
    {SM_CXVSCROLL, 16},     {SM_CYHSCROLL, 16},
    {SM_CYVSCROLL, 16},     {SM_CXHSCROLL, 16},
    {SM_CYVTHUMB, 16},      {SM_CXHTHUMB, 16},
    {SM_CYCAPTION, 19},     {SM_CYSMCAPTION, 15},
    {SM_CXBORDER, 1},       {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3},     {SM_CYDLGFRAME, 3},
    {SM_CXFRAME, 4},        {SM_CYFRAME, 4},
    {SM_CXEDGE, 2},         {SM_CYEDGE, 2},
    {SM_CYMENU, 19},        {SM_CXMENUSIZE, 19},
    {SM_CYMENUSIZE, 19},    {SM_CXMENUCHECK, 13},
    {SM_CYMENUCHECK, 13},   {SM_CXMIN, 112},
    {SM_CYMIN, 27},         {SM_CXMINTRACK, 112},
    {SM_CYMINTRACK, 27},    {SM_CXSIZE, 18},
    {SM_CYSIZE, 18},        {SM_CXSMSIZE, 12},
    {SM_CYSMSIZE, 15},      {SM_CXICON, 32},
    {SM_CYICON, 32},        {SM_CXSMICON, 16},
    {SM_CYSMICON, 16},      {SM_CXICONSPACING, 75},
    {SM_CYICONSPACING, 75}, {SM_CXCURSOR, 32},
    {SM_CYCURSOR, 32},      {SM_CXDOUBLECLK, 4},
    {SM_CYDOUBLECLK, 4},    {SM_CXDRAG, 4},
    {SM_CYDRAG, 4},         {SM_CXMINIMIZED, 160},
    {SM_CYMINIMIZED, 24},   {SM_CXMINSPACING, 160},
    {SM_CYMINSPACING, 24},  {SM_MOUSEPRESENT, 1},
    {SM_CMOUSEBUTTONS, 3},  {SM_NETWORK, 1},
    {SM_SWAPBUTTON, 0},     {SM_MENUDROPALIGNMENT, 0},
    {SM_PENWINDOWS, 0},     {SM_SECURE, 0},
    {SM_SHOWSOUNDS, 0},
};

// A linear search in which the first match wins, so a second entry for the same index would have
// no effect. An absent index gives 0, the same as a flag stored as 0.
int32_t fixedMetric(int32_t index) {
    for (const Metric& m : fixedMetrics) {
        if (m.index == index) return m.value;
    }
    return 0;
}

// A maximized window's frame lies just beyond the screen; it may be dragged larger still.
int32_t screenMetric(int32_t index, bool& known) {
    // Both sizes are fetched before the index is looked at, so even a query for a fixed metric
    // goes through the current driver.
    const int32_t width = CurrentDriver().ScreenWidth();
    const int32_t height = CurrentDriver().ScreenHeight();
    // The frame counts on both sides: 2 * 4 = 8. On a screen 640 wide SM_CXMAXIMIZED is 648 and
    // SM_CXMAXTRACK 652.
    const int32_t frame = 2 * fixedMetric(SM_CXFRAME);
    // Set for every case and withdrawn in the default, so that a screen size of 0 is still told
    // apart from an index not handled here.
    known = true;
    switch (index) {
        case SM_CXSCREEN: return width;
        case SM_CYSCREEN: return height;
        case SM_CXFULLSCREEN: return width;
        // The caption's 19 pixels come off the height: 480 leaves 461.
        case SM_CYFULLSCREEN: return height - fixedMetric(SM_CYCAPTION);
        case SM_CXMAXIMIZED: return width + frame;
        case SM_CYMAXIMIZED: return height + frame;
        case SM_CXMAXTRACK: return width + frame + 4;
        case SM_CYMAXTRACK: return height + frame + 4;
        default: known = false; return 0;
    }
}

}  // namespace

// The index is the position in the colors table, so its rows must stay in the order of the COLOR_
// constants. The bound follows the table's length, and negative indexes are refused before the
// lookup.
COLORREF GetSysColor(int32_t index) {
    constexpr int32_t count = int32_t(sizeof(colors) / sizeof(colors[0]));
    return index >= 0 && index < count ? colors[index] : 0;
}

int32_t GetSystemMetrics(int32_t index) {
    bool known = false;
    const int32_t value = screenMetric(index, known);
    return known ? value : fixedMetric(index);
}

// A null buffer answers 0 and not the number of entries available. The buffer needs room for as
// many entries as are copied, which can be fewer than count.
uint32_t GetSystemPaletteEntries(uint32_t start, uint32_t count, PALETTEENTRY* entries) {
    if (!entries || start >= paletteSize) return 0;
    // Compares count with what is left after start, since start + count could wrap around in 32
    // bits. The check above keeps the subtraction from going below zero. From start 250 a count of
    // 10 copies 6 entries.
    const uint32_t copied = count < paletteSize - start ? count : paletteSize - start;
    for (uint32_t i = 0; i < copied; ++i) entries[i] = systemPaletteEntry(start + i);
    return copied;
}

}  // namespace gui
