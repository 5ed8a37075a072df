// Forms are outside input: broken, hostile and mutated forms open or say why in the messages of
// the form window, and never end the process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/testdriver.h"
#include "tests/support/lcg.h"
#include "tests/window/xul/xultest.h"

namespace malformed_test {

using xultest::Form;
using Strings = std::vector<std::string>;

// Write() gives the path that the messages name, and tryForm() keeps it in a member for opening()
// to fill in. So opening() has to be called after tryForm() for the same form, as the table test
// does.
class Malformed : public xultest::FormTest {
protected:
    // Opens the markup as a form over an empty data document, uses it a little when it opened,
    // and closes it; answers whether it opened and the messages shown.
    std::pair<bool, Strings> tryForm(const std::string& markup) {
        path = Write(forms, "tried.xul", markup);
        TPtr<CFormWindow> window = Window("tried");
        window->SetData(new CDocument);
        bool opened = false;
        // Messages() wraps the whole use of the form, so a box shown by the resize, the click, the
        // typing, GetData or Close counts as well as one shown by Open. A form that did not open
        // skips the rest.
        const Strings shown = Messages([&] {
            opened = window->Open();
            if (!opened) return;
            pump();
            window->SetSize(new CRect(0, 0, 90, 40));
            pump();
            gui::test::Click(70, 70);
            gui::test::Type("a\t");
            pump();
            window->GetData();
            window->Close();
        });
        windows.clear();
        return {opened, shown};
    }
    // Replaces the first "%s" with the path of the form tried last; the 2 is the length of "%s". A
    // format without one makes find answer npos and replace throw std::out_of_range, so a message
    // in the table has to carry it.
    std::string opening(const char* format) {
        std::string text = format;
        text.replace(text.find("%s"), 2, path);
        return "Opening Form Window: " + text;
    }

    std::string path;
};

TEST_F(Malformed, TheTableOfBrokenForms) {
    const std::string long600(600, 'w');
    std::string deep;
    // All 80 boxes are closed again, so the markup is balanced and the refusal comes from its
    // depth, not from a missing end tag.
    for (int i = 0; i < 80; ++i) deep += "<xul:box>";
    for (int i = 0; i < 80; ++i) deep += "</xul:box>";
    const struct {
        const char* name;
        std::string markup;
        bool opens;
        const char* message;  // with "%s" for the form's path; null: none
    } cases[] = {
        {"not XML", "<xul:window", false, "Could not load the form document (%s)"},
        {"an empty file", "", false, "Could not load the form document (%s)"},
        {"bytes that are no UTF-8", Form("<xul:box label=\"\xFF\xFE\"/>"), false,
         "Could not load the form document (%s)"},
        {"nested too deep", Form(deep), false, "Could not load the form document (%s)"},
        {"a box at the root",
         "<xul:box xmlns:xul=\"" + std::string(CFormWindow::XULNamespaceURI()) + "\"/>", false,
         "The form document (%s) improperly formed"},
        {"only the prefix counts", "<xul:window xmlns:xul=\"urn:else\"/>", true, nullptr},
        {"an unparsable path", Form("<xul:box path=\"/order[\"/>"), true,
         "The form document (%s) improperly formed"},
        {"a path that makes nothing", Form("<xul:box path=\"/a//b\"/>"), true,
         "The form document (%s) improperly formed"},
        {"values of 600 characters",
         Form("<xul:vbox margins=\"" + long600 + "\" align=\"" + long600 +
                  ",center\" font-style=\"" + long600 + "\" font-name=\"" + long600 +
                  "\" tabto=\"" + long600 + "\" label=\"" + long600 + "\" orient=\"" + long600 +
                  "\" edge=\"" + long600 + "\" flex=\"" + long600 + "\" width=\"" + long600 +
                  "\" id=\"" + long600 + "\" color=\"" + long600 + "\"/>",
              "title=\"" + long600 + "\" onload=\"" + long600 + "\""),
         true, nullptr},
        {"a path step the evaluator refuses", Form("<xul:box path=\"/" + long600 + "\"/>"), true,
         "The form document (%s) improperly formed"},
        {"a tag of 600 characters", Form("<xul:" + long600 + "/>"), true, nullptr},
        {"sizes beyond any screen",
         Form("<xul:box width=\"99999999999\" height=\"-5\" flex=\"2147483647\" "
              "margins=\"2000000000,-2000000000\"/><xul:box size=\"2147483647,2147483647\" "
              "flex=\"2147483647\"/>",
              "margins=\"2147483647\""),
         true, nullptr},
        {"a deck selecting no child", Form("<xul:deck selectedIndex=\"99\"><xul:box/></xul:deck>"),
         true, nullptr},
        {"one id twice", Form("<xul:box id=\"x\"/><xul:box id=\"x\" tabto=\"x\"/>"), true, nullptr},
        {"variables and expressions",
         Form("<xul:box width=\"$nosuch\" height=\"?(((\" "
              "label=\"?1/0\"/>"),
         true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [opened, shown] = tryForm(c.markup);
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(shown, c.message ? Strings{opening(c.message)} : Strings{});
    }
}

// What mutations put into a form: values after an attribute's quote, elements after a tag's
// end, and anything anywhere.
const char* const kValues[] = {
    "-1",           "2147483647", "-2147483648", "99999999999", "$x",   "?1+",
    "?(",           "//",         "[",           "/a/@b",       ",,,",  "&amp;",
    "\xE2\x82\xAC", "vertical",   "0x",          "1,2,-3,-4",   "true", "",
};
// Each is balanced in itself, so after a tag inside the form it leaves the markup well formed and
// the trouble is in the widgets: odd sizes, a window within a window, a foreign element. After the
// root's end tag it makes a second root, which XML does not allow.
const char* const kElements[] = {
    "<xul:box width=\"-7\" flex=\"-1\"/>",
    "<xul:box path=\"/d/x\"/>",
    "<xul:vbox flex=\"2\"><xul:box height=\"99999\"/></xul:vbox>",
    "<xul:deck selectedIndex=\"5\"><xul:box/></xul:deck>",
    "<xul:groupbox orient=\"horizontal\"><xul:box/></xul:groupbox>",
    "<xul:radiogroup><xul:box/></xul:radiogroup>",
    "<xul:script>proc p?\nreturn true\nendproc</xul:script>",
    "<xul:script src=\"x\"/>",
    "<xul:window><xul:box/></xul:window>",
    "<other/>",
};
// A lone start or end tag upsets the nesting and \xFF is no UTF-8, while the attribute keeps the
// form whole where it lands between two others in a tag.
const char* const kAnywhere[] = {"<xul:box>", "</xul:box>", "/>", "\"", " hidden=\"true\"", "\xFF"};

// A random place in the form just after the text, or anywhere when it does not occur.
size_t placeAfter(const std::string& form, const char* text, tltest::lcg& random) {
    std::vector<size_t> places;
    // The search goes on one character after each hit, and the place noted is behind the text: in
    // a="b" the text =" is found at 1 and gives 3. A text at the very end gives form.size(), which
    // insert accepts.
    for (size_t at = form.find(text); at != std::string::npos; at = form.find(text, at + 1)) {
        places.push_back(at + std::strlen(text));
    }
    return places.empty() ? random.below(uint32_t(form.size()))
                          : places[random.below(uint32_t(places.size()))];
}

TEST_F(Malformed, MutatedFormsNeverEndTheProcess) {
    const std::string base = Form(
        "<xul:vbox id=\"v\" margins=\"4,2\" tabto=\"h\">"
        "<xul:box id=\"a\" width=\"50\" height=\"20\" flex=\"1\" path=\"/d/a\"/>"
        "<xul:hbox id=\"h\" orient=\"horizontal\"><xul:box size=\"10,10\" flex=\"3\"/>"
        "<xul:deck selectedIndex=\"1\"><xul:box/><xul:box width=\"7\"/></xul:deck>"
        "</xul:hbox><xul:groupbox margins=\"1\"><xul:box height=\"300\"/></xul:groupbox>"
        "</xul:vbox>",
        "title=\"t\" onload=\"go()\"");
    const Strings known = {"Could not load the form document (", "The form document (",
                           "Could not open the form document (", "Path expression ("};
    tltest::lcg random(64);
    int32_t opened = 0;
    for (int32_t round = 0; round < 300; ++round) {
        std::string form = base;
        for (uint32_t edits = 1 + random.below(3); edits > 0; --edits) {
            // Of the eight draws one erases, one inserts a stray piece, three add a value and
            // three, 5 to 7, add an element. Six in eight thus go where a form can stay whole,
            // which the count of opened forms at the end needs.
            switch (random.below(8)) {
                case 0:
                    // Erases 1 to 12 characters, or fewer at the end of the form, where erase
                    // stops. Three edits take at most 36, so the form is not empty when the next
                    // place is drawn.
                    form.erase(random.below(uint32_t(form.size())), 1 + random.below(12));
                    break;
                case 1:
                    form.insert(random.below(uint32_t(form.size())),
                                kAnywhere[random.below(std::size(kAnywhere))]);
                    break;
                case 2:
                case 3:
                case 4:
                    // The value goes in front of the one already there: "-1" put into width="50"
                    // makes it "-150". The empty value leaves the form as it was.
                    form.insert(placeAfter(form, "=\"", random),
                                kValues[random.below(std::size(kValues))]);
                    break;
                default:
                    form.insert(placeAfter(form, ">", random),
                                kElements[random.below(std::size(kElements))]);
                    break;
            }
        }
        SCOPED_TRACE(form);
        const auto [open, shown] = tryForm(form);
        opened += open;
        for (const std::string& message : shown) {
            bool expected = false;
            for (const std::string& start : known) {
                // The starts are looked for anywhere in the message, as a prefix such as "Opening
                // Form Window: " stands before them.
                expected = expected || message.find(start) != std::string::npos;
            }
            EXPECT_TRUE(expected) << message;
        }
        // A refused form gives exactly one reason; an opened one may show none or several, as long
        // as they are known.
        if (!open) {
            EXPECT_EQ(shown.size(), 1u);
        }
    }
    // The mutations leave enough forms whole for the opened ones to count.
    EXPECT_GT(opened, 100) << opened;
}

}  // namespace malformed_test
