/*
 * Feeds HTML text to HTMLCleaner and checks that the result is exactly the expected XML, that it
 * parses and that the document loader accepts it. Inputs come from a table of small cases, from
 * sample pages on disk and from generated extremes of depth and length. The helper clean rewrites
 * a text inside a block; parseXml and xmllint then judge the result independently of the cleaner.
 * Further tests cover the limits of a block, cleaning a list of strings, several threads at once
 * and the debug copy, which depends on a process-wide switch and the current directory.
 */
#include "base/dom/htmlclean.h"

#include <expat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/core/args.h"
#include "base/core/block.h"
#include "base/core/strlist.h"
#include "base/dom/document.h"

namespace {

namespace fs = std::filesystem;

// The cleaner works in place, so the result is read back from the same block. The text is handed
// over as a C string without a length and so ends at the first NUL; cases with a NUL inside have
// to build their block themselves.
std::string clean(const std::string& html) {
    TPtr<CBlock> block = new CBlock(html.c_str(), 0);
    TPtr<HTMLCleaner> cleaner = new HTMLCleaner;
    EXPECT_TRUE(cleaner->Clean(block));
    return block->ToString();
}

// Reads in binary so that bytes and line ends compare exactly. A file that cannot be opened gives
// an empty string, which then fails the comparison instead of stopping the test.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/htmlcleanXXXXXX";
        EXPECT_TRUE(mkdtemp(name));
        path_ = name;
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// What expat, set up as the document loader sets it up, makes of a text parsed to its end.
struct XmlReport {
    bool wellFormed = false;
    // Stays empty for well-formed text; otherwise expat's message with the line it stopped at.
    std::string error;
    // Deepest nesting seen, with the root element counted as 1.
    int32_t maxDepth = 0;
    std::string text;  // the character data, in order
};

// Expat hands its callbacks a single untyped pointer; this bundles the running depth with the
// report they fill.
struct ParseState {
    int32_t depth = 0;
    XmlReport* report;
};

// Parses the whole text in one call and gathers depth and character data through the handlers.
// Whatever was gathered before an error stays in the report.
XmlReport parseXml(const std::string& xml) {
    XmlReport report;
    ParseState state{0, &report};
    // With namespace handling on, a prefix that was never declared is an error, so an attribute
    // such as o:p has to come out of the cleaner as o_p. The separator byte 0xFE does not occur in
    // UTF-8 and so cannot clash with a name.
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\xFE');
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char*, const XML_Char**) {
            auto* s = static_cast<ParseState*>(data);
            // Counts before comparing, so that the root is level 1 and an empty element such as br
            // adds a level as well.
            s->report->maxDepth = std::max(s->report->maxDepth, ++s->depth);
        },
        [](void* data, const XML_Char*) { --static_cast<ParseState*>(data)->depth; });
    // Expat may deliver one run of text in several pieces and without a terminating NUL, hence
    // appending by length.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int n) {
        static_cast<ParseState*>(data)->report->text.append(s, size_t(n));
    });
    // XML_TRUE marks this as the last piece; without it, elements still open at the end would not
    // be an error.
    report.wellFormed = XML_Parse(parser, xml.data(), int(xml.size()), XML_TRUE) == XML_STATUS_OK;
    if (!report.wellFormed) {
        // The code and the line number belong to the parser and must be read before it is freed.
        report.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                       std::to_string(XML_GetCurrentLineNumber(parser));
    }
    XML_ParserFree(parser);
    return report;
}

// xmllint's verdict: empty when it accepts the text, else its exit status and messages.
std::string xmllint(const std::string& xml) {
    // Both files live in this directory, which vanishes on return; the messages are therefore read
    // into the returned string first.
    TempDir dir;
    const fs::path file = dir.Path() / "cleaned.xml";
    const fs::path errors = dir.Path() / "errors.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command runs.
    std::ofstream(file, std::ios::binary) << xml;
    const std::string command =
        "xmllint --noout '" + file.string() + "' 2>'" + errors.string() + "'";
    const int status = std::system(command.c_str());
    // If the shell cannot find xmllint it exits with a non-zero status too, so a missing tool
    // fails the test and does not count as acceptance.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::string();
    // Shows the raw wait status: on Linux an exit code of 1 appears as 256.
    return "status " + std::to_string(status) + ": " + readFile(errors);
}

// The field what names the case in a failure message; xml is the exact expected output for html,
// byte for byte.
struct Case {
    const char* what;
    std::string html;
    std::string xml;
};

// Holds the rules as pairs of input and output. One rule spans many rows: the result must have a
// single root. A page with text or several elements at the top gets an html element around it, so
// one<b>two</b> becomes <html>one<b>two</b></html>, while a lone <p>x</p> stays as it is. Some
// literals are split in two because a hex escape swallows hex digits that follow it: \x9F directly
// before an e would be read as one longer escape.
const std::vector<Case>& rewrites() {
    static const std::vector<Case> cases = {
        // Tags and the classes that close them.
        {"upper case, unquoted value", "<P CLASS=x>text</P>", "<p class=\"x\">text</p>"},
        {"empty tags", "<p>a<BR>b<br/>c<br />d<Img Src=x.gif></p>",
         "<p>a<br/>b<br/>c<br/>d<img src=\"x.gif\"/></p>"},
        {"paragraph after paragraph", "<body><p>one<p>two</body>",
         "<body><p>one</p><p>two</p></body>"},
        {"block tag closes inline tags", "<body><b>bold<i>it<form>f</form></i></b></body>",
         "<body><b>bold<i>it</i></b><form>f</form></body>"},
        {"div stops the closing", "<body><b><div>x<form>y</form></div></b></body>",
         "<body><b><div>x<form>y</form></div></b></body>"},
        {"self-closed element is not opened", "<p>a<span/>b</p>", "<p>a<span/>b</p>"},
        {"open tags closed at the end", "<html><body><p>open",
         "<html><body><p>open</p></body></html>"},
        // Attributes.
        {"attribute without value", "<input DISABLED type=checkbox checked>",
         "<input disabled=\"disabled\" type=\"checkbox\" checked=\"checked\"/>"},
        {"ampersand in an unquoted value", "<a href=/x?a=1&b=2 id=k>t</a>",
         "<a href=\"/x?a=1&amp;b=2\" id=\"k\">t</a>"},
        {"quote inside a quoted value", "<a title=\"say \"hi\"!\">t</a>",
         "<a title=\"say &quot;hi&quot;!\">t</a>"},
        {"quote before a blank ends the value", "<a title=\"say \"hi\" now\">t</a>",
         "<a title=\"say &quot;hi\" now=\"now\">t</a>"},
        {"markup inside a value", "<a title='a<b>c&amp;d'>t</a>",
         "<a title='a&lt;b&gt;c&amp;d'>t</a>"},
        {"entity inside a value", "<a title=\"x&nbsp;y\">t</a>", "<a title=\"x&#160;y\">t</a>"},
        {"repeats, xmlns and prefixes", "<a x=1 X=2 xmlns=\"urn:x\" o:p=3>t</a>",
         "<a x=\"1\" o_p=\"3\">t</a>"},
        {"slash ends an unquoted value", "<img src=a.png/>", "<img src=\"a.png\"/>"},
        {"slash inside an unquoted value", "<a href=/a/b>t</a>", "<a href=\"/a/b\">t</a>"},
        {"empty value", "<a href=>t</a>", "<a href=\"\">t</a>"},
        {"blanks around equals", "<a  href = 'x'   id= y >t</a>", "<a href='x' id=\"y\">t</a>"},
        {"the page's quote is kept", "<A HREF='x.html' TITLE=\"it's\" ALT='say \"hi\"'>t</A>",
         "<a href='x.html' title=\"it&apos;s\" alt='say &quot;hi&quot;'>t</a>"},
        {"apostrophe inside an apostrophe-quoted value", "<a title='it's ok'>t</a>",
         "<a title='it&apos;s ok'>t</a>"},
        {"junk between attributes", "<a \"q\" @=1 href=x>t</a>", "<a q=\"q\" href=\"x\">t</a>"},
        // Entities and characters.
        {"Latin-1 entities, case kept where it matters",
         "<p>&nbsp;&NBSP;&Agrave;&agrave;&AGRAVE;&yuml;</p>",
         "<p>&#160;&#160;&#192;&#224;&#192;&#255;</p>"},
        {"unknown entity is a blank", "<p>&euro;&bogus;</p>", "<p>&#32;&#32;</p>"},
        {"XML entities kept", "<p>&amp;&lt;&gt;&quot;&apos;&AMP;</p>",
         "<p>&amp;&lt;&gt;&quot;&apos;&amp;</p>"},
        {"numeric references", "<p>&#65;&#x42;&#X43;&#169;</p>", "<p>&#65;&#x42;&#x43;&#169;</p>"},
        {"bare ampersands escaped", "<p>a & b &c d &#; &#0; &#xD800; &#999999999; &;</p>",
         "<p>a &amp; b &amp;c d &amp;#; &amp;#0; &amp;#xD800; &amp;#999999999; &amp;;</p>"},
        {"text escapes", "<p>a > b \"q\" 'a' 1<2 x <</p>",
         "<p>a &gt; b &quot;q&quot; &apos;a&apos; 1&lt;2 x &lt;</p>"},
        {"UTF-8 passes unchanged",
         "<p>Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x97\xA5 \xF0\x9F\x98\x80</p>",
         "<p>Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x97\xA5 \xF0\x9F\x98\x80</p>"},
        {"other bytes become Latin-1 references",
         "<p>caf\xE9 \xFF\xC3( \xED\xA0\x80 \xEF\xBF\xBE</p>",
         "<p>caf&#233; &#255;&#195;( &#237;&#160;&#128; &#239;&#191;&#190;</p>"},
        {"control characters become blanks",
         "<p>a\x01"
         "b\tc\x1F</p>",
         "<p>a b\tc </p>"},
        {"byte-order mark dropped", "\xEF\xBB\xBF<p>x</p>", "<p>x</p>"},
        // Script and style bodies.
        {"script body escaped",
         "<SCRIPT LANGUAGE=JavaScript>if (a < b && s == \"</script>\") x = 'y';</SCRIPT>",
         "<script language=\"JavaScript\">if (a &lt; b &amp;&amp; s == "
         "&quot;&lt;/script&gt;&quot;) x = &apos;y&apos;;</script>"},
        {"a quote in a script ends at the line end",
         "<body><script>// it's\nx = 1 < 2;</script><p>after</p></body>",
         "<body><script>// it&apos;s\nx = 1 &lt; 2;</script><p>after</p></body>"},
        {"end tag of script in any case, blanks before '>'",
         "<body><script>a&amp;b</ScRiPt  ></body>", "<body><script>a&amp;amp;b</script></body>"},
        {"style has no strings", "<head><style>a[x='</style>']{}</style></head>",
         "<head><style>a[x=&apos;</style>&apos;]{}</head>"},
        {"script without its end tag", "<body><script>x < 1",
         "<body><script>x &lt; 1</script></body>"},
        {"self-closed script has no body", "<head><script src=a.js/><title>t</title></head>",
         "<head><script src=\"a.js\"/><title>t</title></head>"},
        // Declarations, comments, instructions.
        {"leading document type dropped",
         "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<html><body>x</body></html>",
         "\n<html><body>x</body></html>"},
        {"later document type dropped", "<html><!doctype html><p>x</p></html>",
         "<html><p>x</p></html>"},
        {"XML declaration dropped, instruction kept",
         "<?xml version=\"1.0\"?><html><?php echo 1; ?><?  ?></html>",
         "<html><?php echo 1; ?></html>"},
        {"comment made XML", "<p><!-- a -- b ---></p>", "<p><!-- a - - b - --></p>"},
        {"CDATA section is text", "<p><![CDATA[a<b]]></p>", "<p>a&lt;b</p>"},
        // Stray end tags and text around the page.
        {"unmatched end tags dropped", "</b></div><p>x</i></p></p></td>", "<p>x</p>"},
        {"end tags without names dropped", "<p>a</>b</ x>c</p>", "<p>abc</p>"},
        {"text around one element", "one<b>two</b>", "<html>one<b>two</b></html>"},
        {"several top elements", "<p>a</p><p>b</p>", "<html><p>a</p><p>b</p></html>"},
        {"paragraphs at the top", "<p>a<p>b", "<html><p>a</p><p>b</p></html>"},
        {"blanks and comments around the root stay outside", "\n<!-- c -->\n<p>x</p>\n",
         "\n<!-- c -->\n<p>x</p>\n"},
        // Text that ends too soon.
        {"ends inside a value", "<p>x<a href=\"y", "<p>x<a href=\"y\"></a></p>"},
        {"ends inside a comment", "<p>x<!-- c", "<p>x<!-- c--></p>"},
        {"ends inside an instruction", "<p>x<?pi d", "<p>x<?pi d?></p>"},
        {"an instruction never closed ends at its first '>'", "<p>x<?x y>z</p><p>w<?q>v</p>",
         "<html><p>x<?x y?>z</p><p>w<?q?>v</p></html>"},
        // Pages without any element.
        {"empty page", "", "<html></html>"},
        {"blanks only", " \n\t ", "<html> \n\t </html>"},
        {"control bytes only", "\x01\x02\x1F", "<html>   </html>"},
        {"document type only", "<!DOCTYPE html>", "<html></html>"},
        {"comment only", "<!-- c -->", "<html><!-- c --></html>"},
        {"instruction only", "<?pi x?>", "<html><?pi x?></html>"},
        {"XML declaration only", "<?xml version=\"1.0\"?>", "<html></html>"},
        {"end tags only", "</p></b>", "<html></html>"},
        {"ends inside a reference", "<p>x&nbsp", "<p>x&amp;nbsp</p>"},
    };
    return cases;
}

TEST(HtmlClean, RewritesIntoWellFormedXml) {
    for (const Case& c : rewrites()) {
        // Adds the case name to failures in this round of the loop, whose line numbers are the
        // same for every row.
        SCOPED_TRACE(c.what);
        const std::string xml = clean(c.html);
        EXPECT_EQ(xml, c.xml);
        // Also guards the table itself: a row whose expected text is not well-formed fails here
        // even if the cleaner produces exactly that text.
        const XmlReport report = parseXml(xml);
        EXPECT_TRUE(report.wellFormed) << report.error << "\n" << xml;
    }
}

TEST(HtmlClean, SamplesLoadAndPassXmllint) {
    const fs::path dir = fs::path(TL_TEST_DATA) / "html";
    int32_t samples = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".html") continue;
        ++samples;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string xml = clean(readFile(entry.path()));
        fs::path expected = entry.path();
        // replace_extension changes expected itself, so page.html is compared with page.xml beside
        // it. A sample without its .xml file is compared with an empty string and fails.
        EXPECT_EQ(xml, readFile(expected.replace_extension(".xml")));
        const XmlReport report = parseXml(xml);
        EXPECT_TRUE(report.wellFormed) << report.error;
        // The loader limits the depth, so parsing alone is not enough; the nesting has to stay
        // within the cleaner's bound.
        EXPECT_LE(report.maxDepth, HTMLCleaner::maxDepth);
        EXPECT_EQ(xmllint(xml), "");
    }
    // Without this an empty directory would pass, because the loop would check nothing.
    EXPECT_GE(samples, 7);
}

TEST(HtmlClean, SamplesLoadIntoDocuments) {
    for (const auto& entry : fs::directory_iterator(fs::path(TL_TEST_DATA) / "html")) {
        if (entry.path().extension() != ".html") continue;
        SCOPED_TRACE(entry.path().filename().string());
        TPtr<CBlock> block = new CBlock(readFile(entry.path()).c_str(), 0);
        TPtr<CDocument> doc = new CDocument;
        EXPECT_TRUE(doc->LoadHTML(block)) << doc->Error();
        // Has to stop the test, as the next line dereferences the element.
        ASSERT_TRUE(doc->DocumentElement());
        EXPECT_EQ(doc->DocumentElement()->NodeName(), "html");
    }
}

// Pages with no element, or with an instruction never closed, load and keep their text.
TEST(HtmlClean, EveryPageLoadsWithItsText) {
    // In the last row the instruction is never closed, so it ends at its first '>', the one in
    // <p>. Then kept is plain text, </p> has no open element and is dropped, and kept text
    // remains. In the control bytes row 0x01 and 0x1B become blanks while 0x7F passes through.
    const struct {
        const char* what;
        std::string html;
        std::string text;
    } cases[] = {
        {"empty", "", ""},
        {"blanks", "  \n ", ""},  // the loader drops text of blanks only
        {"control bytes", std::string("\x01\x7F\x1B", 3), std::string(" \x7F ", 3)},
        {"document type", "<!DOCTYPE html>", ""},
        {"comment", "<!-- only -->", ""},
        {"instruction", "<?php echo 1; ?>", ""},
        {"unclosed instruction before the page", "<?x <p>kept</p> text", "kept text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The size counts the terminating NUL, so even the empty page is a block of one byte and
        // not a block without content.
        TPtr<CBlock> block = new CBlock(c.html.c_str(), uint32_t(c.html.size()) + 1);
        TPtr<CDocument> doc = new CDocument;
        ASSERT_TRUE(doc->LoadHTML(block)) << doc->Error();
        ASSERT_TRUE(doc->DocumentElement());
        EXPECT_EQ(doc->DocumentElement()->NodeName(), "html");
        std::string text;
        // Looks at the root's children and, for an element, at its first child only. That is
        // enough for the flat pages above; a deeper page would lose text here, and a first child
        // without a value must not occur.
        for (CNode* n = doc->DocumentElement()->FirstChildPtr(); n; n = n->NextSiblingPtr()) {
            if (n->NodeType() == TEXT_NODE) text += n->NodeValuePtr() ? n->NodeValuePtr() : "";
            if (n->NodeType() == ELEMENT_NODE && n->FirstChildPtr()) {
                text += n->FirstChildPtr()->NodeValuePtr();
            }
        }
        EXPECT_EQ(text, c.text);
    }
}

TEST(HtmlClean, DeepNestingStaysWithinTheLoadersDepth) {
    std::string nested;
    for (int32_t i = 0; i < 500; ++i) nested += "<DIV>";
    nested += "deep";
    for (int32_t i = 0; i < 500; ++i) nested += "</div>";
    std::string expected;
    // One level fewer than the maximum is kept, because the cleaner holds a level back for an html
    // element it may have to add. Here a single div is the root, so none is added and the level
    // stays unused.
    for (int32_t i = 0; i < HTMLCleaner::maxDepth - 1; ++i) expected += "<div>";
    expected += "deep";
    // The end tags that belong to dropped start tags must go as well, otherwise they would close
    // elements that are still needed.
    for (int32_t i = 0; i < HTMLCleaner::maxDepth - 1; ++i) expected += "</div>";
    EXPECT_EQ(clean(nested), expected);

    // Never closed, inside a page that gets its own html element: the full depth is used.
    std::string inline_ = "text";
    // Nothing here closes a <b>, and the text in front forces an html element around the page, so
    // the level held back is used this time.
    for (int32_t i = 0; i < 5000; ++i) inline_ += "<b>" + std::to_string(i) + "<br>";
    const std::string xml = clean(inline_);
    const XmlReport report = parseXml(xml);
    ASSERT_TRUE(report.wellFormed) << report.error;
    EXPECT_EQ(report.maxDepth, HTMLCleaner::maxDepth);
    // The number 4998 stands far below the depth limit in the input: tags beyond the limit are
    // dropped, but their text is kept.
    EXPECT_NE(report.text.find("4998"), std::string::npos);
    EXPECT_EQ(xmllint(xml), "");
}

TEST(HtmlClean, LongNamesAreKeptWhole) {
    const std::string tag(20000, 'T');
    const std::string attribute(5000, 'A');
    // Forty letters fit no known entity. The reference is kept as text behind an escaped
    // ampersand, whereas the short unknown names in the table turn into a blank.
    const std::string entity(40, 'e');
    const std::string xml =
        clean("<" + tag + " " + attribute + "=v>&" + entity + ";</" + tag + ">");
    const std::string lowerTag(20000, 't');
    // Names are lowered in full and nothing is cut off, even at 20000 letters; the end tag has to
    // match the start tag in the same way.
    EXPECT_EQ(xml, "<" + lowerTag + " " + std::string(5000, 'a') + "=\"v\">&amp;" + entity + ";</" +
                       lowerTag + ">");
    EXPECT_TRUE(parseXml(xml).wellFormed);
}

TEST(HtmlClean, BlockLimitsAreKept) {
    // One cleaner serves three blocks in a row, so nothing of one run may show in the next.
    TPtr<HTMLCleaner> cleaner = new HTMLCleaner;
    TPtr<CBlock> empty = new CBlock;
    // A block without any content is refused and left empty. An empty page that does have its NUL
    // is another matter: it cleans to a bare html element.
    EXPECT_FALSE(cleaner->Clean(empty));
    EXPECT_TRUE(empty->Empty());

    // No NUL in the block: the text ends with the block.
    const char bytes[] = {'<', 'p', '>', 'a', '&', 'n', 'b', 's', 'p', '\xC3'};
    // The ten bytes end in an unfinished reference and a lone UTF-8 lead byte. The reference has
    // no semicolon and becomes &amp;nbsp; byte 0xC3 has no successor and becomes its decimal
    // value, &#195;. Reading past the block would change either result.
    TPtr<CBlock> unterminated = new CBlock(bytes, sizeof bytes);
    EXPECT_TRUE(cleaner->Clean(unterminated));
    EXPECT_EQ(unterminated->ToString(), "<p>a&amp;nbsp&#195;</p>");

    // The text ends at the first NUL.
    TPtr<CBlock> early = new CBlock("<p>a</p>\0<b>", 13);
    // The literal has 13 bytes: 8 for the paragraph, the NUL, 3 for <b> and the closing NUL. What
    // follows the first NUL must not show in the result.
    EXPECT_TRUE(cleaner->Clean(early));
    EXPECT_EQ(early->ToString(), "<p>a</p>");
    // The size counts the 8 characters of text and not the NUL behind them.
    EXPECT_EQ(early->GetContentSize(), 8u);
}

TEST(HtmlClean, StringListHoldsTheCleanedLines) {
    TPtr<CStrList> list = new CStrList;
    const std::string longText(3000, 'x');
    // The paragraph stays open at the end of this item, so the cleaner has to carry its open
    // elements over into the next one.
    list->StrInsert("<P>one &nbsp;", atTail);
    list->StrInsert(("<P>" + longText).c_str(), atTail);
    TPtr<HTMLCleaner> cleaner = new HTMLCleaner;
    EXPECT_TRUE(cleaner->Clean(list));
    // The result keeps one item per input item, although both have grown.
    ASSERT_EQ(list->Number(), 2);
    EXPECT_EQ(list->StrItem(1), "<html><p>one &#160;");
    // The end tag of the first paragraph appears here, where the second <P> forces it. The html
    // element opened in item 1 is closed at the end of the last item.
    EXPECT_EQ(list->StrItem(2), "</p><p>" + longText + "</p></html>");
}

TEST(HtmlClean, CleaningsOnSeveralThreadsKeepTheirOwnState) {
    std::string page = "<html><body>";
    for (int32_t i = 0; i < 200; ++i) {
        // Each round leaves its paragraph open and mixes a known entity, a Latin-1 byte and an
        // unknown entity, so most paths that keep state are used again and again.
        page += "<p title=\"&eacute;" + std::to_string(i) + "\">&nbsp;caf\xE9 &copy;&bogus; " +
                std::to_string(i);
    }
    // Computed on one thread before the others start; they only read it.
    const std::string expected = clean(page);
    ASSERT_TRUE(parseXml(expected).wellFormed);
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the vector does not grow meanwhile, so no lock is
    // needed.
    std::vector<int32_t> wrong(4, 0);
    for (size_t t = 0; t < wrong.size(); ++t) {
        // The index is captured by value because the loop changes it while the threads run; the
        // rest is captured by reference and lives until after the joins.
        threads.emplace_back([&, t] {
            TPtr<HTMLCleaner> cleaner = new HTMLCleaner;
            for (int32_t round = 0; round < 50; ++round) {
                TPtr<CBlock> block = new CBlock(page.c_str(), 0);
                cleaner->Clean(block);
                // A cleaning that fails would leave other text behind and be counted here, so the
                // result of Clean is not looked at.
                if (block->ToString() != expected) ++wrong[t];
            }
        });
    }
    // Joining comes before the comparison, so the counts are final when they are read.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int32_t>(4, 0));
}

// Runs in a directory of its own and restores the current directory and the switch.
class DebugCopy : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = fs::current_path();
        // The debug file is looked up by its bare name, so moving into an empty directory means
        // that any copy found there was written by this test.
        fs::current_path(dir_.Path());
    }
    void TearDown() override {
        // The switch belongs to the whole process; left on, it would make later tests write copies
        // too.
        CArgs::ClrFArg('D');
        // Must happen before dir_ is destroyed, which deletes the directory the process is still
        // in.
        fs::current_path(before_);
    }

    TempDir dir_;
    fs::path before_;
};

TEST_F(DebugCopy, WrittenOnlyUnderSwitchDWithoutSecrets) {
    // SetUp has already changed the current directory, so TL_TEST_DATA has to be an absolute path
    // for this to work.
    const std::string page = readFile(fs::path(TL_TEST_DATA) / "html" / "page.html");
    CArgs::ClrFArg('D');
    const std::string xml = clean(page);
    EXPECT_FALSE(fs::exists(HTMLCleaner::debugFile));

    CArgs::SetFArg('D');
    // The switch may add a file but must not change the cleaned text itself.
    EXPECT_EQ(clean(page), xml);
    ASSERT_TRUE(fs::exists(HTMLCleaner::debugFile));
    const std::string copy = readFile(HTMLCleaner::debugFile);
    for (const char* secret : {"hunter2", "s3cr3t", "abc123", "charset"}) {
        // Each word has to occur in the result first; otherwise its absence from the copy would
        // prove nothing.
        EXPECT_NE(xml.find(secret), std::string::npos) << secret;
        EXPECT_EQ(copy.find(secret), std::string::npos) << secret;
    }
    // Seven stars for a seven-letter value such as hunter2: masking keeps the length, which the
    // comparison by position below depends on.
    EXPECT_NE(copy.find("value=\"*******\""), std::string::npos);
    // Apart from the starred values the copy is the result.
    ASSERT_GE(copy.size(), xml.size());
    // Whatever the copy has beyond the length of the result may only be line ends.
    EXPECT_EQ(copy.substr(xml.size()).find_first_not_of("\r\n"), std::string::npos);
    for (size_t i = 0; i < xml.size(); ++i) {
        if (copy[i] != xml[i]) {
            // At equal positions the sole difference allowed is a star, so the copy can neither
            // shift nor alter the remaining text.
            ASSERT_EQ(copy[i], '*') << "at " << i;
        }
    }
}

}  // namespace
