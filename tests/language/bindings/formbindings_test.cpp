// The form, widget, widget command and timer modules through scripts, run as a mode runs them,
// headless: a form built entirely by a script, opened, and clicked by the user, whose handler
// in the form's script module reads the DOM event; widget timers fired by polling their list on
// a clock the test moves; widgets made by tag and placed; widget commands.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/driver.h"
#include "platform/gui/testdriver.h"
#include "tests/language/apploop.h"
#include "window/xul/formwind.h"

namespace {

using zintratest::aWindowScript;

class FormBindings : public zintratest::AppLoopTest {
protected:
    void SetUp() override {
        AppLoopTest::SetUp();
        // Forms run their handlers in the runtime the system names.
        system->Zintra(runtime.get());
        font = new CFont;
        ASSERT_TRUE(font->Open(nullptr, "DejaVu Sans", 0, 0, 13, false));
        app->SetDefaultFont(font);
    }
    void TearDown() override {
        system->Zintra(nullptr);
        AppLoopTest::TearDown();
    }

    // A press and release of the left button at the form's client point, a second after the
    // last: never a double click.
    void ClickAt(CWindow* form, int32_t x, int32_t y) {
        TPtr<CPoint> place = new CPoint(x, y);
        form->ClientToScreen(place);
        gui::test::MouseMove(place->X(), place->Y());
        Pump();
        for (const bool down : {true, false}) {
            clock.Advance(1000);
            gui::InputButton(gui::Button::Left, down);
            Pump();
        }
    }

    TPtr<CFont> font;
};

// The script makes every element of the form with the form document, saves it and opens a form
// window on it, then names the form's module (opening starts without one). A click on the third
// item selects it alone, and its "onclick" handler finds the DOM event it runs for and marks its
// target.
TEST_F(FormBindings, AFormBuiltByAScriptTakesAClick) {
    tltest::WriteText(dir / "Picks.kiv",
                      "module Picks\nglb System : CSystem\n"
                      "proc Picked?\nvar w : CFormWindow := System.Window : CFormWindow\n"
                      "var e : CDOMEvent := w.Event : CDOMEvent\n"
                      "var t : CElement := e.CurrentTarget : CElement\n"
                      "t.SetAttribute('picked', e.Type)\nreturn true\nendproc\nendmodule\n");
    const char* globals = "glb F : CFormWindow\n";
    ASSERT_TRUE(RunWith(InDir("F := CFormWindow(System.App, CRect(50, 50, 300, 200), 128, "
                              "'built', 'DIR/built.xul')\n"
                              "var d : CFormDocument := CFormDocument(F)\n"
                              "var ns$ := F.XULNamespaceURI\n"
                              "var root : CElement := d.CreateElementNS(ns, 'xul:window')\n"
                              "root.SetAttribute('xmlns:xul', ns)\nd.AppendChild(root)\n"
                              "var list : CElement := d.CreateElementNS(ns, 'xul:listbox')\n"
                              "list.SetAttribute('id', 'l')\nlist.SetAttribute('rows', '4')\n"
                              "root.AppendChild(list)\n"
                              "var item : CElement\nvar label : CElement\nvar i# := 0\n"
                              "while i < 4 do\n"
                              "  item := d.CreateElementNS(ns, 'xul:listitem')\n"
                              "  item.SetAttribute('id', 'i' + i)\n"
                              "  item.SetAttribute('onclick', 'Picked()')\n"
                              "  label := d.CreateElementNS(ns, 'xul:label')\n"
                              "  label.SetAttribute('value', 'Item ' + i)\n"
                              "  item.AppendChild(label)\n  list.AppendChild(item)\n"
                              "  i := i + 1\nendwhile\n"
                              "out := '' + d.Ima + ' ' + list.Ima + ' ' + string(d.Save('DIR/"
                              "built.xul')) + ' ' + string(F.Open) + string(F.Script)\n"
                              "F.ModName('Picks')\nout := out + string(F.Script) + ' ' + "
                              "string(valid(F.Event))"),
                        globals))
        << errorText;
    EXPECT_EQ(Out(), "133 205 True TrueFalseTrue False");
    CFormWindow* form = Held<CFormWindow>("F");
    ASSERT_NE(form, nullptr);
    TPtr<CElement> third = form->Document()->GetElementById("i2");
    ASSERT_TRUE(third && third->Isa(iWidget));
    const auto* item = static_cast<CWidget*>(third.Ptr());
    ASSERT_GT(item->Wide(), 0) << "laid out";
    ClickAt(form, item->Left() + 2, item->Top() + 2);
    ASSERT_TRUE(
        RunWith("var d : CFormDocument := F.Document\nvar w : CWidget\nvar i# := 0\n"
                "var at# := -1\nwhile i < 4 do\n"
                "  w := d.GetElementById('i' + i) : CWidget\n"
                "  if w.isSelected then at := i endif\n  i := i + 1\nendwhile\n"
                "w := d.GetElementById('i2') : CWidget\n"
                "out := '' + at + ' ' + w.GetAttribute('picked') + ' ' + "
                "string(valid(F.Event))\nF.Close",
                globals))
        << errorText;
    EXPECT_EQ(Out(), "2 click False");
    runtime->ReleaseGlb("F");
}

// A timer of two ticks every 100 ms and a final event: polled before it is due nothing fires;
// each interval fires one tick; a new interval alone leaves the tick already due; the final
// event disables the timer, and a disabled timer never fires again, not even restarted.
TEST_F(FormBindings, WidgetTimersFireWhenTheirListIsPolled) {
    const char* globals = "glb T : CWTimer\nglb L : CWTimers\n";
    const struct {
        int32_t advance;
        const char* body;
        const char* out;
    } steps[] = {
        {0,
         "T := CWTimer(CDocument().CreateElement('n'), 'tick', 'done', 100, 2, 7, 1)\n"
         "L := CWTimers()\nL.InsertTimer(T)\n"
         "out := string(L = CWTimers()) + ' ' + T.Ima + ' ' + T.GetArg + T.GetCommand + "
         "T.GetInterval + ' ' + string(L.PostTicks) + T.GetCount",
         "True 222 7tick100 False2"},
        {99, "out := string(L.PostTicks) + T.GetCount", "False2"},
        {1, "out := string(L.PostTicks) + T.GetCount\nT.SetInterval(500)", "True1"},
        {100, "out := string(T.PostTick) + T.GetCount + ' ' + T.GetInterval", "True0 500"},
        {0, "out := string(L.PostTicks) + T.GetEnable + string(T.IsEnabled)", "True2False"},
        {1000, "T.Restart\nT.SetCount(3)\nout := string(L.PostTicks) + T.GetCount", "False3"},
        {0,
         "T.SetEnable(1)\nout := string(L.PostTicks) + string(L.RemoveTimer(T, false)) + "
         "string(L.RemoveTimer(T, false))",
         "FalseTrueFalse"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.body);
        clock.Advance(step.advance);
        ASSERT_TRUE(RunWith(step.body, globals)) << errorText;
        EXPECT_EQ(Out(), step.out);
    }
    runtime->ReleaseGlb("T");
    runtime->ReleaseGlb("L");
}

TEST_F(FormBindings, WidgetsAndCommands) {
    const aWindowScript scripts[] = {
        {"by tag, and plain whatever the tag",
         "var f : CFormWindow := CFormWindow(System.App, CRect(0, 0, 100, 100), 128, 'w', 'w')\n"
         "var b : CElement := CWidget:NewWidget(f, 'xul:button')\n"
         "var p : CWidget := CWidget(f, 'xul:button')\n"
         "out := '' + b.Ima + ' ' + p.Ima + ' ' + string(p.IsGenerated) + string(p.isSelected)\n"
         "p.MarkGenerated\np.Select(true)\np.SetPosX(10)\np.SetPosY(20)\n"
         "var r : CRect := p.GetRect\nvar pt : CPoint := CPoint(15, 25)\np.ClientToWidget(pt)\n"
         "out := out + ' ' + string(p.IsGenerated) + string(p.isSelected) + ' ' + r.Left + ',' + "
         "r.Top + ' ' + pt.GetX + ',' + pt.GetY + ' ' + p.Left + ' [' + p.Orient + '] ' + "
         "p.Flex\np.Hide\nout := out + ' ' + string(valid(p.inBounds(CPoint(10, 20))))",
         "187 197 FalseFalse TrueTrue 10,20 5,5 10 [] 0 False"},
        {"attributes through the widget",
         "var f : CFormWindow := CFormWindow(System.App, CRect(0, 0, 100, 100), 128, 'w', 'w')\n"
         "var p : CWidget := CWidget(f, 'xul:box')\np.Id('one')\np.Value('v')\np.Hidden(true)\n"
         "p.Width(50)\nout := p.Id + p.Value + string(p.Hidden) + p.Width + p.GetAttribute('id')",
         "onevTrue0one"},
        {"commands made, copied and changed",
         "var c : CWCommand := CWCommand(CDocument().CreateElement('n'), 'go', 5, 1)\n"
         "var k : CWCommand := CWCommand(c)\nc.SetCommand('stop')\nc.SetEnable(3)\n"
         "var e : CWCommand := CWCommand()\n"
         "out := k.GetCommand + c.GetCommand + k.GetArg + string(k.IsEnabled) + "
         "string(c.IsEnabled) + ' ' + string(valid(k.GetReceiver)) + ' [' + e.GetCommand + ']' + "
         "e.GetArg + "
         "e.GetEnable + string(valid(e.GetReceiver))",
         "gostop5TrueFalse True []01False"},
    };
    RunAll(scripts, std::size(scripts));
}

}  // namespace
