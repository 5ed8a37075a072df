// Type codes of the form engine's classes. Scripts and stored objects see them, so the numbers
// never change; the widget base's own code (197) is with the window system's codes. The list
// holds every widget class of the engine, also those whose classes other files add, because
// layout and event routing test children against them.
#pragma once
#include <cstdint>

#include "base/core/typecodes.h"

enum : int16_t {
    iFormDocument = 133,
    iFormWindow = 134,
    iZReceiver = 135,
    iZHandler = 136,
    iWCommand = 184,
    iWBox = 185,
    iWButton = 187,
    iWCanvas = 188,
    iWCaption = 189,
    iWCheckBox = 190,
    iWDebug = 191,
    iWDeck = 192,
    iWEditor = 194,
    iWGroupBox = 195,
    iWHRule = 196,
    iWImage = 198,
    iWMenuItem = 199,
    iWMenuList = 200,
    iWMenuPopup = 201,
    iWMenuSeparator = 202,
    iWListBox = 205,
    iWListItem = 206,
    iWPopupButton = 207,
    iWRadio = 208,
    iWRadioGroup = 209,
    iWRule = 210,
    iWScript = 211,
    iWScrollBar = 212,
    iWSpacer = 213,
    iWTab = 214,
    iWTabBox = 215,
    iWTabPanel = 216,
    iWTabPanels = 217,
    iWTabs = 218,
    iWTemplate = 219,
    iWText = 220,
    iWTextBox = 221,
    iWTimer = 222,
    iWTimers = 223,
    iWWindow = 224,
    // Small classes of the engine share the internal code.
    iTimerEvent = iInternal,
    iFormDOMImp = iInternal,
    iWListener = iInternal,
};
