// Opening a form: finding the file, the messages of forms that cannot be opened, the onload
// script, binding to the data document and writing back, and a window opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/args.h"
#include "base/dom/xpath.h"
#include "tests/window/xul/xultest.h"

namespace open_test {

using xultest::Form;
using xultest::FormTest;

using Strings = std::vector<std::string>;

class Opening : public FormTest {
protected:
    // Opens the window, and answers the message boxes it showed.
    Strings OpenShowing(CFormWindow* window, bool expectOpen) {
        bool opened = false;
        const Strings shown = Messages([&] { opened = window->Open(); });
        EXPECT_EQ(opened, expectOpen);
        EXPECT_EQ(window->IsOpen(), expectOpen);
        return shown;
    }
    // The underscore is needed because a member function cannot bear the name of its class. Not
    // every message has this prefix: a path that does not start at the root is reported with "Form
    // Window: " alone, so its test writes the text out.
    static std::string Opening_(const std::string& text) { return "Opening Form Window: " + text; }
};

TEST_F(Opening, FormNamesAreFoundAlongTheXULPath) {
    Write(second, "myform.xul", Form("", "title=\"Second\""));
    Write(forms, "first.xul", Form("", "title=\"First\""));
    Write(forms, "form.txt", Form("", "title=\"Text\""));
    // Each file has its own title, so the title tells which one opened. The prefix is taken in any
    // case, ".xul" is added where the name has no extension, and form.txt keeps the one it has.
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"XUL:myform", "Second"}, {"xul:myform", "Second"}, {"Xul:myform.xul", "Second"},
        {"first", "First"},       {"form.txt", "Text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CFormWindow> window = Window(c.name);
        EXPECT_EQ(OpenShowing(window, true), Strings{});
        EXPECT_EQ(window->GetText(), c.title);
        window->Close();
    }
    // A folder in the name is taken as it is, with "\" read as "/".
    std::string backslashed = Write(forms, "there.xul", Form(""));
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    EXPECT_EQ(OpenShowing(Window(backslashed.c_str()), true), Strings{});
}

TEST_F(Opening, FormsThatCannotOpenSayWhy) {
    const std::string box =
        Write(forms, "box.xul",
              "<xul:box xmlns:xul=\"" + std::string(CFormWindow::XULNamespaceURI()) + "\"/>");
    const std::string broken = Write(forms, "broken.xul", "<xul:window xmlns:xul=\"x\"><open>");
    // This and the next file are well formed, so they pass the loading that broken.xul fails, and
    // are refused only because their root is no XUL window.
    const std::string other = Write(forms, "other.xul", "<h:window xmlns:h=\"urn:h\"/>");
    const std::string plain = Write(forms, "plain.xul", "<window/>");
    const std::string there = forms / "absent.xul";
    // A form that is not found is reported by the name that was looked for, a found one by its
    // full path. The extension is added even to an empty name, giving ".xul", and "XUL:" counts
    // only at the start: "a/XUL:nosuch" keeps it in the message.
    const struct {
        const char* name;
        std::string form;
        std::string message;
    } cases[] = {
        {"no such form", "nosuch", Opening_("Could not find the form document (nosuch.xul)")},
        {"a misplaced XUL:", "a/XUL:nosuch",
         Opening_("Could not find the form document (a/XUL:nosuch.xul)")},
        {"no such file in a folder", there,
         Opening_("Could not find the form document (" + there + ")")},
        {"an empty name", "", Opening_("Could not find the form document (.xul)")},
        {"a box at the root", "box", Opening_("The form document (" + box + ") improperly formed")},
        {"another namespace", "other",
         Opening_("The form document (" + other + ") improperly formed")},
        {"no namespace", "plain", Opening_("The form document (" + plain + ") improperly formed")},
        {"not XML", "broken", Opening_("Could not load the form document (" + broken + ")")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CFormWindow> window = Window(c.form.c_str());
        EXPECT_EQ(OpenShowing(window, false), Strings{c.message});
        EXPECT_FALSE(window->Document());
        EXPECT_FALSE(window->RootWidget());
    }
}

TEST_F(Opening, AWidgetThatCannotOpenStopsTheForm) {
    // The form file itself is good; zintra is made to refuse the load, so the script widget fails
    // to open and the form with it. The empty codes below show that onload did not run.
    zintra->loadAnswer = false;
    const std::string path =
        Write(forms, "script.xul", Form("<xul:script src=\"nosuch\"/>", "onload=\"never()\""));
    TPtr<CFormWindow> window = Window("script");
    EXPECT_EQ(OpenShowing(window, false),
              Strings{Opening_("Could not open the form document (" + path + ")")});
    EXPECT_EQ(zintra->loads, Strings{"nosuch"});
    EXPECT_TRUE(zintra->codes.empty());
}

TEST_F(Opening, AFailedOpenLeavesTheWindowToOpenAgain) {
    Write(forms, "again.xul", "<not a form");
    TPtr<CFormWindow> window = Window("again");
    EXPECT_EQ(OpenShowing(window, false).size(), 1u);
    // The same window reads the file anew at each Open, so the good form under the old name takes
    // the place of the one that failed.
    Write(forms, "again.xul", Form("<xul:box id=\"b\" width=\"30\" height=\"20\"/>"));
    EXPECT_EQ(OpenShowing(window, true), Strings{});
    EXPECT_TRUE(window->Document()->GetElementById("b"));
    // Closed, it opens once more from the file.
    window->Close();
    EXPECT_EQ(OpenShowing(window, true), Strings{});
}

TEST_F(Opening, OnlyTheFirstOnloadRunsAndTheWindowTakesTheFormsSize) {
    // XML tells upper from lower case in names, so onload and ONLOAD are two attributes and the
    // form still loads. The single entry in codes shows that only the first ran.
    Write(forms, "load.xul",
          Form("<xul:box width=\"120\" height=\"70\"/>",
               "onload=\"first()\" ONLOAD=\"second()\" title=\"Loaded\""));
    TPtr<CFormWindow> window = Window("load");
    zintra->onRun = [&](const std::string&) {
        // The script sees the form laid out and its window as the current one.
        EXPECT_EQ(window->RootWidget()->GetMinWide(), 120);
    };
    EXPECT_EQ(OpenShowing(window, true), Strings{});
    EXPECT_EQ(zintra->codes, Strings{":first()"});
    EXPECT_EQ(zintra->windows, std::vector<CReceiver*>{window.Ptr()});
    EXPECT_EQ(window->GetText(), "Loaded");
    EXPECT_EQ(window->GetRect()->Wide(), 120);
    EXPECT_EQ(window->GetRect()->High(), 70);
}

TEST_F(Opening, WidgetsBindToTheDataDocumentByTheirPaths) {
    // The order of the boxes matters: the first two bind, the third has a path that does not start
    // at the root, and the fourth has a good path but comes after the bad one and stays unbound.
    Write(forms, "data.xul",
          Form("<xul:box id=\"name\" path=\"/order/customer\" value=\"typed\"/>"
               "<xul:box id=\"city\" path=\"/order/@city\"/>"
               "<xul:box id=\"bad\" path=\"customer/name\"/>"
               "<xul:box id=\"after\" path=\"/order/after\"/>"));
    TPtr<CDocument> data = new CDocument;
    TPtr<CFormWindow> window = Window("data");
    window->SetData(data);
    EXPECT_EQ(OpenShowing(window, true),
              Strings{"Form Window: Path expression (customer/name) must start at root (/)"});
    TPtr<CFormDocument> form = window->Document();
    // The path made its elements and an empty text node for the widget.
    TPtr<CXPath> xpath = new CXPath;
    TPtr<CNode> customer = xpath->SelectSingleNode(TPtr<CNode>(data.Ptr()), "/order/customer");
    ASSERT_TRUE(customer);
    CNode* bound = ById(form, "name")->GetDataNode();
    ASSERT_TRUE(bound);
    // A path to an element binds the widget to a text node below it, while a path to an attribute
    // binds it to the attribute node itself.
    EXPECT_EQ(bound->NodeType(), TEXT_NODE);
    EXPECT_EQ(bound->ParentPtr(), customer.Ptr());
    EXPECT_EQ(ById(form, "city")->GetDataNode()->NodeType(), ATTRIBUTE_NODE);
    EXPECT_FALSE(ById(form, "bad")->GetDataNode());
    EXPECT_FALSE(ById(form, "after")->GetDataNode());
    // Reading the data writes the widgets' values back.
    EXPECT_EQ(window->GetData().Ptr(), data.Ptr());
    EXPECT_EQ(bound->NodeValue(), std::optional<std::string>("typed"));
    EXPECT_TRUE(bound->IsDirty());
    // With the mark cleared, a second GetData meets the value the node already has and must not
    // mark it again: dirty means changed, not merely written.
    bound->SetDirty(false);
    window->GetData();
    EXPECT_FALSE(bound->IsDirty());
    // Without a data document nothing is bound and there is nothing to read.
    TPtr<CFormWindow> loose = Window("data");
    // The relative path shows no message here, since paths are not tried without a data document.
    EXPECT_EQ(OpenShowing(loose, true), Strings{});
    EXPECT_FALSE(ById(loose->Document(), "name")->GetDataNode());
    EXPECT_FALSE(loose->GetData());
}

TEST_F(Opening, TheRootsAttributesApplyToTheWindowAgain) {
    Write(forms, "looks.xul",
          Form("<xul:box/>",
               "color=\"#102030\" bgcolor=\"#405060\" debug=\"yes\" "
               "title=\"Looks\" font-name=\"DejaVu Sans\" font-size=\"15\""));
    TPtr<CFormWindow> window = Window("looks");
    window->ValidateForm();
    ASSERT_TRUE(window->Open());
    // Open alone leaves debugging off in spite of debug="yes"; ValidateForm turns it on and puts
    // the title back over the text set in between.
    EXPECT_FALSE(window->DebugOn());
    window->SetText("other");
    window->ValidateForm();
    EXPECT_TRUE(window->DebugOn());
    EXPECT_EQ(window->GetText(), "Looks");
    EXPECT_EQ(*window->GetForeground(), CColor("#102030"));
    EXPECT_EQ(*window->GetBackground(), CColor("#405060"));
    EXPECT_STREQ(window->GetFont()->GetFace(), "DejaVu Sans");
    // The topic is taken only when it is one.
    TPtr<CTopic> topic = new CTopic;
    window->SetTopic(topic);
    window->SetTopic(window.Ptr());
    EXPECT_EQ(window->Topic().Ptr(), topic.Ptr());
}

TEST_F(Opening, TheExpandedFormIsKeptOnlyWhenDebugging) {
    Write(forms, "kept.xul", Form(""));
    const std::string builder = cache / "builder.xml";
    CArgs::ClrFArg('D');
    // The open without the flag comes first, since builder.xml would otherwise be there already.
    // The flag is kept by static calls on CArgs and not by the window, so it is set or cleared
    // outright before each open.
    ASSERT_TRUE(Window("kept")->Open());
    EXPECT_FALSE(std::filesystem::exists(builder));
    CArgs::SetFArg('D');
    ASSERT_TRUE(Window("kept")->Open());
    CArgs::ClrFArg('D');
    EXPECT_TRUE(std::filesystem::exists(builder));
    // A bare name means the working directory: the file belongs in the cache folder and must not
    // land here.
    EXPECT_FALSE(std::filesystem::exists("builder.xml"));
}

}  // namespace open_test
