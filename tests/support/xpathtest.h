// Helpers shared by the XPath tests: documents built from a small markup text through the DOM's
// own create and append calls, and readable labels for the nodes that an expression selects.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/dom/document.h"
#include "base/dom/namednodemap.h"
#include "base/dom/xpath.h"

namespace xpathtest {

// Builds the nodes of a markup text: elements with double-quoted attributes, text, comments,
// CDATA sections and processing instructions; no entities, no declarations, no blanks inside
// tags other than between attributes.
class Builder {
public:
    explicit Builder(CDocument* doc) : doc_(doc) {}

    void Build(const char* text) {
        p_ = text;
        content(doc_);
        EXPECT_EQ(*p_, '\0') << "markup left over: " << p_;
    }

private:
    bool take(const char* prefix) {
        const size_t n = std::strlen(prefix);
        if (std::strncmp(p_, prefix, n) != 0) return false;
        p_ += n;
        return true;
    }
    std::string until(const char* end) {
        const char* stop = std::strstr(p_, end);
        EXPECT_NE(stop, nullptr) << "no " << end;
        std::string text(p_, stop ? size_t(stop - p_) : std::strlen(p_));
        p_ += text.size() + (stop ? std::strlen(end) : 0);
        return text;
    }
    std::string name() {
        const char* begin = p_;
        while (*p_ && !std::strchr(" />=", *p_)) ++p_;
        return std::string(begin, p_);
    }
    void content(CNode* parent) {
        while (*p_ && !(p_[0] == '<' && p_[1] == '/')) {
            if (take("<!--")) {
                parent->AppendChild(doc_->CreateComment(until("-->").c_str()));
            } else if (take("<![CDATA[")) {
                parent->AppendChild(doc_->CreateCDATASection(until("]]>").c_str()));
            } else if (take("<?")) {
                const std::string target = name();
                take(" ");
                parent->AppendChild(
                    doc_->CreateProcessingInstruction(target.c_str(), until("?>").c_str()));
            } else if (take("<")) {
                element(parent);
            } else {
                parent->AppendChild(doc_->CreateTextNode(until("<").c_str()));
                --p_;
            }
        }
    }
    void element(CNode* parent) {
        TPtr<CElement> e = doc_->CreateElement(name().c_str());
        parent->AppendChild(e);
        while (take(" ")) {
            const std::string attr = name();
            take("=\"");
            e->SetAttribute(attr.c_str(), until("\"").c_str());
        }
        if (take("/>")) return;
        take(">");
        content(e);
        take("</");
        until(">");
    }

    CDocument* doc_;
    const char* p_ = nullptr;
};

inline TPtr<CDocument> Document(const char* markup) {
    TPtr<CDocument> doc = new CDocument;
    Builder(doc).Build(markup);
    return doc;
}

// An element: its name, then "#" and its id attribute when it has one, else "=" and its string
// value when it has no element child. An attribute "@name=value", a text 'text', a comment
// <!--text-->, a processing instruction ?target, a CDATA section [text], the document "/".
inline std::string Label(CNode* node) {
    switch (node->NodeType()) {
        case ELEMENT_NODE: {
            const std::string name = node->NodeName();
            if (const char* id = static_cast<CElement*>(node)->GetAttributePtr("id")) {
                return name + "#" + id;
            }
            for (CNode* c = node->FirstChildPtr(); c; c = c->NextSiblingPtr()) {
                if (c->NodeType() == ELEMENT_NODE) return name;
            }
            return node->FirstChildPtr() ? name + "=" + stringValue(node) : name;
        }
        case ATTRIBUTE_NODE: return "@" + node->NodeName() + "=" + stringValue(node);
        case TEXT_NODE: return "'" + stringValue(node) + "'";
        case COMMENT_NODE: return "<!--" + stringValue(node) + "-->";
        case PROCESSING_INSTRUCTION_NODE: return "?" + node->NodeName();
        case CDATA_SECTION_NODE: return "[" + stringValue(node) + "]";
        case DOCUMENT_NODE: return "/";
        default: return "?";
    }
}

// The labels of a node list, joined by blanks.
inline std::string Labels(CNodeList* nodes) {
    std::string out;
    for (uint32_t i = 0; nodes && i < nodes->Length(); ++i) {
        if (!out.empty()) out += ' ';
        out += Label(nodes->ItemPtr(i));
    }
    return out;
}

// The labels of what the expression selects from the context, or "error N".
inline std::string Select(CXPath& xpath, CNode* context, const char* expression) {
    TPtr<CNodeList> nodes = xpath.SelectNodes(context, expression);
    if (xpath.Error() != 0) return "error " + std::to_string(xpath.Error());
    return Labels(nodes);
}

}  // namespace xpathtest
