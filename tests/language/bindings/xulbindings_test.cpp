// The widget modules of forms: widgets of every module made by scripts, and forms opened as a
// user meets them, whose list box, menu list, tabs and templates scripts drive and read while
// the mouse and keys act on the window.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/driver.h"
#include "platform/gui/input.h"
#include "platform/gui/scroll.h"
#include "platform/gui/testdriver.h"
#include "tests/language/apploop.h"
#include "tests/language/bindings/cellstack.h"
#include "tests/support/scratch.h"
#include "window/xul/formwind.h"
#include "window/xul/wbox.h"
#include "window/xul/weditor.h"
#include "window/xul/wscroll.h"
#include "window/xul/wlistbox.h"
#include "window/xul/wmenulist.h"
#include "window/xul/wtabs.h"
#include "window/xul/wtemplate.h"

namespace {

// Forms opened from markup in the language folder, which is also the form path; the widgets a
// test names become script globals.
class XulForms : public zintratest::AppLoopTest {
protected:
    void SetUp() override {
        AppLoopTest::SetUp();
        gui::SetScreenSize(1024, 768);
        gui::ClearInput();
        system->XULPath(dir.Path().c_str());
        system->CachePath(dir.Path().c_str());
    }
    void TearDown() override {
        for (const std::string& name : globals) runtime->ReleaseGlb(name.c_str());
        if (form) form->Close();
        form = nullptr;
        AppLoopTest::TearDown();
    }

    // Opens the form of the inner markup, its root white with black text.
    void OpenForm(const std::string& inner) {
        tltest::WriteText(dir / "form.xul",
                          std::string("<?xml version=\"1.0\"?>\n<xul:window xmlns:xul=\"") +
                              CFormWindow::XULNamespaceURI() +
                              "\" bgcolor=\"white\" color=\"black\">" + inner +
                              "</xul:window>\n");
        form = new CFormWindow(app, new CRect(50, 50, 400, 300), WDW_POPUP, "form", "form");
        ASSERT_TRUE(form->Open());
        Pump();
        Publish("F", "CWindow", form.Ptr());
    }
    template <typename W>
    W* Widget(const char* id) {
        TPtr<CElement> element = form->Document()->GetElementById(id);
        return dynamic_cast<W*>(element.Ptr());
    }
    void Publish(const char* name, const char* type, CAtom* object) {
        ASSERT_TRUE(runtime->SetGlobal(name, type, reinterpret_cast<uintptr_t>(object)));
        globals.push_back(name);
    }
    std::string Declared() const {
        return "glb F : CWindow\nglb L : CWListBox\nglb M : CWMenuList\nglb P : CWMenuPopup\n"
               "glb T : CWTabs\nglb Q : CWTabPanels\nglb B : CWTabBox\nglb X : CWTemplate\n"
               "glb D : CWDeck\nglb E : CWEditor\n";
    }
    std::string Script(const std::string& body, const std::string& more = "") {
        EXPECT_TRUE(RunWith(body, Declared() + more)) << errorText << " " << code;
        return Out();
    }
    // The mouse to the client point of the form, the button pressed there a second after the
    // last press (never a double click), and released.
    void ClickAt(int32_t x, int32_t y) {
        TPtr<CPoint> place = new CPoint(x, y);
        form->ClientToScreen(place);
        gui::test::MouseMove(place->X(), place->Y());
        clock.Advance(1000);
        gui::InputButton(gui::Button::Left, true);
        Pump();
        gui::InputButton(gui::Button::Left, false);
        Pump();
    }

    TPtr<CFormWindow> form;
    std::vector<std::string> globals;
};

// Every module's constructor as a script calls it, with what the new object answers as its
// type code; without a window a widget is none.
TEST_F(XulForms, ScriptsMakeTheWidgetsOfEveryModule) {
    OpenForm("<xul:box id=\"b\"/>");
    const char* const tags[][2] = {
        {"CWSpacer", "spacer"},     {"CWHRule", "hrule"},
        {"CWScript", "script"},     {"CWWindow", "window"},
        {"CWGroupBox", "groupbox"}, {"CWRadioGroup", "radiogroup"},
        {"CWDeck", "deck"},         {"CWText", "label"},
        {"CWCaption", "caption"},   {"CWTextBox", "textbox"},
        {"CWEditor", "editor"},     {"CWImage", "image"},
        {"CWCanvas", "canvas"},     {"CWButton", "button"},
        {"CWCheckBox", "checkbox"}, {"CWRadio", "radio"},
        {"CWPopupButton", "popupbutton"}, {"CWMenuList", "menulist"},
        {"CWMenuPopup", "menupopup"}, {"CWMenuItem", "menuitem"},
        {"CWMenuSeparator", "menuseparator"}, {"CWTab", "tab"},
        {"CWTabs", "tabs"},         {"CWTabPanel", "tabpanel"},
        {"CWTabPanels", "tabpanels"}, {"CWTabBox", "tabbox"},
        {"CWListBox", "listbox"},   {"CWListItem", "listitem"},
        {"CWTemplate", "template"}, {"CWRule", "rule"},
    };
    // A script imports a few modules at a time: ten widgets a script.
    std::string codes;
    for (size_t first = 0; first < std::size(tags); first += 10) {
        std::string made;
        std::string none;
        for (size_t k = first; k < first + 10 && k < std::size(tags); ++k) {
            const std::string make = std::string(tags[k][0]) + "(W, 'xul:" + tags[k][1] + "')";
            made += "out := out + ' ' + " + make + ".Ima\n";
            none += "out := out + string(valid(" + make + "))\n";
        }
        ASSERT_TRUE(RunWith("var W : CWindow := F\n" + made, Declared())) << errorText;
        codes += Out();
        ASSERT_TRUE(RunWith("var W : CWindow\n" + none, Declared())) << errorText;
        EXPECT_EQ(Out(), "FalseFalseFalseFalseFalseFalseFalseFalseFalseFalse") << first;
    }
    EXPECT_EQ(codes,
              " 213 196 211 224 195 209 192 220 189 221 194 198 188 187 190 208 207 200 201 199 "
              "202 214 218 216 217 215 205 206 219 210");
    // The box of a type, the builder, the tab number and the scroll bar of a widget.
    EXPECT_EQ(Script("out := '' + CWBox(F, 'xul:box', 65539).Ima + ' ' + CWBuilder().Ima + ' ' + "
                     "CWTabIdent(3).Ima + ' ' + "
                     "CWScrollBar(F, CRect(0, 0, 20, 100), 0, CWBox(F, 'xul:box', 2)).Ima + ' ' + "
                     "string(valid(CWScrollBar(nil, CRect(0, 0, 20, 100), 0, nil)))"),
              "185 186 1000 212 False");
}

// A script builds a column of its own, runs the layout steps on it and paints it on the form
// window's canvas; opening twice leaves it as it was opened.
TEST_F(XulForms, AScriptLaysOutAndPaintsWidgetsItBuilt) {
    OpenForm("");
    const std::string body =
        "var b : CWBox := CWBox(F, 'xul:vbox', 2)\n"
        "b.SetAttribute('margins', '3,4,5,6')\n"
        "var t : CWText := CWText(F, 'xul:label')\nt.SetAttribute('value', 'Hello')\n"
        "var n : CNode := b.AppendChild(t)\n"
        "var h : CWHRule := CWHRule(F, 'xul:hrule')\nn := b.AppendChild(h)\n"
        "b.ValidateForm\nout := '' + b.SetMinSize + ' ' + "
        "string(b.GetMinWide > 28) + ' ' + string(b.GetMinHigh > 10)\n"
        "b.SetSize(200, 100)\nout := out + ' ' + string(b.Open) + string(b.Open)\n"
        "out := out + ' ' + string(b.paint(F.GetCanvas)) + string(h.paint(F.GetCanvas))\n"
        "b.HideScrollers\nb.InitTemplates\n";
    EXPECT_EQ(Script(body), "0 True True TrueFalse TrueTrue");
}

// Widgets a script made outside the form's document, opened, given places, sizes and positions
// no form would give them, painted and closed: the process goes on and each script ends.
TEST_F(XulForms, WidgetsOutsideTheDocumentTakeWhatScriptsGive) {
    OpenForm("");
    // The steps of the boxes, and of the text widgets, which have no layout steps of their own
    // yet and close.
    const std::string box =
        "out := out + string(w.Open)\nw.ValidateForm\nvar flex# := w.SetMinSize\n"
        "w.SetSize(-100, 2147483647)\nout := out + string(w.paint(F.GetCanvas))\n"
        "w.HideScrollers\nw.SetSize(100, 50)\nout := out + string(w.paint(F.GetCanvas))";
    const std::string text =
        "out := out + string(w.Open)\nw.ValidateForm\n"
        "out := out + string(w.paint(F.GetCanvas)) + string(w.Close)";
    const struct {
        std::string script;
        const char* out;
    } widgets[] = {
        {"var w : CWBox := CWBox(F, 'xul:hbox', 3)\n" + box, "TrueTrueTrue"},
        {"var w : CWListBox := CWListBox(F, 'xul:listbox')\n"
         "var n : CNode := w.AppendChild(CWListItem(F, 'xul:listitem'))\n" + box,
         "TrueTrueTrue"},
        {"var w : CWTabBox := CWTabBox(F, 'xul:tabbox')\nvar t : CWTabs := CWTabs(F, 'xul:tabs')\n"
         "var n : CNode := w.AppendChild(t)\nn := t.AppendChild(CWTab(F, 'xul:tab'))\n"
         "n := w.AppendChild(CWTabPanels(F, 'xul:tabpanels'))\n" + box +
             "\nout := out + string(w.Close)",
         "TrueTrueTrueTrue"},
        {"var w : CWTabs := CWTabs(F, 'xul:tabs')\nvar n : CNode := w.AppendChild(CWTab(F, "
         "'xul:tab'))\nvar s# := w.SelectTab(1)\nw.SetAbove\n" + box,
         "TrueTrueTrue"},
        {"var w : CWTabPanels := CWTabPanels(F, 'xul:tabpanels')\n"
         "var n : CNode := w.AppendChild(CWTabPanel(F, 'xul:tabpanel'))\nw.SelectTab(1)\n"
         "w.SetAbove\n" + box,
         "TrueTrueTrue"},
        {"var w : CWRadioGroup := CWRadioGroup(F, 'xul:radiogroup')\n"
         "var n : CNode := w.AppendChild(CWRadio(F, 'xul:radio'))\n" + box,
         "TrueTrueTrue"},
        {"var w : CWTextBox := CWTextBox(F, 'xul:textbox')\n" + text, "TrueTrueTrue"},
        {"var w : CWMenuList := CWMenuList(F, 'xul:menulist')\n"
         "var p : CWMenuPopup := CWMenuPopup(F, 'xul:menupopup')\nvar n : CNode := "
         "w.AppendChild(p)\nn := p.AppendChild(CWMenuItem(F, 'xul:menuitem'))\n"
         "n := p.AppendChild(CWMenuSeparator(F, 'xul:menuseparator'))\nw.SetMenuPopup(p)\n"
         "p.ValidateForm\n" + text,
         "TrueTrueTrue"},
        {"var w : CWEditor := CWEditor(F, 'xul:editor')\nvar l : CStrList := CStrList()\n"
         "l.StrInsert('one', 4)\nl.StrInsert('two', 4)\nw.SetList(l)\n"
         "w.Where(CPoint(-50, 99999))\nvar p? := w.PlaceCaret\nw.TopLine(99999)\nw.TopLine(-3)\n"
         "p := w.InBlock(-1, -1)\nw.Edit('abc')\nw.Edit(w.NewLine)\nw.Wrap(true)\n"
         "out := w.GetMarkedString(-5)\n" + text,
         "TrueTrueTrue"},
    };
    for (const auto& widget : widgets) {
        SCOPED_TRACE(widget.script);
        EXPECT_EQ(Script(widget.script), widget.out);
    }
}

// A scroll bar a script opens shows the range and position it was given; a deck shows the child
// a new "selectedIndex" names; the editor takes its command codes from the low 8 bits of a
// number, 436 splitting the line as 180 does, and hands back the font it was given.
TEST_F(XulForms, ScrollBarsDecksAndEditorsTakeWhatTheScriptSets) {
    OpenForm(
        "<xul:deck id=\"d\"><xul:label id=\"one\" value=\"One\"/><xul:label id=\"two\" "
        "value=\"Two\"/></xul:deck><xul:editor id=\"e\" width=\"200\" height=\"60\"/>");
    auto* deck = Widget<CWDeck>("d");
    ASSERT_NE(deck, nullptr);
    Publish("D", "CWDeck", deck);
    Publish("E", "CWEditor", Widget<CWEditor>("e"));
    EXPECT_EQ(Script("S := CWScrollBar(F, CRect(10, 10, 20, 100), 0, nil)\nS.SetInfo(10, 2, 3)\n"
                     "out := string(S.Open) + string(S.Open)\nD.SetAttribute('selectedIndex', '1')",
                     "glb S : CWScrollBar\n"),
              "TrueFalse");
    Pump();
    auto* bar = Held<CWScrollBar>("S");
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetWindowPtr(), 0u);
    EXPECT_EQ(gui::GetScrollPos(bar->GetWindowPtr(), gui::SB_CTL), 3);
    EXPECT_TRUE(Widget<CWidget>("one")->IsHidden());
    EXPECT_FALSE(Widget<CWidget>("two")->IsHidden());
    runtime->ReleaseGlb("S");
    EXPECT_EQ(Script("var l : CStrList := CStrList()\nl.StrInsert('abcd', 4)\nE.SetList(l)\n"
                     "E.Edit(436)\nout := '' + E.GetList.Number\n"
                     "var g : CFont := CFont()\nE.SetFont(g, true)\nE.SetFont(nil, true)\n"
                     "out := out + ' ' + string(E.GetFont = g) + ' ' + "
                     "string(E.paint(F.GetCanvas))"),
              "2 True True");
}

// The done-when of the list box: a click on an item, injected as the user's, selects it, and
// the script reads the count, the index and the item.
TEST_F(XulForms, AClickOnAListItemChangesTheIndexTheScriptReads) {
    std::string items;
    for (int n = 1; n <= 3; ++n) {
        const std::string k = std::to_string(n);
        items += "<xul:listitem id=\"i" + k + "\" label=\"Item " + k + "\"/>";
    }
    OpenForm("<xul:listbox id=\"l\" rows=\"3\">" + items + "</xul:listbox>");
    auto* list = Widget<CWListBox>("l");
    ASSERT_NE(list, nullptr);
    Publish("L", "CWListBox", list);
    const std::string read =
        "out := '' + L.GetChanged + ' ' + L.GetHitIndex + ' ' + string(valid(L.GetSelected)) + "
        "' ' + string(valid(L.GetSelection))\n"
        "if valid(L.GetSelected) then out := out + ' ' + L.GetSelected.GetAttribute('id') endif";
    EXPECT_EQ(Script(read), "0 0 False True");
    auto* second = Widget<CWidget>("i2");
    ASSERT_NE(second, nullptr);
    ClickAt(second->Left() + 3, second->Top() + 3);
    EXPECT_EQ(Script(read), "1 2 True True i2");
    // The hit test records the row it finds; outside the box it finds nothing and records
    // nothing. (Its result's class has no module yet, so the cells are made by hand.)
    const auto hit = [&](int32_t x, int32_t y) {
        zintratest::aCellStack stack;
        stack.Object(list).Object(new CPoint(x, y)).Run("CWLISTBOX", 14);
        return stack.Take<CWidget>();
    };
    TPtr<CWidget> found = hit(list->Left() + 3, Widget<CWidget>("i3")->Top() + 3);
    EXPECT_EQ(found.Ptr(), Widget<CWidget>("i3"));
    EXPECT_EQ(Script("out := '' + L.GetHitIndex"), "3");
    EXPECT_FALSE(hit(-5, -5));
    EXPECT_EQ(Script("out := '' + L.GetHitIndex"), "3");
}

// The done-when of the menu list: a choice made with the mouse and keys read back by the script,
// and the popup's entries and labels.
TEST_F(XulForms, AMenuListsChoiceIsReadBack) {
    OpenForm(
        "<xul:menulist id=\"m\" width=\"150\"><xul:menupopup id=\"p\">"
        "<xul:menuitem label=\"Red\"/><xul:menuseparator/><xul:menuitem label=\"Green\"/>"
        "<xul:menuitem label=\"Blue\"/></xul:menupopup></xul:menulist>");
    auto* list = Widget<CWMenuList>("m");
    ASSERT_NE(list, nullptr);
    Publish("M", "CWMenuList", list);
    Publish("P", "CWMenuPopup", Widget<CWMenuPopup>("p"));
    const std::string read =
        "out := '' + M.GetSelectedIndex + ' ' + string(valid(M.GetSelectedItem))\n"
        "if valid(M.GetSelectedItem) then out := out + ' ' + "
        "M.GetSelectedItem.GetAttribute('label') endif";
    EXPECT_EQ(Script(read), "0 False");
    // Red, Green: the separator is passed over.
    CWPopupButton* button = list->GetPopupButton();
    ASSERT_NE(button, nullptr);
    TPtr<CPoint> point =
        new CPoint(button->Left() + button->Wide() / 2, button->Top() + button->High() / 2);
    form->ClientToScreen(point);
    clock.Advance(1000);
    gui::test::MouseMove(point->X(), point->Y());
    gui::InputButton(gui::Button::Left, true);
    gui::test::Key(gui::VK_DOWN);
    gui::test::Key(gui::VK_DOWN);
    gui::test::Key(gui::VK_RETURN);
    gui::InputButton(gui::Button::Left, false);
    Pump();
    EXPECT_EQ(Script(read), "2 True Green");
    // Entries by number, and whether a label fits the size the script gives: "Red" and its end
    // need 4.
    EXPECT_EQ(Script("out := P.MenuItem(3).GetAttribute('label') + ' ' + "
                     "string(valid(P.MenuItem(4))) + ' ' + string(valid(P.MenuItem(0))) + ' ' + "
                     "string(P.MenuItemLabel(1, '', 4)) + string(P.MenuItemLabel(1, 'abcdef', 3)) "
                     "+ string(P.MenuItemLabel(5, 'abcdef', 40)) + "
                     "string(P.MenuItemLabel(1, '', -1)) + ' ' + string(valid(P.MenuPopup))"),
              "Blue False False TrueFalseFalseTrue True");
}

// The done-when of the tabs: a strip selected by index, -5 giving the first tab, and the panel
// stack showing the panel of the index; a tab's number as an event's detail selects through the
// tab box, a path value with the same type code selects nothing.
TEST_F(XulForms, TabsAreSelectedByIndex) {
    OpenForm(
        "<xul:tabbox id=\"b\"><xul:tabs id=\"t\"><xul:tab id=\"t1\" label=\"One\"/>"
        "<xul:tab label=\"Two\"/><xul:tab label=\"Three\"/></xul:tabs>"
        "<xul:tabpanels id=\"q\"><xul:tabpanel/><xul:tabpanel/><xul:tabpanel/></xul:tabpanels>"
        "</xul:tabbox>");
    auto* tabs = Widget<CWTabs>("t");
    auto* panels = Widget<CWTabPanels>("q");
    ASSERT_TRUE(tabs && panels);
    Publish("T", "CWTabs", tabs);
    Publish("Q", "CWTabPanels", panels);
    Publish("B", "CWTabBox", Widget<CWTabBox>("b"));
    EXPECT_EQ(Script("out := '' + T.SelectTab(2) + T.SelectTab(-5) + T.SelectTab(3) + "
                     "T.SelectTab(9) + ' ' + string(valid(T.GetTab(-1))) + "
                     "string(valid(T.GetTab(3))) + string(valid(T.GetTab(4)))\nQ.SelectTab(3)"),
              "2133 FalseTrueFalse");
    EXPECT_EQ(tabs->GetSelectedTab(), 3);
    EXPECT_EQ(panels->GetSelectedPanel(), 3);
    // A selection event bubbling from a tab to the tab box, its detail the number.
    const std::string send =
        "var e : CCustomEvent := CCustomEvent()\n"
        "e.InitCustomEventNS('', 'widget.selectTab', true, true, DETAIL)\n"
        "var sent? := T.GetTab(1).DispatchEvent(e)\nout := '' + T.SelectTab(-9)";
    const auto with = [&](const std::string& detail) {
        std::string body = send;
        body.replace(body.find("DETAIL"), 6, detail);
        return body;
    };
    EXPECT_EQ(Script("var n# := T.SelectTab(3)\nQ.SelectTab(3)\n" + with("CTPathItem(true)")),
              "1");
    EXPECT_EQ(panels->GetSelectedPanel(), 3) << "a path value is no tab number";
    EXPECT_EQ(Script("var n# := T.SelectTab(3)\n" + with("CWTabIdent(2)")), "1");
    EXPECT_EQ(panels->GetSelectedPanel(), 2);
}

// The done-when of the templates: a new "expr" set by a script rebuilds the template's box from
// its data, at once.
TEST_F(XulForms, ATemplateIsRebuiltWhenTheScriptChangesItsExpr) {
    tltest::WriteText(dir / "data.txt", "one\ntwo\nthree\n");
    OpenForm(
        "<xul:vbox id=\"box\" datasource=\"file:data.txt\" querytype=\"regx\">"
        "<xul:template id=\"x\" expr=\"2\"><xul:label uri=\"u\" value=\"?.+\"/></xul:template>"
        "</xul:vbox>");
    auto* box = Widget<CWBox>("box");
    ASSERT_NE(box, nullptr);
    const auto labels = [&] {
        std::string values;
        box->eachChild([&](CWidget* child) {
            const char* value = child->GetAttributePtr("value");
            if (child->Isa(iWText)) values += std::string(value ? value : "") + ";";
            return true;
        });
        return values;
    };
    EXPECT_EQ(labels(), " two;");
    Publish("X", "CWTemplate", Widget<CWTemplate>("x"));
    EXPECT_EQ(Script("X.SetAttribute('expr', '')\nout := '' + X.SetMinSize + X.GetMinWide + "
                     "X.GetMinHigh + string(X.Open) + string(X.Close) + string(X.paint(nil))"),
              "000TrueTrueTrue");
    EXPECT_EQ(labels(), " one; two; three;");
    EXPECT_TRUE(Script("X.SetAttribute('tpath', 'x')\nX.SetAttribute('expr', '3')").empty());
    EXPECT_EQ(labels(), " three;");
    // A builder of the script's builds the box again, as often as it is asked.
    Publish("V", "CWBox", box);
    EXPECT_EQ(Script("var b : CWBuilder := CWBuilder()\nX.SetAttribute('tpath', '')\n"
                     "b.Build(F, V)\nb.Build(F, V)\nCWBuilder().Build(F, V)\nout := 'built'",
                     "glb V : CWBox\n"),
              "built");
    EXPECT_EQ(labels(), " three;");
    // A template the script made has no box: setting its "expr" only sets the attribute.
    EXPECT_EQ(Script("var t : CWTemplate := CWTemplate(F, 'xul:template')\n"
                     "t.SetAttribute('expr', '1')\nout := t.GetAttribute('expr')"),
              "1");
    EXPECT_EQ(labels(), " three;");
}

}  // namespace
