// The error reporters every book-session view shares, and the message boxes they ask with.
//
// The reporters are called right after every book operation without a test first: a code of 0
// (the operation went well) shows nothing and answers false. Any other code is logged (level D)
// and shown in an error box titled with the given title, or "Tolvane" when it is empty; the
// text is "%s (%ld)" with the message, or "Error %ld encountered" without one; the answer is
// true. An object handle that is empty reports the default code of its kind.
#pragma once
#include <cstdint>

#include "base/book/book.h"
#include "base/core/file.h"
#include "base/core/ptr.h"

class CTopic;

// Default codes of the reporters: no file, no book, no topic.
constexpr uint32_t errSessionNoFile = 2000;
constexpr uint32_t errSessionNoBook = 2300;
constexpr uint32_t errSessionNoTopic = 2600;
// The language runtime could not load the module the session's topics run their scripts in.
constexpr uint32_t errSessionNoModule = 2620;

// Message box flags of the session views: an OK box, an error box, and the two questions.
constexpr uint32_t kSessionOkBox = 0x10400001;
constexpr uint32_t kSessionErrorBox = 0x08400001;
constexpr uint32_t kSessionYesNoCancel = 0x22000001;
constexpr uint32_t kSessionYesNo = 0x21000001;

// Shows a modal message box and answers the code of the button that ended it (WDE_OK ...).
uint32_t SessionBox(const char* title, const char* text, uint32_t flags);

// The four reporters; the session window and its tree and text windows take them as members.
class CSessionReports {
public:
    static bool error(uint32_t code, const char* title, const char* text);
    static bool fileError(TPtr<CFile> file, const char* title, const char* text);
    static bool bookError(TPtr<CBook> book, const char* title, const char* text);
    static bool topicError(CTopic* topic, const char* title, const char* text);
};
