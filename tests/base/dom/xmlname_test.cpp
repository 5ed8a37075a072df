// One name rule for making, saving and loading: a name is what the loader takes, checked
// against expat itself for every character of the Basic Multilingual Plane.
#include <expat.h>
#include <gtest/gtest.h>

#include <string>

#include "base/dom/xmlname.h"
#include "base/dom/xpath.h"
#include "tests/support/docio.h"

namespace {

using docio::blockOf;
using docio::saved;

std::string utf8(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

class Expat {
public:
    Expat() : parser_(XML_ParserCreate("UTF-8")) {}
    ~Expat() { XML_ParserFree(parser_); }
    bool Takes(const std::string& doc) {
        XML_ParserReset(parser_, "UTF-8");
        return XML_Parse(parser_, doc.data(), int(doc.size()), XML_TRUE) == XML_STATUS_OK;
    }

private:
    XML_Parser parser_;
};

// "<cb/>" holds c first and "<acb/>" later in a name; a blank, '/', '=' or '>' there breaks
// the element either way.
TEST(NameRule, EveryCharacterAsExpatTakesIt) {
    Expat expat;
    int32_t mismatches = 0;
    auto check = [&](uint32_t c) {
        const std::string ch = utf8(c);
        const bool first = expat.Takes("<" + ch + "b/>");
        const bool later = expat.Takes("<a" + ch + "b/>");
        const bool madeFirst = !CNode::invalidChar((ch + "b").c_str());
        const bool madeLater = !CNode::invalidChar(("a" + ch + "b").c_str());
        if ((first != madeFirst || later != madeLater) && ++mismatches <= 10) {
            ADD_FAILURE() << "U+" << std::hex << c << ": expat " << first << later << ", rule "
                          << madeFirst << madeLater;
        }
    };
    for (uint32_t c = 1; c < 0x10000; ++c) check(c);
    for (uint32_t c : {0x10000u, 0x1F600u, 0x20000u, 0xE0100u, 0x10FFFDu}) check(c);
    EXPECT_EQ(mismatches, 0);
}

// Names the fuzzer found written by the saver and refused by the loader.
TEST(NameRule, NamesTheLoaderRefusesAreNeverMade) {
    for (const char* name :
         {"\xE2\x82\xAC", "\xC3\x97", "\xF0\x9F\x98\x80", "\xD6\x9A", "1a", "-a", "\xFF"}) {
        SCOPED_TRACE(name);
        TPtr<CDocument> doc = new CDocument;
        EXPECT_FALSE(doc->CreateElement(name));
        EXPECT_EQ(doc->Error(), uint32_t(INVALID_CHARACTER_ERR));
        EXPECT_FALSE(doc->CreateAttribute(name));
        EXPECT_FALSE(doc->CreateProcessingInstruction(name, "d"));
        TPtr<CElement> top = doc->CreateElement("top");
        doc->AppendChild(top.Ptr());
        EXPECT_FALSE(top->SetAttribute(name, "v"));
        // Nor by XPath's making of missing nodes.
        CXPath xpath;
        EXPECT_FALSE(xpath.SelectSingleNode(doc, ("/top/" + std::string(name)).c_str(), true));
        EXPECT_FALSE(xpath.SelectSingleNode(doc, ("/top/@" + std::string(name)).c_str(), true));
        EXPECT_EQ(saved(*doc), "<?xml version=\"1.0\"?>\n<top/>");
    }
}

TEST(NameRule, NamesAboveAsciiThatAreMadeLoadAgain) {
    TPtr<CDocument> doc = new CDocument;
    const std::string names[] = {"\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                                 "a\xC2\xB7"
                                 "b",
                                 "\xD0\x96"};
    TPtr<CElement> top = doc->CreateElement("top");
    ASSERT_TRUE(top);
    doc->AppendChild(top.Ptr());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TPtr<CElement> element = doc->CreateElement(name.c_str());
        ASSERT_TRUE(element);
        ASSERT_TRUE(element->SetAttribute(name.c_str(), "v"));
        top->AppendChild(element.Ptr());
    }
    const std::string markup = saved(*doc);
    ASSERT_NE(markup, "");
    TPtr<CDocument> back = new CDocument;
    ASSERT_TRUE(back->LoadEx(blockOf(markup))) << back->Error();
    EXPECT_EQ(docio::dump(back.Ptr()), docio::dump(doc.Ptr()));
}

}  // namespace
