// The form of the event tests: two boxes side by side, a at client (0, 0) and b at (40, 0),
// each 40 x 30, whose event attributes report every DOM event they get to the test's log as
// "type target" followed by what the event carries. The window's client area starts at
// screen (50, 50).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/driver.h"
#include "platform/gui/testdriver.h"
#include "tests/window/xul/xultest.h"

namespace eventtest {

inline std::string idOf(CNode* node) {
    const char* id = node && node->NodeType() == ELEMENT_NODE
                         ? static_cast<CElement*>(node)->GetAttributePtr("id")
                         : nullptr;
    return id ? id : "-";
}

// One DOM event as the log shows it.
inline std::string describe(CAtom* atom) {
    auto* event = static_cast<CDOMEvent*>(atom);
    std::string line = event->Type().value_or("?") + " " + idOf(event->CurrentTarget());
    if (event->Isa(iMouseEvent)) {
        auto* mouse = static_cast<CMouseEvent*>(atom);
        line += " d" + std::to_string(mouse->Detail()) + " b" + std::to_string(mouse->Button()) +
                " r" + idOf(mouse->RelatedTarget());
        if (mouse->CtrlKey()) line += " ctrl";
        if (mouse->AltKey()) line += " alt";
        if (mouse->ShiftKey()) line += " shift";
        if (mouse->MetaKey()) line += " meta";
    }
    if (event->Isa(iKeyboardEvent)) {
        auto* key = static_cast<CKeyboardEvent*>(atom);
        line += " [" + key->KeyIdentifier().value_or("") + "]";
        if (key->CtrlKey()) line += " ctrl";
        if (key->AltKey()) line += " alt";
        if (key->ShiftKey()) line += " shift";
        if (key->MetaKey()) line += " meta";
    }
    return line;
}

class EventTest : public xultest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        const std::string report =
            "onmousedown=\"r()\" onmouseup=\"r()\" onclick=\"r()\" onmouseover=\"r()\" "
            "onmouseout=\"r()\" onfocus=\"r()\" onblur=\"r()\" onkeydown=\"r()\" "
            "onmenuitem=\"r()\"";
        Write(forms, "events.xul",
              xultest::Form("<xul:script>proc r?\nreturn true\nendproc</xul:script>"
                            "<xul:box id=\"a\" width=\"40\" height=\"30\" tabto=\"b\" " +
                            report +
                            "/>"
                            "<xul:box id=\"b\" width=\"40\" height=\"30\" tabto=\"nosuch\" " +
                            report + "/>"));
        window = Window("events");
        ASSERT_TRUE(window->Open());
        zintra->onRun = [this](const std::string&) { log.push_back(describe(window->Event())); };
        pump();
    }

    CWidget* widget(const char* id) { return ById(window->Document(), id); }
    // The log since the last call.
    std::vector<std::string> taken() {
        std::vector<std::string> lines;
        lines.swap(log);
        return lines;
    }
    void moveTo(int32_t x, int32_t y) {
        gui::test::MouseMove(x, y);
        pump();
    }
    void button(bool down, gui::Button which = gui::Button::Left) {
        gui::InputButton(which, down);
        pump();
    }

    TPtr<CFormWindow> window;
    std::vector<std::string> log;
};

}  // namespace eventtest
