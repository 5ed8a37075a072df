// The editing engine's command bytes over a small text, with word wrap off or on (the first
// byte's low bit): any bytes are interpreted, and every line stays within what a line may hold.
#include "window/editing/editor.h"
#include "base/core/strlist.h"
#include "fuzz/application.h"
#include "fuzz/fuzzing.h"
#include "platform/gui/msgbox.h"
#include "window/editing/wrap.h"
#include "window/system/events/event.h"

namespace {

constexpr size_t kLongestLine = 1023;

int32_t onePixel(const char*, int32_t n) { return n; }

tlfuzz::Application& environment() {
    static tlfuzz::Application made;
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
