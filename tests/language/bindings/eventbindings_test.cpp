// The DOM event modules through scripts: events made, initialised and read, and handed to the
// listeners of a document that the host built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/errors.h"
#include "base/dom/events.h"
#include "tests/language/scripttest.h"
#include "tests/support/domtest.h"
#include "tests/support/xpathtest.h"

namespace {

using zintratest::ScriptTest;

// One script with the text it must leave in out. The expected text is a std::string, not a
// literal, because one case builds it at run time from the number of errEventType.
struct anEventScript {
    const char* name;
    const char* body;
    std::string out;
};

class EventBindings : public ScriptTest {
protected:
    // Runs the cases in turn on the fixture's one runtime. A script that does not run ends the
    // loop through ASSERT_TRUE, so the cases after it are not tried.
    void RunCases(const std::vector<anEventScript>& cases) {
        for (const anEventScript& c : cases) {
            SCOPED_TRACE(c.name);
            // Without this a script that never set out could pass on the text of the case before
            // it.
            runtime->SetStrGlb("OUT", "");
            ASSERT_TRUE(Run(c.body)) << errorText;
            EXPECT_EQ(Out(), c.out);
        }
    }
};

// The mouse flags true, false, true, false are taken as Ctrl, Alt, Shift, Meta but read back as
// Ctrl, Shift, Alt, Meta, which gives TrueTrueFalseFalse. Numbers are cut to 16 bits: button 65537
// reads as 1 and attribute change 65538 as 2. The second keyboard initialiser names Alt alone, yet
// Ctrl and Shift stay set from the first. The custom event must hold its own reference to the
// detail, since the script's variable is given a new object before the error 42 is read.
TEST_F(EventBindings, EventsAreInitialisedAndRead) {
    RunCases({
        {"read before the initialiser",
         "var e : CKeyboardEvent := CKeyboardEvent()\n"
         "out := '[' + e.Type + '|' + e.KeyIdentifier + ']' + e.EventPhase + string(e.Bubbles)\n"
         "out := out + string(e.CtrlKey) + e.KeyLocation + e.Detail + ' ' + e.Ima\n"
         "out := out + string(e.Isa(107)) + string(e.Isa(108))",
         "[|]0FalseFalse00 109TrueFalse"},
        {"a mouse event takes its arguments in the member's order",
         "var e : CMouseEvent := CMouseEvent()\n"
         "e.InitMouseEvent('click', true, true, 2, 10, 20, 30, 40, true, false, true, false, "
         "65537, nil)\n"
         "out := e.Type + ' ' + e.Detail + ' ' + e.ScreenX + ' ' + e.ScreenY + ' ' + e.ClientX\n"
         "out := out + ' ' + e.ClientY + ' ' + string(e.CtrlKey) + string(e.ShiftKey)\n"
         "out := out + string(e.AltKey) + string(e.MetaKey) + ' ' + e.Button + ' '\n"
         "out := out + string(e.Bubbles) + string(e.Cancelable)\n"
         "e.SetClientX(-5)\n"
         "e.SetClientY(7)\n"
         "out := out + ' ' + e.ClientX + ' ' + e.ClientY + ' ' + e.ScreenX",
         "click 2 10 20 30 40 TrueTrueFalseFalse 1 TrueTrue -5 7 10"},
        {"the permit table has the last word on bubbling and cancelling",
         "var e : CDOMEvent := CDOMEvent()\n"
         "e.InitEvent('focus', true, true)\n"
         "out := string(e.Bubbles) + string(e.Cancelable)\n"
         "e.InitEvent('abort', true, true)\n"
         "out := out + string(e.Bubbles) + string(e.Cancelable)\n"
         "e.InitEvent('mine', true, true)\n"
         "out := out + string(e.Bubbles) + string(e.Cancelable) + ' ' + e.Type",
         "FalseFalseTrueFalseTrueTrue mine"},
        {"an empty type is refused and the event stays as it was",
         "var e : CUIEvent := CUIEvent()\n"
         "e.InitUIEvent('change', true, false, 4)\n"
         "e.InitUIEvent('', false, false, 9)\n"
         "out := e.Type + ' ' + e.Detail + ' ' + e.Error",
         "change 4 " + std::to_string(errEventType)},
        {"keyboard modifiers are only ever added",
         "var e : CKeyboardEvent := CKeyboardEvent()\n"
         "e.InitKeyboardEvent('keydown', true, true, 'Enter', 3, 'ctrl SHIFT')\n"
         "out := e.KeyIdentifier + ' ' + e.KeyLocation + ' ' + string(e.CtrlKey)\n"
         "out := out + string(e.ShiftKey) + string(e.AltKey) + string(e.MetaKey) + ' ' + e.Detail\n"
         "out := out + ' ' + string(e.GetModifierState('Ctrl'))\n"
         "e.InitKeyboardEvent('keyup', true, true, 'A', 0, 'Alt')\n"
         "out := out + ' ' + string(e.CtrlKey) + string(e.ShiftKey) + string(e.AltKey)\n"
         "out := out + string(e.MetaKey)",
         "Enter 3 TrueTrueFalseFalse 0 False TrueTrueTrueFalse"},
        {"text, mutation and renaming events",
         "var t : CTextEvent := CTextEvent()\n"
         "t.InitTextEvent('textinput', true, true, 'typed')\n"
         "var m : CMutationEvent := CMutationEvent()\n"
         "out := '[' + m.PrevValue + m.NewValue + m.AttrName + ']' + m.AttrChange + ' '\n"
         "m.InitMutationEvent('DOMAttrModified', true, false, nil, 'a', 'b', 'id', 65538)\n"
         "var n : CMutationNameEvent := CMutationNameEvent()\n"
         "n.InitMutationNameEvent('DOMElementNameChanged', true, false, nil, 'old')\n"
         "out := out + t.Data + ' ' + m.PrevValue + m.NewValue + m.AttrName + m.AttrChange\n"
         "out := out + ' ' + n.PrevNodeName + ' ' + string(n.Isa(106)) + string(n.Isa(111))",
         "[]0 typed abid2 old TrueFalse"},
        {"a custom event keeps its detail after the script drops it",
         "var c : CCustomEvent := CCustomEvent()\n"
         "var d : CAtom := CAtom()\n"
         "d.SetError(42)\n"
         "c.InitCustomEventNS('urn:x', 'ping', true, false, d)\n"
         "d := CAtom()\n"
         "out := c.Type + ' ' + c.Detail.Error",
         "ping 42"},
    });
}

// Events a script made reach the listeners of the host's document; the script reads them after
// the dispatch.
TEST_F(EventBindings, MouseAndCustomEventsReachListeners) {
    // Both recorders and the action below write to this one log, so it shows the order across
    // listeners as well as what each one saw.
    std::vector<std::string> log;
    TPtr<CDocument> doc = xpathtest::Document("<list><item id=\"i1\">one</item></list>");
    // The document's first child is the list element, and that element's first child is the item
    // the events are sent to.
    CNode* item = doc->FirstChildPtr()->FirstChildPtr();
    TPtr<Recorder> capture = new Recorder(log, "doc");
    TPtr<Recorder> target = new Recorder(log, "item");
    // Runs after the target's recorder has logged its own entry, as the expected order shows. The
    // casts prove that a listener gets the very class the script made, with the values it was
    // initialised with.
    target->action = [&log](CDOMEvent& event) {
        if (auto* mouse = dynamic_cast<CMouseEvent*>(&event)) {
            log.push_back("x=" + std::to_string(mouse->ClientX()));
        }
        if (auto* custom = dynamic_cast<CCustomEvent*>(&event)) {
            log.push_back("detail=" + std::to_string(custom->Detail()->Error()));
        }
    };
    // The document listens in the capture phase and the item as the target, so each event is
    // logged first with phase 1 and then with phase 2.
    for (const char* type : {"click", "ping"}) {
        doc->AddEventListener(type, capture.Ptr(), true);
        item->AddEventListener(type, target.Ptr(), false);
    }
    // Declared as globals, the two events outlive the first run: the host can fetch them for the
    // dispatch, and the second script finds the same objects again. Both runs need the same
    // declarations.
    const char* globals = "glb click : CMouseEvent\nglb ping : CCustomEvent\n";
    ASSERT_TRUE(
        Run("click := CMouseEvent()\n"
            "click.InitMouseEvent('click', true, true, 1, 0, 0, 12, 34, false, false, "
            "false, false, 0, nil)\n"
            "ping := CCustomEvent()\n"
            "var d : CAtom := CAtom()\n"
            "d.SetError(42)\n"
            "ping.InitCustomEventNS('urn:x', 'ping', true, true, d)\n",
            globals))
        << errorText;
    for (const char* name : {"CLICK", "PING"}) {
        aVar* cell = runtime->Global(name);
        // The cell's value is cast to an object pointer just below, so the test must stop here if
        // the cell holds something else or nothing.
        ASSERT_TRUE(cell->HoldsAtom() && cell->val);
        // True is the answer for an event whose default action no listener prevented, though both
        // events were made cancelable.
        EXPECT_TRUE(item->DispatchEvent(reinterpret_cast<CAtom*>(cell->val)));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"doc:1:click", "item:2:click", "x=12", "doc:1:ping",
                                             "item:2:ping", "detail=42"}));
    // The phase each event was left in can still be read after the dispatch: 3, the bubbling
    // phase. The detail is still reachable through the event too, although the variable d belonged
    // to the first run.
    ASSERT_TRUE(Run(
        "out := '' + click.EventPhase + ' ' + ping.EventPhase + ' ' + ping.Detail.Error", globals))
        << errorText;
    EXPECT_EQ(Out(), "3 3 42");
    // The globals hold references to the events beyond both runs, so the test gives them back by
    // name.
    runtime->ReleaseGlb("CLICK");
    runtime->ReleaseGlb("PING");
}

}  // namespace
