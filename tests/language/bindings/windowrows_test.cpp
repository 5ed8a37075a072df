// The window modules' rows at their edges: one slot of each kind on a stack of cells made by
// hand, and the fault scripts that the process survives, each with what it answers (or the
// run-time error that ends it).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "language/runtime/interpreter.h"
#include "tests/language/bindings/rowtest.h"
#include "tests/language/windowtest.h"
#include "window/system/events/codes.h"
#include "window/system/graphics/hartbeat.h"
#include "window/xul/widget.h"

namespace {

using zintratest::aCellStack;
using zintratest::aRowCase;
using zintratest::aRowStack;
using zintratest::RunRows;

// Tests the native procedures behind the script classes from three sides. The first test pushes
// operands by hand and lets RunRows compare what a procedure pushed, written as text, with the
// row's answer. The second runs whole scripts that hand over nil, released or wrongly typed
// objects, and checks both the error code and the text in out. The third calls two procedures by
// number to follow a link that holds no reference. Objects made in C++ stay in TPtr locals, so
// they outlive the calls that take them.
class WindowRows : public zintratest::AppScriptTest {};

// Each call on a stack whose cell 1 stands for what lies under a call's operands: a static
// procedure pops its arguments alone and leaves that cell as it was; the others pop their
// receiver too; each pushes at most its one result, and every object it took is one reference
// lower again.
TEST_F(WindowRows, OneSlotOfEachKindOnAStackOfCells) {
    // The 7 and the 9 are what the rows below read back through What and GetArg.
    TPtr<CEvent> event = new CEvent(nullptr, nullptr, 7, nullptr, 9);
    // Serves twice: as the object SetCommand is called on, and as an operand that is an atom but
    // no receiver, which Send and the CEvent constructor must refuse.
    TPtr<CCommand> command = new CCommand;
    TPtr<CReceiver> receiver = new CReceiver(nullptr, true);
    // Holds no items, so Find answers nil for the name it is given.
    TPtr<CHartbeat> hartbeat = new CHartbeat(nullptr);
    // A child window whose parent let it go.
    TPtr<CReceiver> parent = new CReceiver(nullptr, true);
    // The window is made with a parent and orphaned afterwards, since a child window asked for
    // without a parent is refused, as a row below shows.
    TPtr<CWindow> child = new CWindow(parent, TPtr<CRect>(), WDW_CHILD, "orphan");
    // The parent lets go of its hold, but the TPtr keeps the window alive. Two rows use it: it can
    // neither start a drag nor open.
    parent->RemoveChild(child);
    // A row gives its name, the class, the procedure with its operand types, the object it is
    // called on (null for static procedures and constructors), a function that pushes the
    // operands, and the result as text. Operands are pushed from left to right in the order of the
    // signature, and RunRows supplies the receiver from its own field. Refusal shows in the
    // result's kind: a procedure answers "bool 0", while a constructor or maker answers "nil".
    // Translate finds its command, 33348, although the text has a space at both ends.
    const aRowCase cases[] = {
        {"static, no result", "CEVENT", "Initialize", nullptr, [](aCellStack&) {}, "none"},
        {"static, a result", "CCOMMAND", "Translate,$", nullptr,
         [](aCellStack& s) { s.Text(" copy "); }, "int 33348"},
        {"static, objects taken", "CEVENT", "Post,CAtom,CAtom,#,CAtom,#", nullptr,
         [&](aCellStack& s) {
             // Follows CAtom,CAtom,#,CAtom,#: a real receiver comes first, and the two null atoms
             // are allowed, so the post is accepted.
             s.Object(receiver.Ptr()).Object(nullptr).Int(5).Object(nullptr).Int(0);
         },
         "bool 1"},
        {"static, refused", "CEVENT", "Send,CAtom,CAtom,#,CAtom,#", nullptr,
         [&](aCellStack& s) {
             // The same shape as the accepted post, with a command in the receiver's place; that
             // one operand turns the answer to False.
             s.Object(command.Ptr()).Object(nullptr).Int(5).Object(nullptr).Int(0);
         },
         "bool 0"},
        {"static, the singleton", "CAPPLICATION", "App", nullptr, [](aCellStack&) {}, "object"},
        {"new", "CNOTIFY", "CNotify", nullptr, [](aCellStack&) {}, "object"},
        {"made", "CKEYDOWNNOTIFY", "CKeyDownNotify,CReceiver,CPoint,#,#,#", nullptr,
         [](aCellStack& s) { s.Object(nullptr).Object(nullptr).Int(65).Int(0).Int(-1); }, "object"},
        {"made, refused", "CEVENT", "CEvent,CAtom,CAtom,#,CAtom,#", nullptr,
         [&](aCellStack& s) {
             // The same wrong operand given to the constructor: no half-made event comes back, but
             // nil.
             s.Object(command.Ptr()).Object(nullptr).Int(5).Object(nullptr).Int(0);
         },
         "nil"},
        {"a member's result", "CEVENT", "What", event.Ptr(), [](aCellStack&) {}, "int 7"},
        {"a member's result dropped", "CCOMMAND", "SetCommand,#", command.Ptr(),
         [](aCellStack& s) { s.Int(4); }, "none"},
        {"a shim's result", "CEVENT", "GetArg", event.Ptr(), [](aCellStack&) {}, "int 9"},
        {"a text", "CSYSTEM", "BookName", system, [](aCellStack&) {}, "text ''"},
        {"an object held as an atom, of another class", "CSYSTEM", "Background", system,
         [](aCellStack&) {}, "nil"},
        {"a window of a kind there is", "CSYSTEM", "NewWindow,CReceiver,#,CRect,#,$", system,
         [&](aCellStack& s) { s.Object(app.Ptr()).Int(32).Object(nullptr).Int(0).Text("w"); },
         "object"},
        {"a window of no kind", "CSYSTEM", "NewWindow,CReceiver,#,CRect,#,$", system,
         [&](aCellStack& s) { s.Object(app.Ptr()).Int(99).Object(nullptr).Int(0).Text("w"); },
         "nil"},
        {"a child window without a parent", "CSYSTEM", "NewWindow,CReceiver,#,CRect,#,$", system,
         [](aCellStack& s) { s.Object(nullptr).Int(32).Object(nullptr).Int(0).Text("w"); }, "nil"},
        {"a drag from no window of the application", "CAPPLICATION",
         "BeginDrag,CWindow,CReceiver,CPoint,CAtom,#,?,CImage,$,CFont", app.Ptr(),
         [&](aCellStack& s) {
             // Nine operands, six here and three on the next line; the ? operand is pushed as an
             // integer. The orphaned window alone decides the answer, as the application does not
             // have it among its windows.
             s.Object(child.Ptr()).Object(nullptr).Object(nullptr).Object(nullptr).Int(0).Int(0);
             s.Object(nullptr).Text("").Object(nullptr);
         },
         "bool 0"},
        {"a child window without a parent does not open", "CRECEIVER", "Open", child.Ptr(),
         [](aCellStack&) {}, "bool 0"},
        {"a virtual member", "CHARTBEAT", "Find,$", hartbeat.Ptr(),
         [](aCellStack& s) { s.Text("none"); }, "nil"},
        {"a timer that is none", "CTIMERS", "InsertTimer,CTimer", app->Timers().Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, "nil"},
        {"a receiver's procedure on none", "CRECEIVER", "RemoveChild,CReceiver", receiver.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, "bool 0"},
    };
    RunRows(cases, aRowStack::OverMark);
    // The procedures whose members are not there have no binding: a call is a run-time error.
    for (const char* absent : {"SetIdleHandler,CReceiver", "GetIdleHandler"}) {
        // The procedure must be declared, or the next line would read through a null pointer. What
        // is absent is its native function, and scripts that call this pair end with zeNoBinding
        // in the test below.
        ASSERT_NE(aCellStack::Exported("CAPPLICATION", absent), nullptr);
        EXPECT_EQ(aCellStack::Exported("CAPPLICATION", absent)->native, nullptr);
    }
}

// Each script gives what a member would stop the process at, or keep past its object's end;
// the process goes on, and the script gets the answer in its row.
TEST_F(WindowRows, TheProcessSurvivesEveryFaultScript) {
    // Has to come before the loop: the scripts use W, which kTarget declares, and all rows share
    // that one target.
    MakeTarget();
    // Out joins answers without separators, so "12" in the row on the place's setters is X 1 and Y
    // 2, unchanged by the nil calls. SetReply(5) leaves the modifiers at 1073741824, which is bit
    // 30 alone, while SetMods(-1) reads back 1073741823, the thirty bits below it: a script cannot
    // set the reply's mark through SetMods. A group subscribed to itself gets False from Send
    // instead of calling itself without end. Inserting a timer already in the list answers nil.
    const struct {
        const char* name;
        const char* body;
        // Compared just for scripts that reach their end; rows that expect an error leave it
        // empty.
        const char* out;
        int32_t code;  // the run-time error that ends the script, or 0
    } cases[] = {
        {"an empty text as a reply leaves the event as it was",
         "var e : CEvent := CEvent()\ne.SetReply('')\nout := '' + e.GetArg + ' ' + e.GetMods",
         "0 0", 0},
        {"a second reply replaces the first",
         "var e : CEvent := CEvent()\ne.SetReply('one')\ne.SetReply('two')\ne.SetReply(5)\n"
         "out := '' + e.GetArg + ' ' + e.GetMods",
         "5 1073741824", 0},
        {"a second application", "out := string(valid(CApplication()))", "False", 0},
        {"directives written to the console", "CApplication:App.ConWrite('%s%n%s%n')", "", 0},
        {"empty handles to the place's setters and getters",
         "var e : CEvent := CEvent()\ne.SetRect(1, 2, 3, 4)\ne.SetRect(nil)\ne.SetWhere(nil)\n"
         "e.GetWhere(nil)\ne.GetRect(nil)\nW.SetRect(nil)\n"
         "out := '' + e.GetPlace.GetX + e.GetPlace.GetY",
         "12", 0},
        {"an empty command's fields",
         "var c : CCommand := CCommand()\n"
         "out := string(valid(c.GetReceiver)) + c.GetCommand + c.GetArg + c.GetEnable",
         "False001", 0},
        {"empty handles to the payloads' setters",
         "CNotify().Assign(nil)\nCTreeNotify().Assign(nil)\nCTreeNotify().Assign(CNotify())", "",
         0},
        {"a cursor kind out of range", "out := '' + System.SetAppCursor(9)", "0", 0},
        {"objects the script let go, named by an event",
         "var e : CEvent := CEvent(CReceiver(nil, true), CAtom(), 5, CAtom(), 0)\n"
         "e.SetSender(CPoint(1, 2))\nout := '' + e.Receiver.Ima + e.Sender.Ima + e.Item.Ima",
         "156862", 0},
        {"a post of an event whose receiver the script let go, taken by the loop",
         "out := string(CEvent:Post(CReceiver(nil, true), nil, 5, CAtom(), 0))\n"
         "var e : CEvent := CEvent()\nvar got? := e.GetEvent\n"
         "out := out + ' ' + e.Receiver.Ima + ' ' + string(e.OnEvent)",
         "True 156 False", 0},
        {"events to what is no receiver",
         "out := string(CEvent:Post(CAtom(), nil, 5, nil, 0)) + "
         "string(CEvent:Post(nil, nil, 5, nil, 0)) + "
         "string(CEvent:Post(nil, nil, 'named', nil, 0)) + "
         "string(CEvent:Post(nil, nil, 0, 5, nil, 0, 0, 0, 0, 0, nil)) + "
         "string(CEvent:Send(nil, nil, 5, nil, 0)) + string(CEvent:Send(CAtom(), nil, 'named', "
         "nil, "
         "0)) + string(CEvent:Send(nil)) + string(CEvent:Send(CEvent())) + "
         "string(CEvent:Send(nil, nil, 0, 33026, nil, 0, 0, 0, 0, 0, nil)) + "
         "string(CEvent().Post) + string(valid(CEvent(CAtom(), nil, 0, 5, nil, 0, 0, 0, 0, 0, "
         "nil)))",
         "FalseFalseFalseFalseFalseFalseFalseFalseFalseFalseFalse", 0},
        {"handlers given events without a receiver",
         "out := string(W.OnEvent(nil)) + string(W.unEvent(CEvent())) + "
         "string(CApplication:App.OnEvent(CEvent(nil, nil, 33026, nil, 0))) + "
         "string(CEventGroup(nil).OnEvent(CEvent()))\nW.Idle(nil)\nCApplication:App.Idle(nil)",
         "FalseFalseFalseFalse", 0},
        {"a number the channel would take for a text",
         "var e : CEvent := CEvent()\ne.SetMods(-1)\ne.SetArg(305419896)\n"
         "out := '' + e.GetMods + ' ' + e.GetArg",
         "1073741823 305419896", 0},
        {"a group subscribed to itself",
         "var g : CEventGroup := CEventGroup(nil)\nout := string(g.Subscribe(g))\n"
         "out := out + string(CEvent:Send(g, nil, 34058, nil, 0)) + string(g.UnSubscribe(g))",
         "TrueFalseTrue", 0},
        {"numbers where a window reads a link name or a text",
         "out := string(CEvent:Send(W, nil, 33834, CNotify(W, nil, 305419896, 0, 0), 0)) + "
         "string(CEvent:Send(W, nil, 33837, CNotify(W, nil, 1, 305419896, 0), 305419896))",
         "FalseFalse", 0},
        {"the start-up's calls again", "CEvent:Initialize\nCEvent:Initialize", "", 0},
        {"a timer without a receiver in the loop's list",
         "var t : CTimer := System.Timers.InsertTimer(CTimer(nil, 9, 0, 0))\n"
         "out := string(System.Timers.PostTicks) + string(valid(System.Timers.InsertTimer(t))) + "
         "string(System.Timers.RemoveTimer(t, false))",
         "TrueFalseTrue", 0},
        {"a heartbeat item without a name or an object",
         "var h : CHartbeat := CHartbeat(nil)\n"
         "out := string(h.Insert('', CAtom(), 0, 1, 1)) + string(h.Insert('x', nil, 0, 1, 1))",
         "FalseFalse", 0},
        {"receivers' procedures given none",
         "var r : CReceiver := CReceiver(nil, true)\nr.SetEventProc(nil, 5, 'p')\n"
         "r.SetEventProc(nil, 5, 'Handler', 'p')\nout := string(r.RemoveChild(nil)) + "
         "string(valid(CCommand(nil))) + string(valid(CEvent(nil)))",
         "FalseFalseFalse", 0},
        {"a focus the application would keep after it went",
         "out := string(valid(CApplication:App.SetKeyFocus(CReceiver(nil, true)))) + "
         "string(valid(CApplication:App.GetKeyFocus))",
         "FalseFalse", 0},
        {"a server that is no receiver", "out := string(CEvent:InitServer(CAtom(), 0, 0))", "False",
         0},
        {"the idle handler the library does not have", "CApplication:App.SetIdleHandler(nil)", "",
         zeNoBinding},
        {"the idle handler read", "out := string(valid(CApplication:App.GetIdleHandler))", "",
         zeNoBinding},
    };
    // The rows share one process and one fixture, so a row that damaged either would also show in
    // the rows after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // False when a run-time error ended the script, which is the right outcome for the two
        // zeNoBinding rows.
        const bool ran = RunWith(c.body, kTarget);
        // Checked whether or not the script ran through, so an expected error that fails to appear
        // is caught as well as an unexpected one.
        EXPECT_EQ(code, c.code) << errorText;
        if (ran) {
            EXPECT_EQ(Out(), c.out);
        }
    }
    // The row whose post is accepted takes its event out again with GetEvent, and refused posts
    // must queue nothing, so the queue has to be empty here.
    EXPECT_FALSE(CEvent::Pending());
}

// The current widget (procedures 24 and 88) is held without a reference: what 88 reads is the
// widget set while it lives, and nil once it went behind the system object or when what was
// set is no widget. Scripts cannot name a widget yet (CWidget has no module), so the cells are
// made by hand.
TEST_F(WindowRows, TheCurrentWidgetIsNeverOneThatWent) {
    // Each call uses a fresh stack holding just the system object. Take's result is a temporary,
    // so its reference ends with the return; the raw pointer is for comparing and must not be read
    // through. Keeping a reference here would keep the widget alive and defeat the last check.
    const auto read = [&]() -> const CAtom* {
        aCellStack stack;
        stack.Object(system).Run("CSYSTEM", 88);
        return stack.Take<CAtom>().Ptr();
    };
    // Pushes the system object first, as the one called on, and then the operand, which may be
    // null. The procedure must leave no result on the stack.
    const auto set = [&](CAtom* object) {
        aCellStack stack;
        stack.Object(system).Object(object).Run("CSYSTEM", 24);
        EXPECT_EQ(stack.Pushed(), "none");
    };
    EXPECT_EQ(read(), nullptr) << "before anything is set";
    TPtr<CWindow> form = new CWindow(app, TPtr<CRect>(), 0, "form");
    TPtr<CElement> widget = CWidget::NewWidget(form, "xul:box");
    // Taken after the widget is made and before it is set, so that the comparison below measures
    // what procedure 24 alone adds.
    const uint32_t references = widget->RefCount();
    set(widget.Ptr());
    EXPECT_EQ(widget->RefCount(), references) << "not counted";
    EXPECT_EQ(read(), widget.Ptr());
    // Held through the same pointer type as the widget, so the refusal has to come from the
    // object's own class.
    TPtr<CElement> plain = new CElement("plain");
    set(plain.Ptr());
    // Setting something that is no widget does not keep the previous one: the widget set before is
    // forgotten.
    EXPECT_EQ(read(), nullptr) << "an element that is no widget";
    set(widget.Ptr());
    set(nullptr);
    // The widget was set again just before, so null had a link to clear.
    EXPECT_EQ(read(), nullptr) << "cleared";
    set(widget.Ptr());
    // The widget is the current one again at this point. Since the system object took no
    // reference, dropping this one lets the widget go while the link still names it.
    widget = nullptr;
    // Reads the link from C++ first and then through procedure 88, so both ways of asking must see
    // that the widget has gone.
    EXPECT_EQ(system->Widget(), nullptr);
    EXPECT_EQ(read(), nullptr) << "deleted behind the system object";
}

}  // namespace
