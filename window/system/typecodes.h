// Type codes of the windowing library's classes, and of the classes it checks objects against.
// Scripts and stored objects see them, so the numbers never change. A few coincide with codes
// of the base library (the two libraries numbered their classes apart).
#pragma once
#include <cstdint>

enum : int16_t {
    iCanvas = 113,
    iClipboard = 116,
    iColor = 117,
    iColorPair = 118,
    iCommand = 119,
    iEvent = 127,
    iEventGroup = 128,
    iEventInfo = 129,
    iEventProc = 130,
    iFont = 131,
    iFontItem = 132,
    iImage = 138,
    iImgList = 141,
    iKeyDownNotify = 144,
    iMemoryCanvas = 145,
    iMetrics = 150,
    iNodeInfo = 151,
    iNotify = 152,
    iPalette = 153,
    iPrinter = 154,
    iReceiver = 156,
    iRect = 157,
    iRegion = 158,
    iSubscriber = 165,
    iSystem = 166,
    iTimer = 173,
    iTimers = 174,
    iTopic = 177,
    iTranslate = 179,
    iTreeNotify = 180,
    iWidget = 197,
    iHartbeat = 1004,
};
