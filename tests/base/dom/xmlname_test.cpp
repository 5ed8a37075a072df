// One name rule for making, saving and loading: a name is what the loader takes, checked
// against expat itself for every character of the Basic Multilingual Plane.
#include <expat.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/dom/xmlname.h"
#include "base/dom/xpath.h"
#include "tests/support/docio.h"

namespace {

using docio::blockOf;
using docio::saved;

// Encodes one code point as one to four bytes: U+00E9 gives 0xC3 from 0xE9 >> 6 and 0xA9 from the
// low six bits. Surrogates are not filtered out, so 0xD800 to 0xDFFF become three-byte forms that
// are not valid UTF-8, and the rule must refuse them as expat does.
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
    // XML_ParserCreate, unlike XML_ParserCreateNS, does no namespace processing, so a colon is an
    // ordinary name character here.
    Expat() : parser_(XML_ParserCreate("UTF-8")) {}
    ~Expat() { XML_ParserFree(parser_); }
    bool Takes(const std::string& doc) {
        // A parser that has finished or failed takes no further document until it is reset. The
        // reset also drops the encoding, so its name is passed again.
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
        // invalidChar answers true for a bad name, hence the negation. The same b follows as in
        // expat's document, so both sides judge the same name.
        const bool madeFirst = !CNode::invalidChar((ch + "b").c_str());
        const bool madeLater = !CNode::invalidChar(("a" + ch + "b").c_str());
        // The count goes up only when the rule and expat disagree, because && stops before it
        // otherwise. Disagreements beyond the tenth are still counted but not printed, and the
        // total is checked after the loops.
        if ((first != madeFirst || later != madeLater) && ++mismatches <= 10) {
            ADD_FAILURE() << "U+" << std::hex << c << ": expat " << first << later << ", rule "
                          << madeFirst << madeLater;
        }
    };
    // Starts at 1 because a NUL would end the c_str() name early, leaving the rule an empty name
    // or a bare a.
    for (uint32_t c = 1; c < 0x10000; ++c) check(c);
    for (uint32_t c : {0x10000u, 0x1F600u, 0x20000u, 0xE0100u, 0x10FFFDu}) check(c);
    EXPECT_EQ(mismatches, 0);
}

// Names the fuzzer found written by the saver and refused by the loader.
TEST(NameRule, NamesTheLoaderRefusesAreNeverMade) {
    // The names fail in different ways: the digit and the hyphen may stand later in a name but not
    // first, and the byte 0xFF is never part of UTF-8.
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
        // The refusals above must leave no trace: top has neither a child nor an attribute, and
        // the document still saves.
        EXPECT_EQ(saved(*doc), "<?xml version=\"1.0\"?>\n<top/>");
    }
}

TEST(NameRule, NamesAboveAsciiThatAreMadeLoadAgain) {
    TPtr<CDocument> doc = new CDocument;
    // The middle dot U+00B7 may stand inside a name but not first, so it follows an a. Its literal
    // is split because a hexadecimal escape takes every hex digit after it, and the b would
    // otherwise join the escape.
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
    // Equal dumps show that the names came back unchanged, which a successful load alone would not
    // prove.
    EXPECT_EQ(docio::dump(back.Ptr()), docio::dump(doc.Ptr()));
}

// ---- qualified names: what each member makes, the markup writes and the loader reads ----

enum class Maker {
    element,
    attribute,
    setAttribute,
    // The attribute is set while its element is in no tree, and the element is inserted
    // afterwards. The declaration on inner does not count then, so k:at is made and d:at refused,
    // though setAttribute on inner makes both.
    setAttributeLoose,
    elementNS,
    attributeNS,
    setAttributeNS,
    instruction
};

// Indexed by int(maker), so the entries must keep the order of Maker. A new maker needs its name
// at the same place, or the trace names the wrong call.
constexpr const char* kMakerNames[] = {
    "CreateElement",   "CreateAttribute",   "SetAttribute",   "SetAttribute (loose element)",
    "CreateElementNS", "CreateAttributeNS", "SetAttributeNS", "CreateProcessingInstruction"};

struct Naming {
    Maker maker;
    const char* uri;
    const char* name;
    // 0 when the node is made; else the code of the refusal.
    uint32_t code;
};

constexpr uint32_t kMade = 0;
constexpr uint32_t kInvalid = INVALID_CHARACTER_ERR;
constexpr uint32_t kNamespace = NAMESPACE_ERR;

// The document element declares the prefix k; the element inner below it declares d. A node
// made on its own is judged below the document element, where it goes when inserted.
const Naming kNamings[] = {
    {Maker::element, nullptr, "plain", kMade},
    {Maker::element, nullptr, "k:item", kMade},
    {Maker::element, nullptr, "xml:item", kMade},
    {Maker::element, nullptr, "d:item", kInvalid},
    {Maker::element, nullptr, "p:item", kInvalid},
    {Maker::element, nullptr, "a:b:c", kInvalid},
    {Maker::element, nullptr, ":a", kInvalid},
    {Maker::element, nullptr, "a:", kInvalid},
    {Maker::element, nullptr, "", kInvalid},
    {Maker::element, nullptr, "xmlns:a", kInvalid},
    {Maker::attribute, nullptr, "k:at", kMade},
    {Maker::attribute, nullptr, "xml:lang", kMade},
    {Maker::attribute, nullptr, "xmlns:q", kMade},
    {Maker::attribute, nullptr, "d:at", kInvalid},
    {Maker::attribute, nullptr, "p:at", kInvalid},
    {Maker::attribute, nullptr, "a:b:c", kInvalid},
    {Maker::attribute, nullptr, "xmlns:xmlns", kInvalid},
    {Maker::setAttribute, nullptr, "d:at", kMade},
    {Maker::setAttribute, nullptr, "k:at", kMade},
    {Maker::setAttribute, nullptr, "xmlns:q", kMade},
    {Maker::setAttribute, nullptr, "p:at", kInvalid},
    {Maker::setAttribute, nullptr, "a:b:c", kInvalid},
    {Maker::setAttribute, nullptr, "a:", kInvalid},
    {Maker::setAttributeLoose, nullptr, "k:at", kMade},
    {Maker::setAttributeLoose, nullptr, "d:at", kInvalid},
    {Maker::elementNS, "urn:p", "p:item", kMade},
    {Maker::elementNS, kXmlNamespace, "xml:item", kMade},
    {Maker::elementNS, "urn:p", "a:b:c", kNamespace},
    {Maker::elementNS, "urn:p", ":a", kInvalid},
    {Maker::elementNS, kXmlNamespace, "other:item", kNamespace},
    {Maker::elementNS, "urn:p", "xmlns:item", kNamespace},
    {Maker::elementNS, kXmlnsNamespace, "item", kNamespace},
    {Maker::attributeNS, "urn:p", "p:at", kMade},
    {Maker::attributeNS, kXmlNamespace, "xml:lang", kMade},
    {Maker::attributeNS, "urn:p", "a:", kInvalid},
    {Maker::attributeNS, kXmlnsNamespace, "at", kNamespace},
    {Maker::setAttributeNS, "urn:p", "p:at", kMade},
    {Maker::setAttributeNS, "urn:p", "a:b:c", kNamespace},
    {Maker::setAttributeNS, "urn:p", ":a", kInvalid},
    {Maker::setAttributeNS, kXmlnsNamespace, "at", kNamespace},
    {Maker::instruction, nullptr, "pi", kMade},
    {Maker::instruction, nullptr, "xml-stylesheet", kMade},
    {Maker::instruction, nullptr, "a:b", kInvalid},
    {Maker::instruction, nullptr, "XmL", kInvalid},
};

// Every attribute gets a value a declaration can take.
constexpr const char* kValue = "urn:v";

// The refusal the maker reported: in the node's own code or in the document's exception.
uint32_t refusal(CDocument& doc, CAtom& own) {
    // A failed insertion is looked up in the element first. When creation fails there is no node
    // to ask, and callers pass the document itself as own.
    return own.Error() ? own.Error() : doc.GetError()->Code();
}

// Carries an attribute made by the document to inner. A null attr means the creation was refused,
// so the document is asked for the code; after a refusal by SetAttributeNode, inner is asked
// first. The value goes in before the attribute joins, so xmlns:q is already a complete
// declaration when inner takes it.
uint32_t storeAttribute(CDocument& doc, CElement& inner, TPtr<CAttr> attr) {
    if (!attr) return refusal(doc, doc);
    attr->Value(kValue);
    return inner.SetAttributeNode(attr) ? kMade : refusal(doc, inner);
}

// The counterpart for child nodes: a null node is a refusal at creation, a false AppendChild one
// at insertion. A name such as p:item may be refused at either point, and the table does not tell
// which.
uint32_t appendTo(CDocument& doc, CElement& inner, TPtr<CNode> node) {
    if (!node) return refusal(doc, doc);
    return inner.AppendChild(node) ? kMade : refusal(doc, inner);
}

// Makes the node and puts it in inner; the code of the refusal, or kMade.
uint32_t makeNamed(CDocument& doc, CElement& inner, const Naming& c) {
    switch (c.maker) {
        case Maker::element: return appendTo(doc, inner, doc.CreateElement(c.name));
        case Maker::attribute: return storeAttribute(doc, inner, doc.CreateAttribute(c.name));
        case Maker::setAttribute:
            return inner.SetAttribute(c.name, kValue) ? kMade : refusal(doc, inner);
        case Maker::setAttributeLoose: {
            TPtr<CElement> loose = doc.CreateElement("loose");
            if (!loose->SetAttribute(c.name, kValue)) return refusal(doc, *loose);
            return appendTo(doc, inner, loose.Ptr());
        }
        case Maker::elementNS: return appendTo(doc, inner, doc.CreateElementNS(c.uri, c.name));
        case Maker::attributeNS:
            return storeAttribute(doc, inner, doc.CreateAttributeNS(c.uri, c.name));
        case Maker::setAttributeNS:
            return inner.SetAttributeNS(c.uri, c.name, kValue) ? kMade : refusal(doc, inner);
        case Maker::instruction:
            return appendTo(doc, inner, doc.CreateProcessingInstruction(c.name, "d"));
    }
    // Each Maker value returns inside the switch, so this is reached only by a number outside the
    // enum.
    return kMade;
}

TEST(NameRule, WhatEachMemberMakesIsSavedAndLoadsAgain) {
    for (const Naming& c : kNamings) {
        // uri is null in many rows, and adding a null pointer to a std::string is undefined, so an
        // empty text replaces it.
        SCOPED_TRACE(std::string(kMakerNames[int(c.maker)]) + " " + (c.uri ? c.uri : "") + " \"" +
                     c.name + "\"");
        TPtr<CDocument> doc = new CDocument;
        TPtr<CElement> top = doc->CreateElement("top");
        doc->AppendChild(top.Ptr());
        ASSERT_TRUE(top->SetAttribute("xmlns:k", "urn:k"));
        TPtr<CElement> inner = doc->CreateElement("inner");
        top->AppendChild(inner.Ptr());
        ASSERT_TRUE(inner->SetAttribute("xmlns:d", "urn:d"));

        // Taken after both declarations are in place, so that a refused name can be shown to have
        // changed nothing.
        const std::string before = docio::dump(doc.Ptr());
        EXPECT_EQ(makeNamed(*doc, *inner, c), c.code);
        // Made or refused, the document is one the markup can hold.
        const std::string markup = saved(*doc);
        if (markup.empty()) {
            ADD_FAILURE() << "save refused: " << doc->Error();
            continue;
        }
        if (c.code == kMade) {
            const std::string_view name(c.name);
            // Only the part after the first colon is searched for: k:item gives item. Without a
            // colon find returns npos, and npos + 1 wraps to 0, so plain is searched for whole.
            EXPECT_NE(markup.find(name.substr(name.find(':') + 1)), std::string::npos) << markup;
        } else {
            EXPECT_EQ(docio::dump(doc.Ptr()), before);
        }
        TPtr<CDocument> back = new CDocument;
        EXPECT_TRUE(back->LoadEx(blockOf(markup))) << back->GetError()->Message() << "\n" << markup;
    }
}

}  // namespace
