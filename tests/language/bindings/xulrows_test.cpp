// The widget modules' rows at their edges: one slot of each kind on a stack of cells made by
// hand, the links a widget keeps that a script could outlive, the classes that share the tab
// number's type code, and the fault scripts that the process survives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "language/bindings/binding.h"
#include "tests/language/bindings/rowtest.h"
#include "tests/language/windowtest.h"
#include "window/editing/wrap.h"
#include "window/session/bookmenus.h"
#include "window/system/graphics/hartbeat.h"
#include "window/topics/tpath.h"
#include "window/xul/wbox.h"
#include "window/xul/weditor.h"
#include "window/xul/wlabel.h"
#include "window/xul/wmenulist.h"
#include "window/xul/wscroll.h"
#include "window/xul/wtabs.h"
#include "window/xul/wtimers.h"

namespace {

using zintratest::aCellStack;
using zintratest::aRowCase;
using zintratest::aRowStack;
using zintratest::RunRows;

class XulRows : public zintratest::AppScriptTest {
protected:
    void SetUp() override {
        AppScriptTest::SetUp();
        window = new CWindow(app, TPtr<CRect>(), 0, "widgets");
    }
    void TearDown() override {
        window = nullptr;
        AppScriptTest::TearDown();
    }
    template <typename W>
    TPtr<W> Make(const char* tag) {
        return new W(window, tag);
    }

    TPtr<CWindow> window;
};

// Each call on a stack whose cell 1 stands for what lies under a call's operands: a constructor
// pops its arguments alone, the others their receiver too; each pushes at most its one result,
// and the receiver is one reference lower again.
TEST_F(XulRows, OneSlotOfEachKindOnAStackOfCells) {
    TPtr<CWDeck> deck = Make<CWDeck>("xul:deck");
    TPtr<CWBox> box = new CWBox(window, "xul:box", btVertical);
    TPtr<CWTabs> tabs = Make<CWTabs>("xul:tabs");
    TPtr<CWTabIdent> ident = new CWTabIdent(7);
    TPtr<CWMenuPopup> popup = Make<CWMenuPopup>("xul:menupopup");
    TPtr<CWidget> item = Make<CWMenuItem>("xul:menuitem");
    item->SetAttribute("label", "Red");
    popup->AppendChild(item);
    TPtr<CWEditor> editor = Make<CWEditor>("xul:editor");
    const auto none = [](aCellStack&) {};
    const aRowCase cases[] = {
        {"new: a box of a type no box has, passed whole", "CWBOX", "CWBox,CWindow,$,#", nullptr,
         [&](aCellStack& s) { s.Object(window.Ptr()).Text("xul:box").Int(65539); }, "object",
         [](aCellStack& s) { EXPECT_EQ(int32_t(s.Take<CWBox>()->GetBoxType()), 65539); }},
        {"new without a window", "CWBOX", "CWBox,CWindow,$,#", nullptr,
         [](aCellStack& s) { s.Object(nullptr).Text("xul:box").Int(2); }, "nil", nullptr},
        {"new without arguments", "CWBUILDER", "CWBuilder", nullptr, none, "object", nullptr},
        {"new of a number", "CWTABIDENT", "CWTabIdent,#", nullptr, [](aCellStack& s) { s.Int(3); },
         "object", [](aCellStack& s) { EXPECT_EQ(s.Take<CWTabIdent>()->tab, 3); }},
        {"virtual: the shared type code", "CWTABIDENT", "Ima", ident.Ptr(), none, "int 1000",
         nullptr},
        {"a result the row drops", "CWDECK", "SetAttribute,$,$", deck.Ptr(),
         [](aCellStack& s) { s.Text("selectedIndex").Text("7"); }, "none",
         [&](aCellStack&) { EXPECT_STREQ(deck->GetAttributePtr("selectedIndex"), "7"); }},
        {"paint without a canvas", "CWBOX", "paint,CCanvas", box.Ptr(),
         [](aCellStack& s) { s.Object(nullptr); }, "bool 0", nullptr},
        {"a label that fits with its end", "CWMENUPOPUP", "MenuItemLabel,#,$,#", popup.Ptr(),
         [](aCellStack& s) { s.Int(1).Text("").Int(4); }, "bool 1", nullptr},
        {"a label that does not", "CWMENUPOPUP", "MenuItemLabel,#,$,#", popup.Ptr(),
         [](aCellStack& s) { s.Int(1).Text("abcdefgh").Int(3); }, "bool 0", nullptr},
        {"an entry there is not", "CWMENUPOPUP", "MenuItemLabel,#,$,#", popup.Ptr(),
         [](aCellStack& s) { s.Int(2).Text("").Int(100); }, "bool 0", nullptr},
        {"an empty handle", "CWTABS", "GetTab,#", tabs.Ptr(), [](aCellStack& s) { s.Int(-1); },
         "nil", nullptr},
        {"a short from a number", "CWEDITOR", "SetWheelScroll,#", editor.Ptr(),
         [](aCellStack& s) { s.Int(65542); }, "none", nullptr},
        {"a char from a number, without an engine", "CWEDITOR", "Edit,#", editor.Ptr(),
         [](aCellStack& s) { s.Int(436); }, "none", nullptr},
        {"a static member called on its object", "CWEDITOR", "NewLine", editor.Ptr(), none,
         "text '\xB4'", nullptr},
        {"an inline member", "CWEDITOR", "GetFont", editor.Ptr(), none, "object",
         [&](aCellStack& s) { EXPECT_EQ(s.Take<CFont>().Ptr(), editor->GetFont().Ptr()); }},
        {"the engine before the widget opens: none", "CWEDITOR", "Editor", editor.Ptr(), none,
         "nil", nullptr},
        {"the marked block without an engine", "CWEDITOR", "MarkSelected", editor.Ptr(), none,
         "bool 0", nullptr},
    };
    RunRows(cases, aRowStack::OverMark);
    EXPECT_EQ(editor->GetFont().Ptr(), editor->GetWidgetFont().Ptr());
}

// A group box's caption and a menu list's popup are taken only among the widget's own children:
// the caption the group box then counts stays while the box holds it, whatever the script lets
// go; a stray one is refused, and a menu list never reads through a popup that went. A scroll
// bar a script makes holds the widget it serves.
TEST_F(XulRows, LinksAScriptCouldOutliveAreCountedOrRefused) {
    const auto call = [](const char* module, const char* row, CAtom* receiver, CAtom* argument) {
        aCellStack stack;
        stack.Object(receiver).Object(argument);
        EXPECT_EQ(stack.Call(*aCellStack::Exported(module, row)), 0);
        EXPECT_EQ(stack.Pushed(), "none");
    };
    TPtr<CWGroupBox> group = Make<CWGroupBox>("xul:groupbox");
    TPtr<CWCaption> stray = Make<CWCaption>("xul:caption");
    call("CWGROUPBOX", "SetCaption,CWCaption", group.Ptr(), stray.Ptr());
    EXPECT_EQ(group->GetCaption(), nullptr);
    EXPECT_EQ(stray->RefCount(), 1u);
    TPtr<CWCaption> caption = Make<CWCaption>("xul:caption");
    caption->SetAttribute("label", "Group");
    group->AppendChild(caption);
    const uint32_t references = caption->RefCount();
    call("CWGROUPBOX", "SetCaption,CWCaption", group.Ptr(), caption.Ptr());
    EXPECT_EQ(group->GetCaption(), caption.Ptr());
    EXPECT_EQ(caption->RefCount(), references + 1);
    // Out of the box the caption no longer counts; with the box it goes.
    group->RemoveChild(caption);
    EXPECT_EQ(group->GetCaption(), nullptr);
    group->AppendChild(caption);
    CWCaption* kept = caption.Ptr();
    caption = nullptr;
    EXPECT_EQ(group->GetCaption(), kept);
    EXPECT_GT(group->SetMinSize(), -1);

    TPtr<CWMenuList> list = Make<CWMenuList>("xul:menulist");
    TPtr<CWMenuPopup> away = Make<CWMenuPopup>("xul:menupopup");
    call("CWMENULIST", "SetMenuPopup,CNode", list.Ptr(), away.Ptr());
    TPtr<CWMenuPopup> own = Make<CWMenuPopup>("xul:menupopup");
    list->AppendChild(own);
    call("CWMENULIST", "SetMenuPopup,CNode", list.Ptr(), own.Ptr());
    // The stray popup goes; a new one at its place is still none of the list's.
    away = nullptr;
    EXPECT_TRUE(list->Open());
    EXPECT_TRUE(list->Close());

    // The bar's widget goes from the script's cell; a scroll still reaches it.
    TPtr<CReceiver> parent = new CWindow(app, new CRect(0, 0, 200, 200), 0, "parent");
    aCellStack stack;
    stack.Object(parent.Ptr()).Object(new CRect(0, 0, 20, 100)).Int(WDW_VSCROLL);
    stack.Object(new CWBox(window, "xul:box", btVertical));
    stack.Run("CWSCROLLBAR", 1);
    TPtr<CWScrollBar> bar = stack.Take<CWScrollBar>();
    ASSERT_TRUE(bar);
    ASSERT_NE(bar->GetWidget(), nullptr);
    EXPECT_EQ(bar->GetWidget()->RefCount(), 1u);
    bar->SetInfo(10, 2, 0);
    bar->scrollV(3);
    EXPECT_EQ(bar->GetPosition(), 3);
    parent->RemoveChild(bar);
}

// The type code 1000 is the tab number's and that of other small classes: each module's class
// test tells them apart, a receiver of the other class answers kWrongClass, and the tab box
// takes as a tab number only a tab number.
TEST_F(XulRows, TheClassesSharingTheTabNumbersCodeAreToldApart) {
    TPtr<CWTabIdent> ident = new CWTabIdent(2);
    const struct {
        const char* name;
        TPtr<CAtom> object;
        aTypeCheck check;  // the other class's own
    } others[] = {
        {"a path value", new CTPathItem(true), FindBuiltIn("CTPATHITEM")->table->check},
        {"a timer event", new CTimerEvent, binding::TypeCheck<CTimerEvent>},
        {"a session's menus", new CBookMenus, binding::TypeCheck<CBookMenus>},
        {"a heartbeat item", new CHartbeatItem("beat", TPtr<CAtom>(), 0, beatOnce, 1),
         binding::TypeCheck<CHartbeatItem>},
        {"a wrap caret", new CWrapCaret(0, 1, 1), binding::TypeCheck<CWrapCaret>},
    };
    const aTypeCheck tabIdent = FindBuiltIn("CWTABIDENT")->table->check;
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        EXPECT_EQ(other.object->Ima(), ident->Ima());
        aCellStack stack;
        stack.Object(other.object.Ptr());
        EXPECT_FALSE(tabIdent(stack.sp));
        EXPECT_EQ(stack.Call("CWTABIDENT", 2), kWrongClass);
        aCellStack back;
        back.Object(ident.Ptr());
        EXPECT_FALSE(other.check(back.sp));
        while (back.Depth() > 0) (back.sp--)->Release();
    }
    aCellStack own;
    own.Object(ident.Ptr());
    EXPECT_TRUE(tabIdent(own.sp));
    own.sp->Release();
}

// Each script gives what a member would stop the process at, or read through after its end;
// the process goes on, and the script gets the answer in its row.
TEST_F(XulRows, TheProcessSurvivesEveryFaultScript) {
    ASSERT_TRUE(runtime->SetGlobal("W", "CWindow", reinterpret_cast<uintptr_t>(window.Ptr())));
    // Each type the widgets' handlers route, as a custom event carrying a tab number.
    std::string routed =
        "var t : CWTextBox := CWTextBox(W, 'xul:textbox')\n"
        "var m : CWMenuList := CWMenuList(W, 'xul:menulist')\n"
        "var e : CWEditor := CWEditor(W, 'xul:editor')\n"
        "var b : CWTabBox := CWTabBox(W, 'xul:tabbox')\nvar one : CCustomEvent\n";
    for (const char* type :
         {"widget.cut", "widget.copy", "widget.paste", "widget.delete", "widget.selectAll",
          "widget.timer", "widget.mouseTime", "widget.notify", "widget.selectTab", "menupopup",
          "menuitem", "focus", "blur", "keydown", "click", "scroll", "DOMAttrModified"}) {
        routed += std::string("one := CCustomEvent()\none.InitCustomEventNS('', '") + type +
                  "', true, true, CWTabIdent(1))\nt.HandleEvent(one)\nm.HandleEvent(one)\n"
                  "e.HandleEvent(one)\nb.HandleEvent(one)\n";
    }
    routed += "out := 'handled'";
    const zintratest::aWindowScript cases[] = {
        {"widgets without a window",
         "var w : CWindow\nout := string(valid(CWBox(w, 'xul:box', 2))) + "
         "string(valid(CWTextBox(w, 'xul:textbox'))) + string(valid(CWEditor(w, 'xul:editor')))",
         "FalseFalseFalse"},
        {"a tag that is empty", "out := '' + CWText(W, '').Ima", "220"},
        {"paint without a canvas",
         "out := string(CWBox(W, 'xul:box', 2).paint(nil)) + "
         "string(CWTextBox(W, 'xul:textbox').paint(nil)) + "
         "string(CWEditor(W, 'xul:editor').paint(nil)) + "
         "string(CWImage(W, 'xul:image').paint(nil))",
         "FalseFalseFalseFalse"},
        {"events that are none or no events to the handlers",
         "var t : CWTextBox := CWTextBox(W, 'xul:textbox')\nt.HandleEvent(nil)\n"
         "t.HandleEvent(CAtom())\nt.HandleEvent(CMouseEvent())\n"
         "var m : CWMenuList := CWMenuList(W, 'xul:menulist')\nm.HandleEvent(CMouseEvent())\n"
         "m.HandleEvent(CAtom())\nCWEditor(W, 'xul:editor').HandleEvent(CMouseEvent())\n"
         "CWTabBox(W, 'xul:tabbox').HandleEvent(CCustomEvent())\nout := 'survived'",
         "survived"},
        {"events of every type the handlers route, made by the script and never dispatched",
         routed.c_str(), "handled"},
        {"a build without a window or a box",
         "var w : CWindow\nvar b : CWBuilder := CWBuilder()\n"
         "b.Build(w, CWBox(W, 'xul:box', 2))\nb.Build(W, nil)\nb.Build(W, CWBox(W, 'xul:box', 2))\n"
         "out := 'built'",
         "built"},
        {"an editor's block and caret before it has an engine",
         "var e : CWEditor := CWEditor(W, 'xul:editor')\ne.ResizeCaret\n"
         "out := string(e.PlaceCaret) + string(e.InBlock(1, 1)) + "
         "string(valid(e.GetMarkedList)) + '[' + e.GetMarkedString(5) + ']' + "
         "string(e.ClearMark) + e.MarkedBlock.GetSize\ne.Edit('x')\ne.Edit(65)",
         "FalseFalseFalse[]False0"},
        {"an editor's settings given none",
         "var e : CWEditor := CWEditor(W, 'xul:editor')\nvar f : CFont := e.GetFont\n"
         "e.SetFont(nil, true)\ne.SetFindColors(nil)\ne.SetMarkColors(nil)\ne.SetList(nil)\n"
         "e.Where(nil)\nout := string(e.GetFont = f) + string(e.Dragging(nil, 1))",
         "TrueFalse"},
        {"a deck told to show a child it does not have",
         "var d : CWDeck := CWDeck(W, 'xul:deck')\nd.SetAttribute('selectedIndex', '7')\n"
         "d.SetAttribute('selectedIndex', '-3')\nd.ValidateForm\nout := 'shown'",
         "shown"},
        {"tabs and panels without tabs",
         "var t : CWTabs := CWTabs(W, 'xul:tabs')\nvar p : CWTabPanels := "
         "CWTabPanels(W, 'xul:tabpanels')\np.SelectTab(2)\np.SelectTab(-1)\n"
         "out := '' + t.SelectTab(-5) + t.SelectTab(2) + string(valid(t.GetTab(1)))",
         "11False"},
        {"a scroll bar without a parent",
         "out := string(valid(CWScrollBar(nil, CRect(0, 0, 10, 10), 0, CWBox(W, 'xul:box', 2))))",
         "False"},
        {"a menu popup's entries out of range",
         "var p : CWMenuPopup := CWMenuPopup(W, 'xul:menupopup')\n"
         "out := string(valid(p.MenuItem(-1))) + string(p.MenuItemLabel(0, 'x', 0)) + "
         "string(p.MenuItemLabel(1, '', 65535)) + string(valid(p.MenuPopup))",
         "FalseFalseFalseTrue"},
        {"a list box never clicked",
         "var l : CWListBox := CWListBox(W, 'xul:listbox')\n"
         "out := '' + l.GetChanged + l.GetHitIndex + string(valid(l.GetSelected))",
         "00False"},
        {"a rule answers its constants",
         "var r : CWRule := CWRule(W, 'xul:rule')\nr.SetAttribute('width', '500')\nr.ValidateForm\n"
         "out := '' + r.SetMinSize + r.GetMinWide + r.GetMinHigh + string(r.Open) + "
         "string(r.Close) + string(r.paint(nil)) + r.Ima",
         "000TrueTrueTrue210"},
        {"a caption counts once it is the group box's child and registered",
         "var g : CWGroupBox := CWGroupBox(W, 'xul:groupbox')\n"
         "var c : CWCaption := CWCaption(W, 'xul:caption')\n"
         "c.SetAttribute('label', 'A caption of some length')\ng.SetCaption(c)\n"
         "var flex# := g.SetMinSize\nvar alone# := g.GetMinWide\n"
         "var n : CNode := g.AppendChild(c)\nflex := g.SetMinSize\n"
         "out := string(g.GetMinWide = alone)\ng.SetCaption(c)\nflex := g.SetMinSize\n"
         "out := out + string(g.GetMinWide > alone + 20)",
         "TrueTrue"},
        {"a menu list never opened",
         "var m : CWMenuList := CWMenuList(W, 'xul:menulist')\n"
         "out := '' + m.GetSelectedIndex + string(valid(m.GetSelectedItem))",
         "0False"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(RunWith(c.body, "glb W : CWindow\n")) << errorText;
        EXPECT_EQ(Out(), c.out);
    }
    runtime->ReleaseGlb("W");
}

}  // namespace
