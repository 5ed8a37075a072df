// System colours and system metrics, as tables: the classic scheme of the original platform's
// standard appearance, and the sizes of the frames, bars and boxes that this layer draws.
#pragma once
#include <cstdint>

#include "platform/gui/gdi.h"

namespace gui {

// System colour indexes.
constexpr int32_t COLOR_SCROLLBAR = 0;
constexpr int32_t COLOR_BACKGROUND = 1;
constexpr int32_t COLOR_ACTIVECAPTION = 2;
constexpr int32_t COLOR_INACTIVECAPTION = 3;
constexpr int32_t COLOR_MENU = 4;
constexpr int32_t COLOR_WINDOW = 5;
constexpr int32_t COLOR_WINDOWFRAME = 6;
constexpr int32_t COLOR_MENUTEXT = 7;
constexpr int32_t COLOR_WINDOWTEXT = 8;
constexpr int32_t COLOR_CAPTIONTEXT = 9;
constexpr int32_t COLOR_ACTIVEBORDER = 10;
constexpr int32_t COLOR_INACTIVEBORDER = 11;
constexpr int32_t COLOR_APPWORKSPACE = 12;
constexpr int32_t COLOR_HIGHLIGHT = 13;
constexpr int32_t COLOR_HIGHLIGHTTEXT = 14;
constexpr int32_t COLOR_3DFACE = 15;
constexpr int32_t COLOR_BTNFACE = COLOR_3DFACE;
constexpr int32_t COLOR_3DSHADOW = 16;
constexpr int32_t COLOR_BTNSHADOW = COLOR_3DSHADOW;
constexpr int32_t COLOR_GRAYTEXT = 17;
constexpr int32_t COLOR_BTNTEXT = 18;
constexpr int32_t COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int32_t COLOR_3DHILIGHT = 20;
constexpr int32_t COLOR_BTNHIGHLIGHT = COLOR_3DHILIGHT;
constexpr int32_t COLOR_3DDKSHADOW = 21;
constexpr int32_t COLOR_3DLIGHT = 22;
constexpr int32_t COLOR_INFOTEXT = 23;
constexpr int32_t COLOR_INFOBK = 24;

// The colour of the index (0-24); 0 (black) for any other index.
COLORREF GetSysColor(int32_t index);

// The standard 256-colour system palette keeps twenty static colours, ten at each end; the 236
// entries between are the applications' and read black here. Copies entries start to
// start + count - 1 that exist and answers how many it copied.
uint32_t GetSystemPaletteEntries(uint32_t start, uint32_t count, PALETTEENTRY* entries);

// GetSystemMetrics (window.h) answers from the table in syscolor.cpp; these are the indexes it
// knows besides those of messages.h. Flags answer 1 or 0.
constexpr int32_t SM_CYVTHUMB = 9;
constexpr int32_t SM_CXHTHUMB = 10;
constexpr int32_t SM_CXICON = 11;
constexpr int32_t SM_CYICON = 12;
constexpr int32_t SM_CXCURSOR = 13;
constexpr int32_t SM_CYCURSOR = 14;
constexpr int32_t SM_CXFULLSCREEN = 16;
constexpr int32_t SM_CYFULLSCREEN = 17;
constexpr int32_t SM_MOUSEPRESENT = 19;
constexpr int32_t SM_CYVSCROLL = 20;
constexpr int32_t SM_CXHSCROLL = 21;
constexpr int32_t SM_SWAPBUTTON = 23;
constexpr int32_t SM_CXMINTRACK = 34;
constexpr int32_t SM_CYMINTRACK = 35;
constexpr int32_t SM_CXICONSPACING = 38;
constexpr int32_t SM_CYICONSPACING = 39;
constexpr int32_t SM_MENUDROPALIGNMENT = 40;
constexpr int32_t SM_PENWINDOWS = 41;
constexpr int32_t SM_CMOUSEBUTTONS = 43;
constexpr int32_t SM_SECURE = 44;
constexpr int32_t SM_CXEDGE = 45;
constexpr int32_t SM_CYEDGE = 46;
constexpr int32_t SM_CXMINSPACING = 47;
constexpr int32_t SM_CYMINSPACING = 48;
constexpr int32_t SM_CXSMICON = 49;
constexpr int32_t SM_CYSMICON = 50;
constexpr int32_t SM_CYSMCAPTION = 51;
constexpr int32_t SM_CXSMSIZE = 52;
constexpr int32_t SM_CYSMSIZE = 53;
constexpr int32_t SM_CXMENUSIZE = 54;
constexpr int32_t SM_CYMENUSIZE = 55;
constexpr int32_t SM_CXMINIMIZED = 57;
constexpr int32_t SM_CYMINIMIZED = 58;
constexpr int32_t SM_CXMAXTRACK = 59;
constexpr int32_t SM_CYMAXTRACK = 60;
constexpr int32_t SM_CXMAXIMIZED = 61;
constexpr int32_t SM_CYMAXIMIZED = 62;
constexpr int32_t SM_NETWORK = 63;
constexpr int32_t SM_CXDRAG = 68;
constexpr int32_t SM_CYDRAG = 69;
constexpr int32_t SM_SHOWSOUNDS = 70;
constexpr int32_t SM_CXMENUCHECK = 71;
constexpr int32_t SM_CYMENUCHECK = 72;

}  // namespace gui
