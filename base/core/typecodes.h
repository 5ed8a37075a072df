// Type codes of the base library's classes. Stored objects are tagged with them, so the
// numbers never change. Codes 101 to 122 coincide with the windowing library's own codes.
#pragma once
#include <cstdint>

enum : int16_t {
    iArgs = 1, iAtom = 2, iManifest = 3, iBook = 4, iBookInfo = 5, iBlock = 6, iBlowfish = 7,
    iSession = 9, iSessionDict = 10, iChunk = 12, iCloseSession = 13, iComm = 14,
    iCommCmmd = 15, iCommResult = 16, iConsole = 19, iCriticalSection = 20, iListen = 21,
    iFile = 22, iFileList = 23, iFindItem = 24, iFindList = 25, iHash = 26, iHshList = 27,
    iIniList = 28, iItem = 29, iProcess = 30, iList = 31, iMap = 33, iPort = 35,
    iPreferences = 36, iPtrItem = 37, iRecord = 38, iReceiveMessage = 39, iRef = 40, iRefs = 41,
    iRifList = 42, iSearchFile = 43, iSemaphore = 44, iSendMessage = 45, iZintra = 46,
    iSocket = 47, iStrItem = 48, iStrList = 49, iThread = 51, iTree = 52,
    // Stored byte blocks of an older form carry 54; the factory reads them as blocks.
    iBlockAlias = 54,
    iDOMException = 55, iDOMImplementation = 56, idomRelations = 57, idomMethods = 58,
    iidDict = 59, iNode = 60, iNodeList = 61, iNamedNodeMap = 62, iNamedNodeMapItem = 63,
    iElement = 64, iAttr = 65, iCharacterData = 66, iText = 67, iCDATASection = 68,
    iEntityReference = 69, iEntity = 70, iProcessingInstruction = 71, iComment = 72,
    iDocument = 73, iDocumentType = 74, iDocumentFragment = 75, iNotation = 76,
    iOpenConnect = 77, iRegX = 78, iLocalBook = 80, iRemoteBook = 81, iFileItem = 82,
    iFileOps = 83, iSearch = 84, iRemoteFile = 85, iPoint = 86, iUrl = 87, iXPath = 88,
    iXPathItem = 89, iDate = 90, iTime = 91, iVar = 93, iVars = 94, iStem = 95, iXText = 96,
    iTXTType = 97, iTXTFile = 98, iXMLFile = 99, iXMLTree = 100, iRecall = 101, iVolMap = 102,
    iLock = 104, iRefsToken = 105, iDOMEvent = 106, iUIEvent = 107, iMouseEvent = 108,
    iKeyboardEvent = 109, iTextEvent = 110, iMutationEvent = 111, iMutationNameEvent = 112,
    iCustomEvent = 113, iNamespace = 114, iInputStream = 116, iFileInputStream = 117,
    iBlockInputStream = 118, iOutputStream = 119, iFileOutputStream = 120,
    iBlockOutputStream = 121, iEval = 122,
    // Small internal classes share these codes.
    iInternal = 1000, iXPathStack = 1002, iSerial = 1010,
};
