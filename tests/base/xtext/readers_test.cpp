/*
 * Writes small files with exact bytes and checks what the type test, the line reader and the XML
 * reader make of them. CTXTType judges the kind from the first characters, CTXTFile hands out one
 * line at a time and CXMLFile one top-level element at a time with the markup before it. Both
 * readers answer null at the end and on failure, so Error() has to tell the two apart; the
 * lower-level getXML throws its message instead. The helpers of the fixture drain a reader into a
 * vector that the tables can compare.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "base/core/block.h"
#include "base/core/errors.h"
#include "base/core/file.h"
#include "base/core/strlist.h"
#include "base/xtext/txtfile.h"
#include "base/xtext/xmlfile.h"
#include "tests/support/child.h"
#include "tests/support/scratch.h"

namespace {

// The two literals are joined by the compiler, so TL_TEST_DATA has to be defined as a string
// literal.
const std::string kData = TL_TEST_DATA "/xtext/";

class Readers : public ::testing::Test {
protected:
    // Returns the full path, so a test can create a file and hand its name to a reader in one
    // expression. A second write under the same name replaces the content.
    std::string write(const std::string& name, const std::string& bytes) {
        tltest::WriteText(dir_ / name, bytes);
        return dir_ / name;
    }

    // The lines that a line reader gives for the bytes.
    std::vector<std::string> lines(const std::string& bytes) {
        TPtr<CTXTFile> reader(new CTXTFile(write("lines.txt", bytes).c_str(), ""));
        std::vector<std::string> out;
        while (TPtr<CBlock> line = reader->GetLine()) out.push_back(line->ToString());
        return out;
    }

    // The pieces that an XML reader gives for the bytes, and the message of the error that ended
    // them ("" at the end of the file).
    std::vector<std::string> pieces(const std::string& bytes, std::string& error) {
        TPtr<CXMLFile> reader(new CXMLFile(write("elements.xml", bytes).c_str(), ""));
        std::vector<std::string> out;
        // Empties what an earlier call may have left, so an empty message afterwards means that
        // the file ended normally.
        error.clear();
        try {
            // Each round gets a new block, and getXML answers false at the end of the file. Pieces
            // read before an exception stay in the result.
            for (TPtr<CBlock> piece(new CBlock); reader->getXML(piece); piece = new CBlock)
                out.push_back(piece->ToString());
        } catch (const char* message) {
            error = message;
        }
        return out;
    }

    tltest::ScratchDir dir_;
};

// The three ways of asking, by text, by block and by file, must agree for each row. Letter case
// and leading blanks do not matter, but "<html" alone stays text.
TEST_F(Readers, TextTypesFromTheFirstCharacters) {
    struct Case {
        const char* text;
        int32_t type;
    } cases[] = {
        {"", ttText},
        {"   hello", ttText},
        {"<HtMl><body>", ttHTML},
        {"\n\t<html lang='en'>", ttHTML},
        {"<?xml version='1.0'?><a/>", ttXML},
        {"<html", ttText},  // too short to tell
        {"\xEF\xBB\xBF<?xml version='1.0'?><a/>", ttXML},
        // The kind test passes over bytes of 0x80 and above as it passes over blanks.
        {"\x80<a>xy</a>", ttXML},
        {"\xC3\xA9<a>text</a>", ttXML},
    };
    TPtr<CTXTType> type(new CTXTType);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(type->Type(c.text), c.type);
        EXPECT_EQ(type->Type(TPtr<CBlock>(new CBlock(c.text, 0))), c.type);
        EXPECT_EQ(type->Type(write("type.txt", c.text).c_str(), ""), c.type);
    }
    EXPECT_EQ(type->Type((dir_ / "missing.txt").c_str(), ""), ttNoFile);
    // A file found along the search list.
    write("found.xml", "<root>found along the list</root>");
    // Folders in the search list are separated by semicolons; the first does not exist, so the
    // name must be found in the second.
    EXPECT_EQ(type->Type("found.xml", ("/no/such/dir;" + dir_.Path()).c_str()), ttXML);

    // Short lines are joined, blanks at their start dropped, until more than 32 characters.
    TPtr<CStrList> list(new CStrList);
    // The first four lines add 0, 1, 4 and 34 characters once their leading blanks are dropped.
    // That makes 5 after the third and 39 after the fourth, the first sum above 32, so the last
    // line is not needed and the position stays at 4.
    for (const char* line : {"   ", "  <", "html", "  and a long enough rest of the text", "x"})
        list->StrInsert(line, atTail);
    EXPECT_EQ(type->Type(list), ttHTML);
    EXPECT_EQ(list->Where(), 4);
}

// \r\n and \n\r count as one line end, while the same character twice means an empty line between.
// Control bytes other than tab become blanks, and bytes from 0x80 up stay. In the NUL row a block
// takes 1022 bytes: the 7 before the run of y leave room for 1015 of them, which are lost with the
// rest of that block. The next block brings the other 85, so the line is ab followed by 85 times
// y.
TEST_F(Readers, LinesEndAtEveryKindOfLineEnd) {
    const std::string longLine(3000, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"pairs", "a\r\nb\n\rc\rd\n", {"a", "b", "c", "d"}},
        {"empty lines", "\n\nb", {"", "", "b"}},
        {"last line without end", "one\ntwo", {"one", "two"}},
        {"control bytes",
         "t\tab\x07"
         "bell \xC3\xA9t\xC3\xA9",
         {"t\tab bell \xC3\xA9t\xC3\xA9"}},
        {"long line", longLine + "\nend", {longLine, "end"}},
        {"empty file", "", {}},
        // Only the mark that opens the file is skipped.
        {"byte-order marks", "\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}},
        // A NUL ends the text of the block that holds it; the next block goes on.
        {"NUL",
         "ab" + std::string(1, '\0') + "lost" + std::string(1100, 'y') + "\nz",
         {"ab" + std::string(1100 - (1022 - 7), 'y'), "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines(c.bytes), c.lines);
    }
}

// Creating a reader for a missing file does not fail; the first read does, with an error of its
// own. The XML file does exist, but its CFile was never opened, which counts the same.
TEST_F(Readers, ReadersOfAFileThatIsNotOpenReportIt) {
    TPtr<CTXTFile> text(new CTXTFile((dir_ / "missing.txt").c_str(), ""));
    EXPECT_FALSE(text->GetLine());
    EXPECT_EQ(text->Error(), errReaderNotOpen);
    TPtr<CXMLFile> xml(new CXMLFile(TPtr<CFile>(new CFile(write("closed.xml", "<a/>").c_str()))));
    EXPECT_FALSE(xml->GetXML());
    EXPECT_EQ(xml->Error(), errReaderNotOpen);

    // A reader handed an open file leaves it open.
    TPtr<CFile> file(new CFile(write("open.txt", "line\n").c_str()));
    ASSERT_TRUE(file->OpenInput());
    {
        TPtr<CTXTFile> reader(new CTXTFile(file));
        ASSERT_TRUE(reader->GetLine());
        EXPECT_FALSE(reader->GetLine());
        // Reaching the end of the file gives null as well, but leaves the error at 0.
        EXPECT_EQ(reader->Error(), 0u);
    }
    // The reader is gone by now, so this proves that its destruction did not close a file it was
    // only lent; closing stays with the caller.
    EXPECT_TRUE(file->FileIsOpen());
    file->Close();
}

TEST_F(Readers, XmlPiecesAreCutWhole) {
    // The comment and the CDATA section hold what look like start tags. Counting them would leave
    // the element open, so the reader must skip both.
    const std::string first =
        "<?xml version=\"1.0\"?>\n<a x=\"1\"><b/>text<!-- <c> -->"
        "<![CDATA[<d>]]></a>";
    // Comments, instructions and a document type before an element belong to its piece; a comment
    // with no element after it gives no piece. A > inside quotes does not end a tag, and blanks
    // before the > of an end tag are dropped. The expected error is one of the reader's message
    // constants, or empty when the file ended normally.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> pieces;
        const char* error;
    } cases[] = {
        {"declaration, element, element", first + "\n<a/>\n", {first, "<a/>"}, ""},
        {"quotes in tags", "<a t='>' u=\"/>\">x</a>", {"<a t='>' u=\"/>\">x</a>"}, ""},
        {"names end at any blank", "<a\tx='1'\n>y</a\n>", {"<a\tx='1'\n>y</a>"}, ""},
        {"end tag blanks", "<a>y</a  >", {"<a>y</a>"}, ""},
        {"nested same names", "<a><a><a/></a></a><b/>", {"<a><a><a/></a></a>", "<b/>"}, ""},
        {"ends of sections",
         "<a><![CDATA[x]]]><?p ?\?><!-- - --></a>",
         {"<a><![CDATA[x]]]><?p ?\?><!-- - --></a>"},
         ""},
        {"prolog before each piece",
         "<!DOCTYPE a [<!ENTITY e 'v>'>]>\n<!-- c --><a/><!-- d -->\n<b/>",
         {"<!DOCTYPE a [<!ENTITY e 'v>'>]>\n<!-- c --><a/>", "<!-- d -->\n<b/>"},
         ""},
        {"trailing comment", "<a/>\n<!-- end -->\n", {"<a/>"}, ""},
        {"byte-order mark", "\xEF\xBB\xBF<a/>\n<b/>", {"<a/>", "<b/>"}, ""},
        {"letters stay letters",
         "<a>gr\xC3\xBC\xC3\x9F"
         "e\x01</a>",
         {"<a>gr\xC3\xBC\xC3\x9F"
          "e </a>"},
         ""},
        {"unclosed element", "<a><b></a>", {}, CXMLFile::kInvalidStructure},
        {"text first", "hello <a/>", {}, CXMLFile::kUnexpectedCharacter},
        {"bad comment", "<a><!-x--></a>", {}, CXMLFile::kExpectedComment},
        {"bad CDATA", "<a><![CDAT x]]></a>", {}, CXMLFile::kExpectedCData},
        {"end in a comment", "<a><!-- open", {}, CXMLFile::kEndOfInput},
        {"end in CDATA", "<a><![CDATA[ open", {}, CXMLFile::kEndOfInput},
        {"end in an instruction", "<a><?p open", {}, CXMLFile::kEndOfInput},
        {"end in a tag", "<a x='>", {}, CXMLFile::kEndOfInput},
        {"end in content", "<a>open", {}, CXMLFile::kInvalidStructure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(pieces(c.bytes, error), c.pieces);
        EXPECT_EQ(error, c.error);
    }

    // GetXML logs the error and answers null; Error() tells it from the end of the file.
    TPtr<CXMLFile> reader(new CXMLFile(write("bad.xml", "<a/><b><c></b>").c_str(), ""));
    // The first element is good and the second closes b while c is still open, so the error
    // appears with the second call and not before.
    ASSERT_TRUE(reader->GetXML());
    EXPECT_EQ(reader->Error(), 0u);
    EXPECT_FALSE(reader->GetXML());
    EXPECT_EQ(reader->Error(), errXMLRead);
}

TEST_F(Readers, XmlPiecesAgreeWithAnIndependentParse) {
    const std::string file = kData + "elements.xml";
    TPtr<CXMLFile> reader(new CXMLFile(file.c_str(), ""));
    // Each piece is followed by the control character 1E, which XML 1.0 does not allow in a
    // document, so it cannot be mistaken for content.
    std::string joined;
    while (TPtr<CBlock> piece = reader->GetXML()) joined += piece->ToString() + "\x1e";
    EXPECT_EQ(reader->Error(), 0u);
    const std::string got = write("got.txt", joined);
    // Needs python3 on the search path. The script gets the source file and the pieces, and the
    // expected report counts 3.
    const std::string report =
        tltest::CommandOutput("python3 " + kData + "xmlsplit.py " + file + " " + got);
    EXPECT_EQ(report, "OK 3\n");
}

// A reader that called itself for each level would need 200000 frames here. The element is
// 1,400,000 bytes long, 3 for each start tag and 4 for each end tag, and must come back whole.
TEST_F(Readers, DeepNestingCostsNoStack) {
    constexpr int32_t kDepth = 200000;
    std::string deep;
    for (int32_t i = 0; i < kDepth; ++i) deep += "<e>";
    for (int32_t i = 0; i < kDepth; ++i) deep += "</e>";
    std::string error;
    // The small element behind the deep one shows that the reader finds the right end and goes on
    // from there.
    const std::vector<std::string> got = pieces(deep + "<f/>", error);
    EXPECT_EQ(error, "");
    // Stops the test before the vector is indexed if the number of pieces is wrong.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], deep);
}

}  // namespace
