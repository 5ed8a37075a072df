// The template builder: what a box holds after a build, compared with the markup expected, for
// every query kind over files, folders, documents and the topics of a book; rebuilds when
// "expr" changes; failures that report and leave the box as it was, and sources that are gone,
// which empty it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "base/config/prefs.h"
#include "tests/base/book/bookfiles.h"
#include "tests/support/syscallfault.h"
#include "tests/window/topics/topictest.h"
#include "tests/window/xul/widgettest.h"

namespace templates_test {

using xultest::Markup;

// What a build generates: labels whose value the datum gives.
std::string labelMarkup(const std::vector<std::string>& values) {
    std::string out;
    // The values go in unescaped, so a quote, an ampersand or an angle bracket in one would not
    // match the saved markup. An empty string still gives a label, and an empty list gives no
    // text.
    for (const std::string& value : values) out += "<xul:label value=\"" + value + "\"/>";
    return out;
}

class Templates : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        window = Window("templates");
        // Relative names in the data sources are looked up in this folder, which is why the tests
        // write their files into it.
        system->BookPath(data.Path().c_str());
    }
    // A box read from the markup, the root of its own document.
    CWBox* Box(const std::string& attributes, const std::string& inner) {
        // Only the newest document is held here. A box from an earlier call must not be used once
        // this function has been called again.
        document = Document(window, Markup("vbox", "id=\"box\" " + attributes, inner));
        return static_cast<CWBox*>(ById(document, "box"));
    }
    // The box's children but the template, as markup without namespace declarations.
    static std::string Content(CWBox* box) {
        std::string out;
        box->eachChild([&](CWidget* child) {
            // Returning true lets the walk go on to the next child, so the template is passed over
            // and what follows it is still collected.
            if (child->Isa(iWTemplate)) return true;
            std::string markup;
            child->save(markup, "\n");
            out += markup;
            return true;
        });
        const std::string declaration =
            std::string(" xmlns:xul=\"") + CFormWindow::XULNamespaceURI() + "\"";
        // Children are saved one by one and can each carry the namespace declaration. The search
        // starts over after each removal and ends when none is found, which must happen because
        // the text gets shorter each time.
        for (size_t at = out.find(declaration); at != std::string::npos;
             at = out.find(declaration)) {
            out.erase(at, declaration.size());
        }
        return out;
    }
    // Builds the box; the builder's failure text, empty when it went well.
    static std::string Build(CWBox* box) {
        // A new builder for each call starts without an earlier failure. The two checks hold its
        // results together: success means an empty text and code 0, failure means both are set.
        CWBuilder builder;
        const bool built = builder.Build(box->Window(), box);
        EXPECT_EQ(built, builder.Failure().empty());
        EXPECT_EQ(built, builder.Error() == 0);
        return builder.Failure();
    }
    void WriteLines(const std::string& name, const std::string& text) { Write(data, name, text); }

    // Declared before the window and the document, the folder is destroyed after them.
    tltest::ScratchDir data;
    TPtr<CFormWindow> window;
    TPtr<CFormDocument> document;
};

TEST_F(Templates, LineQueriesOverFiles) {
    WriteLines("DATA.TXT", "ab-cd\nef-gh\nnothing here\n");
    // This name differs from the one above only in case, so the test needs a file system that
    // tells them apart. Otherwise this write would replace the other file's lines.
    WriteLines("data.txt", "one\ntwo\nthree\nfour\n");
    WriteLines("records.txt", "|a|b|c\n,x,y\n");
    // A regular expression yields the whole match and then its groups, each with a blank before
    // it: "ab-cd" gives " ab-cd ab cd". A line that does not match still gets its label, with an
    // empty value. In a record the line's first character is the separator, so field 2 of ",x,y"
    // is "y"; field 0 is empty, and "?x", which is no number, gives "x".
    const struct {
        const char* name;
        std::string attributes;
        std::string pattern;
        std::string expected;
    } cases[] = {
        {"each line through a regular expression",
         "datasource=\"file:DATA.TXT\" querytype=\"regx\"",
         "<xul:label uri=\"x\" value=\"?(\\w+)-(\\w+)\"/>",
         labelMarkup({" ab-cd ab cd", " ef-gh ef gh", ""})},
        {"VALUE is REGX", "datasource=\"FILE:DATA.TXT\" querytype=\"value\"",
         "<xul:label uri=\"x\" value=\"?\\w+\"/>", labelMarkup({" ab", " ef", " nothing"})},
        // The prefix in any case, the name as written.
        {"a lower-case name", "datasource=\"FILE: data.txt \" querytype=\"REGX\"",
         "<xul:label uri=\"x\" value=\"?^t\\w+\"/>", labelMarkup({"", " two", " three", ""})},
        {"expr 3 takes the third line only", "datasource=\"File:data.txt\" querytype=\"regx\"",
         "<xul:template expr=\"3\"><xul:label uri=\"x\" value=\"?.+\"/></xul:template>",
         labelMarkup({" three"})},
        {"a line the file does not have is no datum",
         "datasource=\"file:data.txt\" querytype=\"regx\"",
         "<xul:template expr=\"9\"><xul:label uri=\"x\" value=\"?.+\"/></xul:template>", ""},
        {"record fields", "datasource=\"file:records.txt\" querytype=\"record\"",
         "<xul:label uri=\"x\" value=\"?2\" title=\"?x\" tooltip=\"?0\"/>",
         "<xul:label value=\"b\" title=\"x\" tooltip=\"\"/><xul:label value=\"y\" title=\"x\" "
         "tooltip=\"\"/>"},
        {"SQL queries yield nothing", "datasource=\"file:data.txt\" querytype=\"sql\"",
         "<xul:label uri=\"x\" value=\"?2\"/>", ""},
        {"URL sources yield nothing", "datasource=\"url:http://127.0.0.1:1/\" querytype=\"regx\"",
         "<xul:label uri=\"x\" value=\"?2\"/>", ""},
        {"the form's own document yields no lines", "datasource=\"xul\" querytype=\"regx\"",
         "<xul:label uri=\"x\" value=\"?2\"/>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that need an "expr" bring their own template element, and the others get a plain
        // one around their pattern.
        const std::string pattern = c.pattern.rfind("<xul:template", 0) == 0
                                        ? c.pattern
                                        : "<xul:template>" + c.pattern + "</xul:template>";
        CWBox* box = Box(c.attributes, pattern);
        // The sources and query types that yield nothing are not failures: the build succeeds and
        // the box just stays empty.
        EXPECT_EQ(Build(box), "");
        EXPECT_EQ(Content(box), c.expected);
    }
}

TEST_F(Templates, LongNamesAreFoundWhole) {
    // A file and a folder whose paths are longer than 256 characters.
    std::string relative;
    for (int32_t level = 0; level < 5; ++level) {
        // Five names of 60 characters and a slash make 305 characters before the scratch folder's
        // own path is counted.
        relative += std::string(60, char('a' + level)) + "/";
        // This call makes one level at a time, so each folder has to exist before the next one is
        // added.
        std::filesystem::create_directory(data / relative);
    }
    WriteLines(relative + "deep.txt", "|deep\n");
    // The guard makes sure that the names are really long, so the test cannot pass with short
    // ones.
    ASSERT_GT((data / relative).size(), 300u);
    CWBox* file = Box("datasource=\"file:" + relative + "deep.txt\" querytype=\"record\"",
                      "<xul:template><xul:label uri=\"x\" value=\"?1\"/></xul:template>");
    EXPECT_EQ(Build(file), "");
    EXPECT_EQ(Content(file), labelMarkup({"deep"}));
    CWBox* folder = Box("datasource=\"dir:" + relative + "\" querytype=\"record\"",
                        "<xul:template><xul:label uri=\"x\" value=\"?1\"/></xul:template>");
    EXPECT_EQ(Build(folder), "");
    // Field 1 of a folder's record is the file's full path. The relative name already ends in a
    // slash, so the file name is put straight after it.
    EXPECT_EQ(Content(folder), labelMarkup({data / relative + "deep.txt"}));
}

TEST_F(Templates, WhatIsCopiedAndHowOften) {
    // The text of the lines does not matter here, only that there are three data.
    WriteLines("three.txt", "1\n2\n3\n");
    const std::string source = "datasource=\"file:three.txt\" querytype=\"record\" ";
    // The first widget child once, those with "uri" once per datum, in the order of the data.
    CWBox* box = Box(source,
                     "<xul:label id=\"kept\" value=\"authored\"/><xul:template>"
                     "<xul:label value=\"A\"/><xul:button uri=\"u\" URI=\"U\" "
                     "label=\"B\"/><xul:label value=\"C\"/></xul:template>");
    EXPECT_EQ(Build(box), "");
    // "A" has no "uri" but is the template's first widget, so it comes once. The button has "uri"
    // and comes three times. "C" is neither first nor marked and does not come at all. The copies
    // lose "uri" but keep "URI", so the attribute is matched by its exact case.
    EXPECT_EQ(Content(box),
              "<xul:label id=\"kept\" value=\"authored\"/><xul:label value=\"A\"/>"
              "<xul:button URI=\"U\" label=\"B\"/><xul:button URI=\"U\" "
              "label=\"B\"/><xul:button URI=\"U\" label=\"B\"/>");
    // Copies are widgets of their tags, marked generated; the authored child is not.
    EXPECT_FALSE(ById(document, "kept")->IsGenerated());
    // Copies are added behind the template, so the box's last child is the third button.
    CWidget* last = static_cast<CWidget*>(box->LastChildPtr());
    EXPECT_TRUE(last->Isa(iWButton));
    EXPECT_TRUE(last->IsGenerated());
    // A box without a template changes nothing.
    CWBox* plain = Box(source, "<xul:label value=\"mine\"/>");
    EXPECT_EQ(Build(plain), "");
    EXPECT_EQ(Content(plain), "<xul:label value=\"mine\"/>");
    // A generated text box takes the template's "tpath" and "expr".
    CWBox* texts = Box(source,
                       "<xul:template expr=\"2\" tpath=\" chapter \">"
                       "<xul:textbox value=\"?x\"/></xul:template>");
    EXPECT_EQ(Build(texts), "");
    // The text box has no "uri" and comes once, even though the file has three lines. The blanks
    // around the "tpath" are trimmed, and "?x" gives "x" because it is no field number.
    EXPECT_EQ(Content(texts), "<xul:textbox value=\"x\" tpath=\"chapter\" expr=\"2\"/>");
}

TEST_F(Templates, ARebuildReplacesWhatTheLastBuildMade) {
    WriteLines("three.txt", "|1\n|2\n|3\n");
    CWBox* box = Box("datasource=\"file:three.txt\" querytype=\"record\"",
                     "<xul:label value=\"mine\"/><xul:template>"
                     "<xul:label uri=\"u\" value=\"?1\"/></xul:template>");
    EXPECT_EQ(Build(box), "");
    // The second build has to clear what the first one made. If it did not, six generated labels
    // would follow the authored one instead of three.
    EXPECT_EQ(Build(box), "");
    EXPECT_EQ(Content(box), "<xul:label value=\"mine\"/>" + labelMarkup({"1", "2", "3"}));
    // Without a query type the generated widgets go and none come.
    box->RemoveAttribute("querytype");
    // Clearing does not depend on a query: the old rows go even when there is no type to make new
    // ones from, and the authored label stays.
    EXPECT_EQ(Build(box), "");
    EXPECT_EQ(Content(box), "<xul:label value=\"mine\"/>");
}

TEST_F(Templates, VariablesInValues) {
    TPtr<CVars> variables = new CVars;
    variables->Variable("v", "from a variable");
    // Names after "?$" are looked up in this set. One that it does not hold leaves the value as
    // written, so "?$missing" stays, while a bare "?" gives an empty value.
    system->Variables(variables);
    WriteLines("one.txt", "|1\n");
    CWBox* box = Box("datasource=\"file:one.txt\" querytype=\"record\"",
                     "<xul:template><xul:label value=\"?$v\" title=\"?$missing\" "
                     "tooltip=\"?\" label=\"plain\"/></xul:template>");
    EXPECT_EQ(Build(box), "");
    EXPECT_EQ(Content(box),
              "<xul:label value=\"from a variable\" title=\"?$missing\" "
              "tooltip=\"\" label=\"plain\"/>");
}

TEST_F(Templates, XMLQueries) {
    // The first item's text is split between plain characters and a CDATA section, and "?." has to
    // join both into "ab".
    WriteLines("items.xml",
               "<items><item name=\"first\">a<![CDATA[b]]></item>"
               "<item name=\"second\">c</item></items>\n");
    // The expressions after "?" are evaluated from each node found. One that finds no node gives
    // its own text, as "nosuch" shows. In the form's own document only the authored label has an
    // "id", so the query finds one node and not the pattern or its copies.
    const struct {
        const char* name;
        std::string attributes;
        std::string expr;
        std::string pattern;
        std::string expected;
    } cases[] = {
        {"attributes, element text and no node", "datasource=\"file:items.xml\" querytype=\"xml\"",
         "/items/item", "<xul:label uri=\"x\" value=\"?@name\" title=\"?.\" tooltip=\"?nosuch\"/>",
         "<xul:label value=\"first\" title=\"ab\" tooltip=\"nosuch\"/>"
         "<xul:label value=\"second\" title=\"c\" tooltip=\"nosuch\"/>"},
        {"the form's own document, once", "datasource=\"xul\" querytype=\"xml\"",
         "//xul:label[@id]", "<xul:label uri=\"x\" value=\"?@id\"/>", "<xul:label value=\"own\"/>"},
        {"the preferences", "datasource=\"file:/ Preferences\" querytype=\"xml\"",
         "/preferences/widgets/*", "<xul:label uri=\"x\" value=\"?@margins\"/>",
         "<xul:label value=\"1\"/><xul:label value=\"2\"/>"},
        {"folders have no documents", "datasource=\"dir:.\" querytype=\"xml\"", "/*",
         "<xul:label uri=\"x\" value=\"?.\"/>", ""},
    };
    const std::string settings =
        Write(data, "settings.kpf",
              "<preferences><widgets><spin margins=\"1\"/><dial margins=\"2\"/>"
              "</widgets></preferences>");
    // The preferences are a single shared instance. It is made here, loaded from the file above
    // and handed to the system, which is where the "Preferences" source finds its document.
    ASSERT_TRUE(CPreferences::CreateInstance());
    ASSERT_TRUE(CPreferences::GetInstance()->Load(settings.c_str()));
    system->Preferences(CPreferences::GetInstance());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWBox* box =
            Box(c.attributes, "<xul:label id=\"own\" value=\"mine\"/><xul:template expr=\"" +
                                  c.expr + "\">" + c.pattern + "</xul:template>");
        EXPECT_EQ(Build(box), "");
        EXPECT_EQ(Content(box), "<xul:label id=\"own\" value=\"mine\"/>" + c.expected);
    }
    // The order matters: the system gives up its pointer and the last document goes before the
    // instance is deleted, so neither is left holding nodes of it.
    system->Preferences(nullptr);
    document = nullptr;
    CPreferences::DeleteInstance();
}

TEST_F(Templates, DirectoryQueries) {
    // This folder is separate from the one that relative names start from, so the source gives its
    // full path.
    tltest::ScratchDir folder;
    for (const char* name : {"a.txt", "b.txt", "c.log"}) Write(folder, name, "x");
    // For a folder the template's "expr" is a file name pattern, so "c.log" is left out.
    CWBox* box = Box("datasource=\"dir:" + folder.Path() + "\" querytype=\"record\"",
                     "<xul:template expr=\"*.txt\"><xul:label uri=\"x\" value=\"?1\"/>"
                     "</xul:template>");
    EXPECT_EQ(Build(box), "");
    std::vector<std::string> paths;
    box->eachChild([&](CWidget* child) {
        if (!child->Isa(iWTemplate)) paths.push_back(child->GetAttributePtr("value"));
        return true;
    });
    // Folders list their files in no fixed order, so the paths are sorted before they are
    // compared.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{folder / "a.txt", folder / "b.txt"}));
}

// A book of a root (Home), two chapters c1 and c2 and an appendix a1; c2 is readable only with
// the key "secret".
class TopicTemplates : public Templates {
protected:
    void SetUp() override {
        Templates::SetUp();
        book = booktest::MakeBook(data / "book.tov", 500);
        // The manifest template has to be in place before the first topic is made.
        book->SetManifestTemplate(topictest::Template());
        // This topic stands for none in the book. It carries the book for the calls that make and
        // read topics by name.
        TPtr<CTopic> maker = new CTopic;
        maker->SetBook(TPtr<CBook>(book));
        ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Home", "root", "", ""));
        TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "root");
        ASSERT_TRUE(root);
        // The two chapters share a title and differ by name, so the tests tell them apart by name.
        for (const auto& [name, title] :
             {std::pair{"c1", "Chapter"}, {"c2", "Chapter"}, {"a1", "Appendix"}}) {
            ASSERT_TRUE(root->MakeTopic(TPtr<CBook>(), title, name, "", "")) << name;
        }
        TPtr<CTopic> hidden = maker->ReadNamedTopic(TPtr<CBook>(), "", "c2");
        hidden->GetManifest()->PutManifestField("ReadKeys", "|secret");
        // The key has to be written to the book, because a build reads the topics from there and
        // not from this object.
        ASSERT_TRUE(hidden->WriteManifest(TPtr<CBook>()));
        current = root;
        // Queries without a data source start from this topic, so the path "*" means the children
        // of the root.
        system->Topic(current);
    }
    void TearDown() override {
        // The system lets go of its topics before the book they belong to is closed, and the base
        // class clears up last.
        system->Topic(nullptr);
        system->SelectedTopic(nullptr);
        current = nullptr;
        book->Close();
        Templates::TearDown();
    }
    TPtr<CLocalBook> book;
    TPtr<CTopic> current;
};

TEST_F(TopicTemplates, TopicQueriesLeaveOutWhatTheUserMayNotRead) {
    const std::string pattern =
        "<xul:label uri=\"x\" value=\"?Name\" title=\"?Title\" tooltip=\"?Nope\" label=\"?\"/>";
    CWBox* box =
        Box("querytype=\"topic\"", "<xul:template tpath=\"*\">" + pattern + "</xul:template>");
    EXPECT_EQ(Build(box), "");
    // The user has no keys yet, so "c2" is missing without any failure being reported. A field
    // that the manifest does not have gives its own name, "Nope", and a bare "?" gives an empty
    // value.
    EXPECT_EQ(Content(box),
              "<xul:label value=\"c1\" title=\"Chapter\" tooltip=\"Nope\" label=\"\"/>"
              "<xul:label value=\"a1\" title=\"Appendix\" tooltip=\"Nope\" "
              "label=\"\"/>");
    system->UserKeys("|secret");
    // The same box is built again with the key set, so the right to read is checked at each build.
    EXPECT_EQ(Build(box), "");
    EXPECT_NE(Content(box).find("value=\"c2\""), std::string::npos);
    // The keys are taken back so that the queries below run without them.
    system->UserKeys("");
    // Without "tpath" the one datum is the selected topic; none selected, none.
    CWBox* selected =
        Box("datasource=\"\" querytype=\"topic\"", "<xul:template>" + pattern + "</xul:template>");
    EXPECT_EQ(Build(selected), "");
    // With no topic selected there is no datum, and that counts as success.
    EXPECT_EQ(Content(selected), "");
    system->SelectedTopic(current.Ptr());
    EXPECT_EQ(Build(selected), "");
    EXPECT_EQ(Content(selected),
              "<xul:label value=\"root\" title=\"Home\" tooltip=\"Nope\" label=\"\"/>");
    // A book named by the data source yields nothing without "tpath".
    CWBox* named = Box("datasource=\"book:book.tov\" querytype=\"topic\"",
                       "<xul:template>" + pattern + "</xul:template>");
    EXPECT_EQ(Build(named), "");
    // A topic is still selected at this point, but it is not used once the source names a book.
    EXPECT_EQ(Content(named), "");
}

TEST_F(TopicTemplates, ABookNamedByTheDataSourceIsOpenedForItsTopics) {
    {
        // The block makes the second book, closes it and drops its pointers, so the build below
        // has to open the file by itself.
        TPtr<CLocalBook> other = booktest::MakeBook(data / "other.tov", 500);
        other->SetManifestTemplate(topictest::Template());
        TPtr<CTopic> maker = new CTopic;
        maker->SetBook(TPtr<CBook>(other));
        ASSERT_TRUE(maker->MakeNamedTopic(TPtr<CBook>(), "Other", "root", "", ""));
        TPtr<CTopic> root = maker->ReadNamedTopic(TPtr<CBook>(), "", "root");
        ASSERT_TRUE(root && root->MakeTopic(TPtr<CBook>(), "Elsewhere", "e1", "", ""));
        other->Close();
    }
    CWBox* box = Box("datasource=\"BOOK: other.tov\" querytype=\"topic\"",
                     "<xul:template tpath=\"*\"><xul:label uri=\"x\" value=\"?Title\"/>"
                     "</xul:template>");
    EXPECT_EQ(Build(box), "");
    // The path starts at the named book's root and not at the current topic, whose children would
    // have given "Chapter" and "Appendix". The prefix is taken in capitals, and the blank after it
    // is skipped.
    EXPECT_EQ(Content(box), labelMarkup({"Elsewhere"}));
    // A named book that does not open is a failure.
    WriteLines("broken.tov", "not a book");
    CWBox* broken = Box("datasource=\"book:broken.tov\" querytype=\"topic\"",
                        "<xul:template tpath=\"*\"><xul:label uri=\"x\" value=\"?Title\"/>"
                        "</xul:template>");
    // The file is there but its content is no book. That is reported, unlike the sources that
    // merely yield nothing.
    EXPECT_NE(Build(broken), "");
}

TEST_F(TopicTemplates, BookBodiesAsLines) {
    TPtr<CTopic> chapter = new CTopic;
    chapter->SetBook(TPtr<CBook>(book));
    // The blank topic is used only to reach the book. From here on the pointer holds the chapter
    // read from it.
    chapter = chapter->ReadNamedTopic(TPtr<CBook>(), "", "c1");
    ASSERT_TRUE(chapter);
    chapter->SetBody(topictest::Lines({"|first|line", "|second|line"}));
    // The body is stored in the book, since the query reads it from there and does not know this
    // object.
    ASSERT_TRUE(chapter->WriteBody(TPtr<CBook>(), chapter->GetBodyName().c_str(),
                                   TPtr<CAtom>(chapter->GetBody(false).Ptr())));
    CWBox* box = Box("querytype=\"record\"",
                     "<xul:template tpath=\"*[@Name='c1']\"><xul:label uri=\"x\" value=\"?1\"/>"
                     "</xul:template>");
    const std::string failure = Build(box);
    EXPECT_EQ(failure, "");
    // With a record query the path picks the topics, and the lines of their bodies become the
    // data: field 1 of "|first|line" is "first".
    EXPECT_EQ(Content(box), labelMarkup({"first", "second"}));
}

TEST_F(Templates, ANewExprRebuildsTheBoxAndLaysTheFormOut) {
    WriteLines("data.txt", "one\ntwo\nthree\nfour\n");
    // The box is built while the form opens, so this test makes no call to the builder. The inline
    // script gives the form a module, without which the labels' click attributes would not run.
    TPtr<CFormWindow> form = Open("rebuilt",
                                  "<xul:script>proc hit?\nreturn true\nendproc</xul:script>"
                                  "<xul:vbox id=\"column\" flex=\"1\"><xul:vbox id=\"box\" "
                                  "datasource=\"file:data.txt\" querytype=\"regx\">"
                                  "<xul:template id=\"pattern\" expr=\"1\"><xul:label uri=\"x\" "
                                  "value=\"?.+\" onclick=\"hit()\"/></xul:template></xul:vbox>"
                                  "<xul:box id=\"after\" width=\"10\" height=\"10\"/></xul:vbox>");
    auto* box = static_cast<CWBox*>(W(form, "box"));
    CWidget* column = W(form, "column");
    // This is the same as labelMarkup, with the click attribute that each copy takes over from the
    // pattern.
    const auto clickable = [](const std::vector<std::string>& values) {
        std::string out;
        for (const std::string& value : values) {
            out += "<xul:label value=\"" + value + "\" onclick=\"hit()\"/>";
        }
        return out;
    };
    EXPECT_EQ(Content(box), clickable({" one"}));
    // The reference keeps the first label alive after the rebuild has taken it out of the box, so
    // that its state can still be checked.
    TPtr<CWidget> old = static_cast<CWidget*>(box->LastChildPtr());
    ASSERT_TRUE(old->Opened());
    const int32_t oneLine = box->High();
    // An empty "expr" lifts the limit to one line. The rebuild happens inside this call, as the
    // next check reads the new labels without pumping messages.
    W(form, "pattern")->SetAttribute("expr", "");
    EXPECT_EQ(Content(box), clickable({" one", " two", " three", " four"}));
    // What went is closed, what came is open and takes its clicks.
    EXPECT_FALSE(old->Opened());
    // The template stays the box's first child, so its next sibling is the first label made by the
    // rebuild.
    auto* fresh = static_cast<CWidget*>(box->FirstChildPtr()->NextSiblingPtr());
    EXPECT_TRUE(fresh->Opened());
    // The form is laid out again from its root: the box keeps the column's width and grows, and
    // what follows it moves down.
    EXPECT_EQ(box->Wide(), column->Wide());
    // The box held one label before and holds four now, each one line high.
    EXPECT_EQ(box->High(), 4 * oneLine);
    EXPECT_EQ(W(form, "after")->Top(), box->Top() + box->High());
    Shown(form, "template_rebuilt");
    ClickAt(form, fresh->Left() + 2, fresh->Top() + 2);
    // The recorded code is the module's name, a colon and the attribute's text. A count of 1 shows
    // that the rebuilt label is hooked up once and not twice.
    EXPECT_EQ(std::count(zintra->codes.begin(), zintra->codes.end(),
                         form->GetModName() + std::string(":hit()")),
              1);
    // Another attribute, or "expr" in capitals, rebuilds nothing.
    W(form, "pattern")->SetAttribute("EXPR", "2");
    W(form, "pattern")->SetAttribute("tpath", "x");
    // Had "EXPR" counted as "expr", only the second line would be left.
    EXPECT_EQ(Content(box), clickable({" one", " two", " three", " four"}));
}

TEST_F(Templates, FailuresReportAndLeaveTheBoxAsItWas) {
    WriteLines("good.txt", "|1\n|2\n");
    WriteLines("plain.txt", "no markup here\n");
    WriteLines("doc.xml", "<a/>\n");
    tltest::ScratchDir folder;
    Write(folder, "a.txt", "x");
    // Each case changes the source, the query type and the pattern of a box that has already been
    // filled. The code tells the causes apart: a source of unknown kind, a document that cannot be
    // read as markup, and a pattern or expression that does not parse.
    const struct {
        const char* name;
        std::string source;
        std::string query;
        std::string pattern;
        uint32_t code;
    } cases[] = {
        {"an unknown data source", "nosuch:x", "record", "?1", errBuildDataSource},
        {"a file that is no markup", "file:plain.txt", "xml", "?.", errBuildMarkup},
        {"a pattern that does not compile", "file:good.txt", "regx", "?(a", errBuildPattern},
        {"an expression that does not parse", "file:doc.xml", "xml", "?.", errBuildPattern},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The broken expression "/[" does no harm to the first build, because a record query over
        // a file takes it as no line number and gives both lines. Once the type is "xml" the same
        // text has to parse and fails, so one template serves the four cases.
        CWBox* box = Box("datasource=\"file:good.txt\" querytype=\"record\"",
                         "<xul:template expr=\"/[\"><xul:label uri=\"x\" value=\"?1\"/>"
                         "</xul:template>");
        ASSERT_EQ(Build(box), "");
        const std::string before = Content(box);
        ASSERT_EQ(before, labelMarkup({"1", "2"}));
        box->SetAttribute("datasource", c.source.c_str());
        box->SetAttribute("querytype", c.query.c_str());
        // The template is the box's first child, and the pattern label is the template's own first
        // child. Changing it there leaves the copies already made untouched.
        auto* label = static_cast<CElement*>(box->FirstChildPtr()->FirstChildPtr());
        label->SetAttribute("value", c.pattern.c_str());
        // The builder is used directly because the Build helper returns only the text, and the
        // code is wanted here as well.
        CWBuilder builder;
        EXPECT_FALSE(builder.Build(window, box));
        EXPECT_EQ(builder.Error(), c.code);
        EXPECT_FALSE(builder.Failure().empty());
        // The old rows are still there after the failure, so a failed build must not clear the box
        // before its new content is ready.
        EXPECT_EQ(Content(box), before);
        // The box's own run reports it the same way and goes on.
        box->InitTemplates();
        EXPECT_EQ(Content(box), before);
    }
}

// A data source that is not there is no data: the rows that showed it go, and the build has
// nothing to report.
TEST_F(Templates, ADataSourceThatIsGoneEmptiesTheBox) {
    WriteLines("good.txt", "|1\n|2\n");
    tltest::ScratchDir folder;
    Write(folder, "a.txt", "x");
    // The last case names a path that exists but is a file. As a folder it is just as absent, so
    // it counts as no data too.
    const struct {
        const char* name;
        std::string source;
    } cases[] = {
        {"a file that is not there", "file:missing.txt"},
        {"a folder that is not there", "dir:" + folder / "nosuch"},
        {"a file where the folder was", "dir:" + folder / "a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWBox* box = Box("datasource=\"file:good.txt\" querytype=\"record\"",
                         "<xul:template><xul:label uri=\"x\" value=\"?1\"/></xul:template>");
        ASSERT_EQ(Build(box), "");
        // The rows have to be there first, or an empty box at the end would prove nothing.
        ASSERT_EQ(Content(box), labelMarkup({"1", "2"}));
        box->SetAttribute("datasource", c.source.c_str());
        // An empty text means success here, in contrast to the failures above, which keep the old
        // rows and report.
        EXPECT_EQ(Build(box), "");
        EXPECT_EQ(Content(box), "");
        // The template stays for the source's return.
        box->SetAttribute("datasource", "file:good.txt");
        // Only the attribute has changed back. The template was not removed with the rows, so the
        // same box fills again.
        EXPECT_EQ(Build(box), "");
        EXPECT_EQ(Content(box), labelMarkup({"1", "2"}));
    }
}

TEST_F(Templates, AnUnreadableFolderReportsAndLeavesTheBox) {
    tltest::ScratchDir folder;
    Write(folder, "a.txt", "x");
    CWBox* box = Box("datasource=\"dir:" + folder.Path() + "\" querytype=\"record\"",
                     "<xul:template><xul:label uri=\"x\" value=\"?1\"/></xul:template>");
    ASSERT_EQ(Build(box), "");
    const std::string before = Content(box);
    ASSERT_NE(before, "");
    tltest::SyscallFault<&os::Syscalls::opendir> denied;
    // The fault is set after the first build, so that one can read the folder. From the next call
    // on, opening a folder is refused with EACCES.
    denied.FailFrom(1, EACCES);
    // A folder that may not be read is not the same as one that is gone: its content is unknown,
    // so the build reports the failure and the rows stay.
    EXPECT_NE(Build(box), "");
    EXPECT_EQ(Content(box), before);
}

}  // namespace templates_test
