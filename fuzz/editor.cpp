// The editing engine's command bytes over a small text, with word wrap off or on (the first
// byte's low bit): any bytes are interpreted, and every line stays within what a line may hold.
#include <unistd.h>

#include "base/core/strlist.h"
#include "fuzz/fuzzing.h"
#include "platform/gui/dc.h"
#include "platform/gui/msgbox.h"
#include "window/editing/editor.h"
#include "window/editing/wrap.h"
#include "window/system/events/event.h"
#include "window/system/events/system.h"
#include "window/system/windows/app.h"

namespace {

constexpr size_t kLongestLine = 1023;

int32_t onePixel(const char*, int32_t n) { return n; }

// The process's system object and application, made once; commands that write files (macros,
// saved lists, printing) write them in the scratch folder.
struct Environment {
    Environment() {
        if (chdir(tlfuzz::ScratchFolder().c_str()) != 0) tlfuzz::Broken("the scratch folder");
        CEvent::Initialize();
        CSystem::CreateInstance();
        if (!app->InitInstance()) tlfuzz::Broken("the application starts");
    }
    // The drawing caches (fontconfig's among them) go with the application.
    ~Environment() {
        while (CEvent::TakeQueued()) {}
        app->TermInstance();
        app = nullptr;
        gui::ShutdownDrawing();
    }

    TPtr<CApplication> app{new CApplication};
};

Environment& environment() {
    static Environment made;
    return made;
}

}  // namespace

// Made before the first input, so that no input pays for the application's start.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    environment();
    gui::ClearMessageBoxAnswers();
    const bool wrap = (data[0] & 1) != 0;
    TPtr<CWrapText> text = new CWrapText;
    text->SetMeasure(onePixel);
    text->SetWide(wrap ? 12 : 0);
    TPtr<CStrList> list = new CStrList;
    for (const char* line : {"first line of the text", "", "\tindented\tand tabbed", "last"})
        list->StrInsert(line, atTail);
    list->SetWrap(wrap);
    text->SetList(list);
    TPtr<CEditor> editor = new CEditor(nullptr, text, true);
    editor->TopLine(1);
    std::string input = tlfuzz::CTextOf(data + 1, size - 1);
    editor->Edit(input.data(), -1, 20);
    CStrList* lines = text->TheList();
    for (int32_t n = 1; n <= lines->Number(); ++n)
        tlfuzz::Require(std::string(lines->StrItem(n)).size() <= kLongestLine,
                        "a line stays within what a line may hold");
    while (CEvent::TakeQueued()) {}
    return 0;
}
