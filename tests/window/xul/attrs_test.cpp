// The element factory and the widget's attribute getters: where each looks, how values are
// resolved and converted.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/config/prefs.h"
#include "base/core/var.h"
#include "tests/window/xul/xultest.h"

namespace attrs_test {

using xultest::FormTest;
using xultest::Markup;

// Builds small form documents from markup, takes widgets out of them by id and compares what their
// getters answer with values worked out by hand. The fixture keeps one window and the latest
// document, and Element swaps that document for a new one-widget document on each call. The
// derived fixture further down loads a preferences file on top of this, so its tests show what a
// widget answers when its own element lacks an attribute. Nothing is painted or clicked here:
// getters are called straight on the widget, and the stored fields are checked after ValidateForm.
class Attributes : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        window = Window("attributes");
    }

    // The widget of a one-element document: a vbox with the attributes.
    CWidget* Element(const std::string& attributes) {
        // The member holds the document while the caller works with the bare pointer that ById
        // returns. The next call replaces the document, so finish with one widget before asking
        // for another.
        document = Document(window, Markup("vbox", "id=\"w\" " + attributes, ""));
        return ById(document, "w");
    }

    TPtr<CFormWindow> window;
    TPtr<CFormDocument> document;
};

TEST_F(Attributes, TheFactoryMakesTheClassOfTheTagWholeAndIgnoringCase) {
    // The prefix and the whole tag both count. A vbox without "xul:" and "xul:vboxes", which
    // merely starts like a known tag, come out as plain iWidget with no box type, and "xul:label"
    // has no kind of its own either. Mixed case, as in "XUL:VBox", still gives a vertical box.
    const struct {
        const char* tag;
        int16_t type;
        EBoxType box;
    } cases[] = {
        {"xul:box", iWBox, btHorizontal},
        {"xul:hbox", iWBox, btHorizontal},
        {"XUL:VBox", iWBox, btVertical},
        {"xul:groupbox", iWGroupBox, btVertical},
        {"xul:radiogroup", iWRadioGroup, btVertical},
        {"xul:deck", iWDeck, btStacked},
        {"xul:script", iWScript, btNone},
        {"xul:window", iWWindow, btHorizontal},
        {"vbox", iWidget, btNone},
        {"xul:vboxes", iWidget, btNone},
        {"xul:label", iWidget, btNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        TPtr<CElement> made = CWidget::NewWidget(window, c.tag);
        // A null or foreign element ends the test here, before the static_cast below could be
        // applied to it.
        ASSERT_TRUE(made && made->Isa(iWidget));
        EXPECT_EQ(made->Ima(), c.type);
        // The lookup ignores case, but the tag name stays as it was written; the preferences
        // lookup further down depends on that spelling.
        EXPECT_EQ(made->TagName(), c.tag);
        EXPECT_EQ(static_cast<CWidget*>(made.Ptr())->GetBoxType(), c.box);
    }
    // Every element of a form document is a widget of the window, namespaced or not.
    TPtr<CFormDocument> form = Document(window, Markup("vbox", "id=\"r\"", "<plain id=\"p\"/>"));
    EXPECT_EQ(ById(form, "r")->Ima(), iWBox);
    EXPECT_EQ(ById(form, "p")->Window(), window.Ptr());
    // An empty name yields a null element.
    EXPECT_FALSE(form->CreateElement(""));
}

TEST_F(Attributes, TheGettersReadTheirAttributes) {
    // The variables must be in place before the table below runs, because a "$" value is resolved
    // through them: "$v" becomes its text, while "$missing" finds no entry and stays as written.
    TPtr<CVars> variables = new CVars;
    variables->Variable("v", "from a variable");
    system->Variables(variables);
    using Get = std::function<std::string(CWidget*)>;
    // The rectangle's Wide and High carry the third and fourth margin, not an extent. A missing
    // third repeats the first and a missing fourth the second, so "4" gives 4,0,4,0 and "4,2"
    // gives 4,2,4,2. A negative third counts as missing: "4,2,-1,6" gives 4,2,4,6.
    const auto margins = [](CWidget* w) {
        TPtr<CRect> m = w->getMarginsAttribute();
        return std::to_string(m->Left()) + "," + std::to_string(m->Top()) + "," +
               std::to_string(m->Wide()) + "," + std::to_string(m->High());
    };
    // Turns a numeric getter into one that answers text, so that numbers, strings and flags share
    // one table. The inner lambda copies read, since it is called long after this call has
    // returned.
    const auto number = [](std::function<int64_t(CWidget*)> read) {
        return Get([read](CWidget* w) { return std::to_string(read(w)); });
    };
    // An explicit width wins over the first number of size: "100,20" with width 30 answers 30.
    // Height does the same with the second number.
    const Get wide = number([](CWidget* w) { return w->getSizeWideAttribute(); });
    const Get high = number([](CWidget* w) { return w->getSizeHighAttribute(); });
    // The element's own width also stands in for its minimum: width 30 with minwidth 50 answers
    // 30, and minwidth counts when there is no width.
    const Get minWide = number([](CWidget* w) { return w->getMinWideAttribute(); });
    // The words are combined as bits. "center, bottom" is 150994944, or 0x09000000, and "LEFT,top"
    // is 37748736, or 0x02400000, with two bits set in each. An unknown word such as "middle" adds
    // nothing.
    const Get alignBits = number([](CWidget* w) { return w->getAlignAttribute(); });
    // Styles are or-ed, not added: bold is 1, italic 2 and underline 4, so "BOLD,bold, underline"
    // gives 5 and not 6. Oblique next to italic leaves the value at 2.
    const Get style = number([](CWidget* w) { return w->getFontStyleAttribute(); });
    const Get edge = number([](CWidget* w) { return w->getEdgeAttribute(); });
    const Get orient = number([](CWidget* w) { return w->getBoxTypeAttribute(); });
    // No variable n exists, so the text stays "$n", which is no number and converts to 0.
    const Get flex = number([](CWidget* w) { return w->getFlexAttribute(); });
    const Get label = [](CWidget* w) { return w->getLabelAttribute(); };
    const Get value = [](CWidget* w) { return w->getValueAttribute(); };
    const Get text = [](CWidget* w) { return w->getTextAttribute(); };
    // One letter for each flag that is on, in the order disabled, editable, debug, fit, hidden. An
    // element without attributes gives "-E---", since editable is on until it is "false". The
    // words differ by flag: "yes" turns debug on but leaves disabled off, and "no" does not turn
    // editable off.
    const Get flags = [](CWidget* w) {
        return std::string(w->getDisabledAttribute() ? "D" : "-") +
               (w->getEditableAttribute() ? "E" : "-") + (w->getDebugAttribute() ? "B" : "-") +
               (w->getFitAttribute() ? "F" : "-") + (w->Hidden() ? "H" : "-");
    };
    const struct {
        const char* name;
        std::string attributes;
        Get get;
        const char* expected;
    } cases[] = {
        {"margins 4", "margins=\"4\"", margins, "4,0,4,0"},
        {"margins 4,2", "margins=\"4,2\"", margins, "4,2,4,2"},
        {"margins 4,2,-1,6", "margins=\"4,2,-1,6\"", margins, "4,2,4,6"},
        {"margins with blanks", "margins=\" 1 , 2 , 3 , 4 \"", margins, "1,2,3,4"},
        {"no margins", "", margins, "0,0,0,0"},
        {"size", "size=\"100,20\"", wide, "100"},
        {"size high", "size=\"100,20\"", high, "20"},
        {"width beats size", "size=\"100,20\" width=\"30\"", wide, "30"},
        {"height beats size", "size=\"100,20\" height=\"7\"", high, "7"},
        {"width over minwidth", "width=\"30\" minwidth=\"50\"", minWide, "30"},
        {"minwidth", "minwidth=\"50\"", minWide, "50"},
        {"align center, bottom", "align=\"center, bottom\"", alignBits, "150994944"},
        {"align left top", "align=\"LEFT,top\"", alignBits, "37748736"},
        {"align other words", "align=\"middle\"", alignBits, "0"},
        {"bold,italic", "font-style=\"bold,italic\"", style, "3"},
        {"italic,oblique", "font-style=\"italic,oblique\"", style, "2"},
        {"bold twice, underline", "font-style=\"BOLD,bold, underline\"", style, "5"},
        {"edge Sunken", "edge=\"Sunken\"", edge, "10"},
        {"edge bump", "edge=\"bump\"", edge, "9"},
        {"edge etched", "edge=\"etched\"", edge, "6"},
        {"edge raised", "edge=\"raised\"", edge, "5"},
        {"edge other", "edge=\"deep\"", edge, "0"},
        {"orient vertical", "orient=\"Vertical\"", orient, "2"},
        {"orient horizontal", "orient=\"horizontal\"", orient, "3"},
        {"orient other", "orient=\"sideways\"", orient, "0"},
        {"a variable", "label=\"$v\"", label, "from a variable"},
        {"a missing variable", "label=\"$missing\"", label, "$missing"},
        {"an expression", "label=\"?1+2\"", label, "3"},
        {"a variable number", "flex=\"$n\"", flex, "0"},
        {"text is label first", "label=\"l\" value=\"v\" title=\"t\"", text, "l"},
        {"then value", "value=\"v\" title=\"t\"", text, "v"},
        {"then title", "title=\"t\"", text, "t"},
        {"no value", "", value, ""},
        {"flags off", "", flags, "-E---"},
        {"flags on",
         "disabled=\"TRUE\" editable=\"False\" debug=\"yes\" fit=\"true\" hidden=\"true\"", flags,
         "D-BFH"},
        {"flags other words", "disabled=\"yes\" editable=\"no\" debug=\"1\"", flags, "-E---"},
        {"an attribute of 600 characters", "margins=\"" + std::string(598, ' ') + "9\"", margins,
         "9,0,9,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each row, so no attribute of one case reaches the next.
        CWidget* widget = Element(c.attributes);
        ASSERT_TRUE(widget);
        EXPECT_EQ(c.get(widget), c.expected);
    }
}

TEST_F(Attributes, ColoursAndFontsComeFromTheNearestWidgetThatNamesThem) {
    window->SetForeground(new CColor(uint16_t(1), uint16_t(2), uint16_t(3)), false);
    window->SetBackground(new CColor(uint16_t(4), uint16_t(5), uint16_t(6)), false);
    document = Document(window, Markup("vbox", "id=\"outer\" color=\"red\" font-size=\"17\"",
                                       "<xul:box id=\"inner\" font-name=\"DejaVu Sans\" "
                                       "font-style=\"italic\"><xul:label id=\"leaf\"/></xul:box>"));
    CWidget* leaf = ById(document, "leaf");
    CWidget* outer = ById(document, "outer");
    // The search climbs from the leaf for each property on its own: the colour and font size come
    // from outer, the font name and style from inner. No widget names a background, so that one
    // comes from the window.
    EXPECT_EQ(*leaf->getColorAttribute(), CColor("red"));
    EXPECT_EQ(*leaf->getBackColorAttribute(), CColor(uint16_t(4), uint16_t(5), uint16_t(6)));
    EXPECT_EQ(*outer->getBackColorAttribute(), CColor(uint16_t(4), uint16_t(5), uint16_t(6)));
    EXPECT_EQ(leaf->getFontNameAttribute(), std::optional<std::string>("DejaVu Sans"));
    EXPECT_EQ(leaf->getFontStyleAttribute(), 2u);
    EXPECT_EQ(leaf->getFontSizeAttribute(), 17);
    // Without a name on the way up the answer is an empty optional; the window's font name is not
    // put in its place.
    EXPECT_FALSE(outer->getFontNameAttribute());
    TPtr<CFont> opened = leaf->getFont();
    EXPECT_STREQ(opened->GetFace(), "DejaVu Sans");
    EXPECT_EQ(opened->GetStyle(), 2u);
    // The outer box names a size but no font name, and getFont then hands out the window's own
    // font object, so its size of 17 has no effect here. The pointers are compared to show that no
    // new font was opened.
    EXPECT_EQ(outer->getFont().Ptr(), window->GetFont().Ptr());
    // The top of the tree takes the window's foreground.
    TPtr<CFormDocument> bare = Document(window, Markup("vbox", "id=\"top\"", ""));
    EXPECT_EQ(*ById(bare, "top")->getColorAttribute(),
              CColor(uint16_t(1), uint16_t(2), uint16_t(3)));
}

TEST_F(Attributes, ValidationFillsTheFields) {
    CWidget* widget = Element(
        "disabled=\"true\" edge=\"raised\" margins=\"1,2\" tabto=\"next\" value=\"v\" "
        "align=\"right\" color=\"#010203\" bgcolor=\"#040506\"");
    // Copies the attributes into the widget's fields, which the Get methods below read; this call
    // has to come before them.
    widget->ValidateForm();
    EXPECT_EQ(widget->GetEdge(), 5u);
    EXPECT_EQ(widget->getTabTo(), "next");
    // With no label, the text falls through to the value attribute, in the order label, value,
    // title.
    EXPECT_EQ(widget->GetTextValue(), std::optional<std::string>("v"));
    EXPECT_EQ(widget->GetAlign(), alignRight);
    EXPECT_EQ(widget->GetMargins()->Top(), 2);
    EXPECT_EQ(*widget->GetWidgetForeground(), CColor("#010203"));
    EXPECT_EQ(*widget->GetWidgetBackground(), CColor("#040506"));
}

TEST_F(Attributes, AccessorsWriteThroughTheElement) {
    CWidget* widget = Element("align=\"left\" tooltip=\"tip\"");
    EXPECT_EQ(widget->Align(), "left");
    widget->Align("right");
    // Comparing with a std::string compares the characters; two bare char pointers would be
    // compared by address.
    EXPECT_EQ(widget->GetAttributePtr("align"), std::string("right"));
    EXPECT_FALSE(widget->Hidden());
    widget->Hidden(true);
    EXPECT_TRUE(widget->Hidden());
    EXPECT_TRUE(widget->IsHidden());
    widget->Tooltip("other");
    EXPECT_EQ(widget->Tooltip(), "tip");
    widget->Value("x");
    EXPECT_EQ(widget->Value(), "x");
    widget->AllowEvents(false);
    EXPECT_TRUE(widget->AllowEvents());
    EXPECT_FALSE(widget->Collapsed());
}

// The preferences' element for a widget kind gives house defaults; the tag's "xul:" prefix is
// dropped only when it is written so.
class Defaults : public Attributes {
protected:
    void SetUp() override {
        Attributes::SetUp();
        // The prefix is bound to a namespace so that the second element's name is well formed. Its
        // width of 77 differs from the 44 of the first, which tells a test which of the two
        // elements answered.
        const std::string file = Write(forms, "defaults.kpf",
                                       "<preferences><widgets xmlns:XUL=\"urn:other\">"
                                       "<vbox margins=\"3\" width=\"44\" minwidth=\"12\" "
                                       "color=\"blue\" align=\"bottom\" size=\"9,8\"/>"
                                       "<XUL:VBox width=\"77\"/>"
                                       "</widgets></preferences>");
        // The instance must exist before GetInstance is used to load the file. A failed assertion
        // in SetUp keeps the test body from running.
        ASSERT_TRUE(CPreferences::CreateInstance());
        ASSERT_TRUE(CPreferences::GetInstance()->Load(file.c_str()));
    }
    // Takes down in the reverse order of SetUp: first the document, whose widgets draw defaults
    // from the preferences, then the preferences, then the window and the rest of the base
    // fixture.
    void TearDown() override {
        document = nullptr;
        CPreferences::DeleteInstance();
        Attributes::TearDown();
    }
};

TEST_F(Defaults, TheWidgetKindsElementFillsWhatTheElementLacks) {
    CWidget* plain = Element("");
    EXPECT_EQ(plain->getMarginsAttribute()->Left(), 3);
    // Within the defaults, width beats size as it does within an element, so 44 wins over 9. There
    // is no height, so the next line gets the 8 of "9,8".
    EXPECT_EQ(plain->getSizeWideAttribute(), 44);
    EXPECT_EQ(plain->getSizeHighAttribute(), 8);
    // The default width of 44 does not stand in for the minimum as an element's own width would,
    // so minwidth answers.
    EXPECT_EQ(plain->getMinWideAttribute(), 12);
    EXPECT_EQ(*plain->getColorAttribute(), CColor("blue"));
    EXPECT_EQ(plain->getAlignAttribute(), alignBottom);
    // The element's own attributes win, and a "size" of its own beats the defaults' width.
    CWidget* own = Element("margins=\"1\" size=\"5,6\" color=\"red\"");
    EXPECT_EQ(own->getMarginsAttribute()->Left(), 1);
    EXPECT_EQ(own->getSizeWideAttribute(), 5);
    EXPECT_EQ(*own->getColorAttribute(), CColor("red"));
    // A tag written otherwise keeps its prefix in the lookup.
    window->SetForeground(new CColor("green"), false);
    // Made by the factory alone, outside any document, so the tag keeps its capitals.
    TPtr<CElement> shouting = CWidget::NewWidget(window, "XUL:VBox");
    EXPECT_EQ(static_cast<CWidget*>(shouting.Ptr())->getSizeWideAttribute(), 77);
    // A tag of any length is looked up without harm.
    TPtr<CElement> long_ = CWidget::NewWidget(window, ("xul:" + std::string(700, 'q')).c_str());
    // No defaults element bears this tag and the widget has no attributes, so the width is 0.
    EXPECT_EQ(static_cast<CWidget*>(long_.Ptr())->getSizeWideAttribute(), 0);
}

}  // namespace attrs_test
