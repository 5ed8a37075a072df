// The rows of the form, widget, widget command and timer, metrics and book session modules on a
// stack of cells made by hand: one row of each kind, with what it pops, pushes and lets go; and
// one table of the values and states that would stop the process at a member's assertion, or
// keep what a script let go, with what each row answers instead. The classes that share the
// type codes 1000 and 1001 are told apart by their class.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "language/bindings/binding.h"
#include "language/runtime/interpreter.h"
#include "tests/language/bindings/rowtest.h"
#include "tests/language/windowtest.h"
#include "window/editing/wrap.h"
#include "window/session/bookmenus.h"
#include "window/session/booksession.h"
#include "window/system/events/codes.h"
#include "window/topics/tpathvalue.h"
#include "window/xul/formwind.h"
#include "window/xul/wtimers.h"

namespace {

using zintratest::aCellStack;
using zintratest::aFaultRow;
using zintratest::aRowCase;
using zintratest::aRowStack;
using zintratest::RunFaultRows;
using zintratest::RunRows;

// Gives each test a form of its own with one box widget in it. The application and the system
// object that the rows also use come from the base class, so the form can only be made once the
// base has set up and must go before it takes down.
class FormRows : public zintratest::AppScriptTest {
protected:
    void SetUp() override {
        // Has to come first: the form below is made on the application that this call prepares.
        AppScriptTest::SetUp();
        // The form is never opened successfully here. Its last argument names no document that can
        // be found, and the fault row that calls Open counts on this to get false back.
        form = new CFormWindow(app, new CRect(0, 0, 200, 100), WDW_POPUP, "rows", "none");
        // Kept as an element because that is what the static maker's result is stored as; a test
        // that needs widget members casts it, as the check on the left position does.
        widget = CWidget::NewWidget(form, "xul:box");
    }
    void TearDown() override {
        // Let go in the reverse of the order in which they were made: the widget before the form
        // it was made on, and both before the base class takes down the application.
        widget = nullptr;
        form = nullptr;
        AppScriptTest::TearDown();
    }

    TPtr<CFormWindow> form;
    TPtr<CElement> widget;
};

// One row of each kind: a static row leaves the cell under its operands as it was, the others
// pop their receiver too; each pushes at most its one result, and the receiver has the
// references it had once the row is done.
TEST_F(FormRows, OneRowOfEachKind) {
    // Made before the rows run, and held throughout, so that the row which makes a list can be
    // compared with it: a script asking for a new list must get this very object, not a second
    // one.
    TPtr<CWTimers> timers = new CWTimers;
    TPtr<CTree> node = new CTree;
    // Starts with an interval of 100 and disabled, with no receiver. The interval row replaces the
    // 100 with 250, which is checked after the run.
    TPtr<CWTimer> timer = new CWTimer(nullptr, "tick", "done", 100, 2, 0, efDisabled);
    TPtr<CNodeInfo> info = new CNodeInfo;
    TPtr<CMetrics> metrics = new CMetrics;
    // Each row gives a label, the module, the member with its operand types, the receiver (null
    // for static rows and makers), a function that pushes the operands, the expected result as
    // text and, for some, a further check. In the types, $ stands for a text and # for a number,
    // so "NewWidget,CWindow,$" takes a window and then a text, pushed in that order.
    const aRowCase rows[] = {
        {"static, a number", "CWTIMER", "TheTime", nullptr, [](aCellStack&) {}, "int 0"},
        {"static, a widget by its tag", "CWIDGET", "NewWidget,CWindow,$", nullptr,
         [&](aCellStack& s) { s.Object(form.Ptr()).Text("xul:button"); }, "object"},
        {"new", "CMETRICS", "CMetrics", nullptr, [](aCellStack&) {}, "object"},
        {"new, the members zeroed", "CWCOMMAND", "CWCommand", nullptr, [](aCellStack&) {},
         "object"},
        {"made, the process's list", "CWTIMERS", "CWTimers", nullptr, [](aCellStack&) {}, "object",
         [&](aCellStack& s) { EXPECT_EQ(s.Top(), timers.Ptr()); }},
        {"made, an entry by name", "CTOPICREF", "CTopicRef,CWindow,$", nullptr,
         [&](aCellStack& s) { s.Object(form.Ptr()).Text("Notes"); }, "object"},
        {"virtual, the type code", "CFORMWINDOW", "Ima", form.Ptr(), [](aCellStack&) {}, "int 134"},
        {"call, a fact as 0 or 1", "CMETRICS", "MouseButtonsSwapped", metrics.Ptr(),
         [](aCellStack&) {}, "bool 0"},
        {"call, the class's constant text as a copy", "CFORMWINDOW", "XULNamespaceURI", form.Ptr(),
         [](aCellStack&) {}, "text 'http://tolvane.org/xul'"},
        {"inline, an interval stored", "CWTIMER", "SetInterval,#", timer.Ptr(),
         [](aCellStack& s) { s.Int(250); }, "none"},
        {"inline, the place's left", "CWIDGET", "SetPosX,#", widget.Ptr(),
         [](aCellStack& s) { s.Int(-3); }, "none"},
        {"an attribute the widget does not take", "CWIDGET", "Orient", widget.Ptr(),
         [](aCellStack&) {}, "text null"},
        {"a node held", "CNODEINFO", "Node,CTree", info.Ptr(),
         [&](aCellStack& s) { s.Object(node.Ptr()); }, "none"},
        {"the system's book menus, none", "CSYSTEM", "BookMenus", system, [](aCellStack&) {},
         "nil"},
    };
    // The checks below read what the rows left in the timer, the widget and the description, so
    // they have to follow this call.
    RunRows(rows, aRowStack::OverMark);
    // A row that answers "none" shows nothing on the stack, so its effect is read from the object
    // itself: 250 in place of the 100 the timer was made with.
    EXPECT_EQ(timer->GetInterval(), 250u);
    // A negative number shows that the sign survives the trip through the cell and that the
    // position is not clamped to zero.
    EXPECT_EQ(static_cast<CWidget*>(widget.Ptr())->Left(), -3);
    // The node the script gave is held by the description.
    const uint32_t held = node->RefCount();
    // Dropping the description has to give back exactly one reference. If the count was 2, for the
    // local pointer and the description, it must now be 1; an unchanged count would mean that the
    // row stored the node without holding it, or that the description kept it alive. Comparing
    // with the count just read avoids relying on a fixed number.
    info = nullptr;
    EXPECT_EQ(node->RefCount(), held - 1);
}

// Metrics 5 to 11 are 0 or 1; 12 to 65 are the window system's values as they stand.
TEST_F(FormRows, MetricsPushFactsAsZeroOrOneAndSizesAsTheyAre) {
    TPtr<CMetrics> metrics = new CMetrics;
    const aBuiltIn* module = FindBuiltIn("CMETRICS");
    // Stops the test here if the module or its table is missing, since the loop below would have
    // nothing to run.
    ASSERT_TRUE(module && module->table);
    // The number is the row's place in the module's table, so adding or moving rows there shifts
    // what this loop and the single check after it look at.
    for (int n = 5; n <= 65; ++n) {
        SCOPED_TRACE(n);
        // A new stack for each row, so that a wrong depth in one pass cannot carry over into the
        // next.
        aCellStack stack;
        stack.Object(metrics.Ptr()).Run("CMETRICS", n);
        // The receiver went on and must be popped, and one result pushed, which leaves one cell.
        // This is an assertion because the lines below read that top cell.
        ASSERT_EQ(stack.Depth(), 1);
        if (n <= 11) {
            EXPECT_EQ(stack.sp->typ, uintptr_t(tBool));
            // The type alone is not enough: a fact reported as some other nonzero number has to be
            // turned into 1 before it is pushed, or a script comparing it with true would go
            // wrong.
            EXPECT_LE(stack.sp->val, 1u);
        }
        stack.Result();
    }
    aCellStack stack;
    stack.Object(metrics.Ptr()).Run("CMETRICS", 50);
    // One of the plain sizes is compared with the member itself rather than with a number, because
    // the value depends on the display the test runs on.
    EXPECT_EQ(stack.Result(), metrics->SzXScreen());
}

// Values and states that would stop the process at a member's assertion, read what went, or
// break a member's precondition, and what the row answers instead; and the classes of the
// shared codes. The process survives every row.
TEST_F(FormRows, FaultsAnswerInsteadOfStopping) {
    // A second form, needed only so that a genuine widget exists that does not belong to the first
    // one; the mouse focus row must refuse it for its form, not for its class.
    TPtr<CFormWindow> other = new CFormWindow(app, new CRect(0, 0, 50, 50), WDW_POPUP, "o", "o");
    TPtr<CElement> foreign = CWidget::NewWidget(other, "xul:box");
    // An element that is no widget: it passes as the operand type CElement, so the key focus row
    // has to look at the actual class.
    TPtr<CElement> plain = new CElement("plain");
    TPtr<CWTimers> timers = new CWTimers;
    TPtr<CTopic> bookless = new CTopic;
    // An event whose argument word holds a text reply, and one whose receiver goes.
    TPtr<CEvent> replied = new CEvent(app.Ptr(), nullptr, 7, nullptr, 0);
    replied->SetReply("text");
    TPtr<CReceiver> going = new CReceiver(nullptr, true);
    // The receiver is given twice, as the receiver and, cast to a number, as the argument word.
    // The number holds no reference, so once the receiver goes it is only a stale address, and the
    // row must answer 0 instead of handing it to the script.
    TPtr<CEvent> toGoing = new CEvent(going.Ptr(), nullptr, 7, nullptr, uintptr_t(going.Ptr()));
    TPtr<CEventInfo> repliedInfo = new CEventInfo(*replied);
    TPtr<CEventInfo> goneInfo = new CEventInfo(*toGoing);
    // Released only after the event and its description were made from it, so that the rows meet a
    // receiver that was there and then went, not one that was null from the start.
    going = nullptr;
    // The classes that share the codes 1000 and 1001.
    TPtr<CTPathItem> pathItem = new CTPathItem(1.0);
    TPtr<CTimerEvent> timerEvent = new CTimerEvent;
    // Serves three rows: as the menus the system really holds, as the object that must come back
    // from it, and as an object of the shared code that the timer event's check must refuse.
    TPtr<CBookMenus> menus = new CBookMenus;
    TPtr<CWrapCaret> caret = new CWrapCaret(0, 1, 1);
    TPtr<CTopicRef> entry = new CTopicRef(TPtr<CWindow>(form.Ptr()), "entry");
    TPtr<CWrapText> wrapText = new CWrapText;
    const auto none = [](aCellStack&) {};
    // Beyond the label, module, member, receiver and operands, a row gives the expected error (0
    // when the row completes), the result as text, an optional check and, last, an optional type
    // check. Rows with an empty module run no member: they hand the receiver to that type check
    // and expect "refused".
    const aFaultRow rows[] = {
        // Forms.
        {"a form document without its window", "CFORMDOCUMENT", "CFormDocument,CWindow", nullptr,
         [](aCellStack& s) { s.Object(nullptr); }, 0, "nil", nullptr},
        {"a topic that is no topic", "CFORMWINDOW", "SetTopic,CAtom", form.Ptr(),
         [](aCellStack& s) { s.Object(new CAtom); }, 0, "none",
         [&](const aCellStack&) { return !form->Topic(); }},
        {"a key focus that is no widget", "CFORMWINDOW", "SetKeyFocus,CElement", form.Ptr(),
         [&](aCellStack& s) { s.Object(plain.Ptr()); }, 0, "none",
         [&](const aCellStack&) { return !form->GetKeyFocus(); }},
        {"a mouse focus of another form", "CFORMWINDOW", "SetMouseFocus,CElement", form.Ptr(),
         [&](aCellStack& s) { s.Object(foreign.Ptr()); }, 0, "none",
         [&](const aCellStack&) { return !form->GetMouseWidget(); }},
        {"a menu focus that is none", "CFORMWINDOW", "SetMenuFocus,CElement", form.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "none",
         [&](const aCellStack&) { return !form->GetMenuFocus(); }},
        {"the namespace text is the script's own copy", "CFORMWINDOW", "XULNamespaceURI",
         form.Ptr(), none, 0, "text 'http://tolvane.org/xul'",
         [](const aCellStack& s) { return s.sp->Str() != CFormWindow::XULNamespaceURI(); }},
        {"the DOM event outside a handler", "CFORMWINDOW", "Event", form.Ptr(), none, 0, "nil",
         nullptr},
        {"a window moved to no place", "CFORMWINDOW", "MoveWindow,CRect", form.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "none", nullptr},
        {"a form that cannot be found", "CFORMWINDOW", "Open", form.Ptr(), none, 0, "bool 0",
         nullptr},
        // Widgets.
        {"a widget by tag without a window", "CWIDGET", "NewWidget,CWindow,$", nullptr,
         [](aCellStack& s) { s.Object(nullptr).Text("xul:button"); }, 0, "nil", nullptr},
        {"a plain widget without a window", "CWIDGET", "CWidget,CWindow,$", nullptr,
         [](aCellStack& s) { s.Object(nullptr).Text("xul:box"); }, 0, "nil", nullptr},
        {"no point to convert", "CWIDGET", "ClientToWidget,CPoint", widget.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "none", nullptr},
        {"no point to convert back", "CWIDGET", "WidgetToClient,CPoint", widget.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "none", nullptr},
        {"no canvas to paint on", "CWIDGET", "paint,CCanvas", widget.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "bool 0", nullptr},
        {"no mouse event to place", "CWIDGET", "EventSToC,CMouseEvent", widget.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "none", nullptr},
        {"no point to look under", "CWIDGET", "inBounds,CPoint", widget.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, 0, "nil", nullptr},
        {"a debug window without a widget", "CWDEBUG", "CWDebug,CReceiver,CRect,#,$,CWidget",
         nullptr,
         [](aCellStack& s) { s.Object(nullptr).Object(nullptr).Int(0).Text("d").Object(nullptr); },
         0, "nil", nullptr},
        // Commands and timers.
        {"a command made without values", "CWCOMMAND", "CWCommand", nullptr, none, 0, "object",
         [](const aCellStack& s) {
             // The cast gives null for an object of another class, and the chain then stops before
             // any member is read.
             auto* command = dynamic_cast<CWCommand*>(s.Top());
             // Reads the first character of the command, so the text must be empty but not null. A
             // command made without values also counts as enabled.
             return command && !command->GetReceiver() && !*command->GetCommand() &&
                    command->GetArg() == 0 && command->IsEnabled();
         }},
        {"a copy of no command", "CWCOMMAND", "CWCommand,CWCommand", nullptr,
         [](aCellStack& s) { s.Object(nullptr); }, 0, "nil", nullptr},
        {"a second list is the process's", "CWTIMERS", "CWTimers", nullptr, none, 0, "object",
         [&](const aCellStack& s) { return s.Top() == timers.Ptr(); }},
        {"a timer that is none removed", "CWTIMERS", "RemoveTimer,CWTimer,?", timers.Ptr(),
         [](aCellStack& s) { s.Object(nullptr).Int(1); }, 0, "bool 0", nullptr},
        // Book sessions.
        {"an entry without its reference", "CTOPICREF", "CTopicRef,CWindow,CList,CTopic,CBook,CRef",
         nullptr,
         [](aCellStack& s) {
             // One empty cell for each of the five operand types, since the row pops as many as
             // its signature names whatever they hold.
             s.Object(nullptr).Object(nullptr).Object(nullptr).Object(nullptr).Object(nullptr);
         },
         0, "nil", nullptr},
        {"an entry without a name", "CTOPICREF", "CTopicRef,CWindow,$", nullptr,
         [&](aCellStack& s) { s.Object(form.Ptr()).Text(""); }, 0, "nil", nullptr},
        {"a text window without a topic", "CBOOKSESSIONTEXTWINDOW",
         "CBookSessionTextWindow,CReceiver,CRect,#,CTopic,$", nullptr,
         [&](aCellStack& s) {
             s.Object(app.Ptr()).Object(nullptr).Int(0).Object(nullptr).Text("t");
         },
         0, "nil", nullptr},
        {"a tree window on a topic without a book", "CBOOKSESSIONTREEWINDOW",
         "CBookSessionTreeWindow,CReceiver,CRect,#,CTopic,$", nullptr,
         [&](aCellStack& s) {
             // Here there is a topic, so a test for null alone would let it through; the row has
             // to look for the topic's book as well.
             s.Object(app.Ptr()).Object(nullptr).Int(0).Object(bookless.Ptr()).Text("t");
         },
         0, "nil", nullptr},
        {"a text reply's argument word", "CEVENTINFO", "Arg", repliedInfo.Ptr(), none, 0, "int 0",
         nullptr},
        {"a receiver that went", "CEVENTINFO", "Receiver", goneInfo.Ptr(), none, 0, "nil", nullptr},
        {"an argument word that held the receiver", "CEVENTINFO", "Arg", goneInfo.Ptr(), none, 0,
         "int 0", nullptr},
        {"book menus of another class of their code", "CSYSTEM", "BookMenus", system,
         [&](aCellStack&) { system->BookMenus(TPtr<CAtom>(pathItem.Ptr())); }, 0, "nil",
         [&](const aCellStack&) {
             // The system outlives the row, so the wrong object is taken out again before the next
             // row asks for the menus. The path value shares its type code with real book menus,
             // which is why a row going by the code alone would have returned it here.
             system->BookMenus(TPtr<CAtom>());
             return true;
         }},
        {"the book menus held", "CSYSTEM", "BookMenus", system,
         [&](aCellStack&) { system->BookMenus(TPtr<CAtom>(menus.Ptr())); }, 0, "object",
         [&](const aCellStack& s) {
             system->BookMenus(TPtr<CAtom>());
             // Compares addresses only. The menus are still alive after the system let go of them,
             // because the test's own pointer holds them.
             return s.Top() == menus.Ptr();
         }},
        // The shared code 1000.
        {"a path value is no timer event", "CTIMEREVENT",
         "InitTimerEvent,$,?,?,#,#,#,#,#,?,?,?,?,#,CNode", pathItem.Ptr(),
         [](aCellStack& s) {
             // All fourteen operands are pushed in signature order, truth values as numbers too,
             // so that the class of the receiver is the one thing left for the row to refuse.
             s.Text("t").Int(1).Int(1).Int(0).Int(0).Int(0).Int(0).Int(0);
             s.Int(0).Int(0).Int(0).Int(0).Int(0).Object(nullptr);
         },
         kWrongClass, "none", nullptr},
        {"a timer event is no book menus", "CBOOKMENUS", "TreeMenus", timerEvent.Ptr(), none,
         kWrongClass, "none", nullptr},
        {"the book menus' check refuses a wrap caret", "", nullptr, caret.Ptr(), none, 0, "refused",
         nullptr, FindBuiltIn("CBOOKMENUS")->table->check},
        {"the timer event's check refuses book menus", "", nullptr, menus.Ptr(), none, 0, "refused",
         nullptr, FindBuiltIn("CTIMEREVENT")->table->check},
        {"the book menus' check refuses a path value", "", nullptr, pathItem.Ptr(), none, 0,
         "refused", nullptr, FindBuiltIn("CBOOKMENUS")->table->check},
        // The shared code 1001.
        {"the entry's check refuses a wrap text", "", nullptr, wrapText.Ptr(), none, 0, "refused",
         nullptr, FindBuiltIn("CTOPICREF")->table->check},
        {"a wrap text's check refuses an entry", "", nullptr, entry.Ptr(), none, 0, "refused",
         nullptr, binding::TypeCheck<CWrapText>},
    };
    RunFaultRows(rows);
}

}  // namespace
