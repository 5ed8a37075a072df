#include "platform/gui/msgbox.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/gui/driver.h"
#include "platform/os/debugout.h"

namespace gui {

namespace {

std::mutex answersLock;
std::deque<int32_t> answers;
std::atomic<uintptr_t> cursor{0};

// The buttons of each set, in their order on the box.
struct Buttons {
    int32_t button[3];
    int32_t count;
};

Buttons buttonsOf(uint32_t type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: return {{IDOK, IDCANCEL, 0}, 2};
        case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
        case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
        case MB_YESNO: return {{IDYES, IDNO, 0}, 2};
        case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL, 0}, 2};
        default: return {{IDOK, 0, 0}, 1};
    }
}

bool takeQueued(int32_t& answer) {
    std::lock_guard<std::mutex> hold(answersLock);
    if (answers.empty()) return false;
    answer = answers.front();
    answers.pop_front();
    return true;
}

}  // namespace

int32_t DefaultAnswer(uint32_t type) {
    const Buttons buttons = buttonsOf(type);
    // A default button the set does not have falls back to the first, as the platform does.
    const int32_t chosen = int32_t((type & MB_DEFMASK) >> 8);
    return buttons.button[chosen < buttons.count ? chosen : 0];
}

int32_t MessageBox(uintptr_t, const char* text, const char* caption, uint32_t type) {
    int32_t answer = 0;
    if (!takeQueued(answer)) answer = DefaultAnswer(type);
    const std::string line = std::string("MessageBox \"") + (caption ? caption : "") +
                             "\": " + (text ? text : "") + " -> " + std::to_string(answer) + "\n";
    os::DebugOutput(line.c_str());
    return answer;
}

void QueueMessageBoxAnswer(int32_t answer) {
    std::lock_guard<std::mutex> hold(answersLock);
    answers.push_back(answer);
}

void ClearMessageBoxAnswers() {
    std::lock_guard<std::mutex> hold(answersLock);
    answers.clear();
}

void MessageBeep(uint32_t type) {
    char line[32];
    std::snprintf(line, sizeof line, "MessageBeep %u\n", type);
    os::DebugOutput(line);
}

uintptr_t LoadCursor(uint32_t id) {
    switch (id) {
        case IDC_ARROW:
        case IDC_IBEAM:
        case IDC_WAIT:
        case IDC_NO: return id;
        default: return 0;
    }
}

uintptr_t SetCursor(uintptr_t shown) {
    const uintptr_t was = cursor.exchange(shown);
    if (was != shown) CurrentDriver().CursorChanged(shown);
    return was;
}

uintptr_t GetCursor() { return cursor.load(); }

}  // namespace gui
