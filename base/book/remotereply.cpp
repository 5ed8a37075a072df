// The remote book's replies, read as XML: the reply element of the first line, the node lists
// of SB and FK, and the answers given from the last node list (GetManifest, HasTargets).
// Manifest text inside a node is character data, so nothing stored in a book can add a node.
#include <algorithm>

#include "base/book/findlist.h"
#include "base/book/manifest.h"
#include "base/book/remotebook.h"
#include "base/core/strings.h"
#include "base/core/syslog.h"
#include "base/dom/document.h"
#include "base/dom/namednodemap.h"

namespace {

// The marker line the server puts first in a node that has child targets.
constexpr const char* kChildTargets = "childTargets=yes";

TPtr<CDocument> parsed(const std::vector<std::string>& lines) {
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    TPtr<CDocument> document = new CDocument;
    document->PreserveWhiteSpace(true);
    if (list->IsEmpty() || !document->LoadEx(list) || document->DocType() ||
        !document->DocumentElementPtr()) {
        return TPtr<CDocument>();
    }
    return document;
}

bool blankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c); });
}

// The text of a node element; false when it holds an element.
bool nodeText(CNode* element, std::string& text) {
    for (CNode* child = element->FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        switch (child->NodeType()) {
            case TEXT_NODE:
            case CDATA_SECTION_NODE:
                if (const char* value = child->NodeValuePtr()) text += value;
                break;
            case COMMENT_NODE:
            case PROCESSING_INSTRUCTION_NODE: break;
            default: return false;
        }
    }
    return true;
}

// The lines of a node's text: the line ends after the opening tag and before the closing tag
// belong to the markup.
std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    if (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// A key's or a name's stored form, for comparing the two: blanks out, upper case.
std::string keyForm(const std::string& text) {
    std::string form;
    for (char c : text) {
        if (!IsBlank(c)) form += AsciiUpper(c);
    }
    return form;
}

}  // namespace

bool CRemoteBook::Head::Has(const char* attribute) const {
    return std::any_of(attributes.begin(), attributes.end(),
                       [&](const auto& pair) { return pair.first == attribute; });
}

std::string CRemoteBook::Head::Attr(const char* attribute) const {
    for (const auto& [name, value] : attributes) {
        if (name == attribute) return value;
    }
    return std::string();
}

bool CRemoteBook::readHead(const std::vector<std::string>& reply, const char* name, Head& head) {
    if (reply.empty()) return Fail(errRemoteReply);
    // A node list's first line opens its element: it is read closed, as the element alone.
    std::string line = Trimmed(reply.front());
    if (!line.ends_with("/>")) line += std::string("</") + name + ">";
    TPtr<CDocument> document = parsed({line});
    CElement* element = document ? document->DocumentElementPtr() : nullptr;
    if (!element || element->NodeName() != name) return Fail(errRemoteReply);
    head.name = name;
    head.attributes.clear();
    CNamedNodeMap* map = element->AttributesPtr();
    for (uint32_t i = 0; map && i < map->Length(); ++i) {
        CNode* attribute = map->ItemPtr(i);
        const char* value = attribute->NodeValuePtr();
        head.attributes.emplace_back(attribute->NodeName(), value ? value : "");
    }
    return true;
}

bool CRemoteBook::checksPass(const Head& head) {
    SetError(head.Has("err") ? uint32_t(StrToLong(head.Attr("err").c_str())) : 0);
    if (CAtom::Error() != 0) return false;
    return !head.Has("ok") || head.Attr("ok").starts_with("1");
}

bool CRemoteBook::readNodes(const std::vector<std::string>& reply, const char* name,
                            std::vector<Node>& nodes) {
    TPtr<CDocument> document = parsed(reply);
    CElement* list = document ? document->DocumentElementPtr() : nullptr;
    if (!list || list->NodeName() != name) return Fail(errRemoteReply);
    for (CNode* child = list->FirstChildPtr(); child; child = child->NextSiblingPtr()) {
        if (child->NodeType() == TEXT_NODE) {
            const char* value = child->NodeValuePtr();
            if (value && !blankText(value)) return Fail(errRemoteReply);
            continue;
        }
        if (child->NodeType() == COMMENT_NODE) continue;
        if (child->NodeType() != ELEMENT_NODE || child->NodeName() != "node")
            return Fail(errRemoteReply);
        const char* loc = static_cast<CElement*>(child)->GetAttributePtr("loc");
        const std::string number = Trimmed(loc ? loc : "");
        const bool digits =
            !number.empty() && number.size() <= 10 &&
            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
        const uint64_t location = digits ? std::stoull(number) : 0;
        if (location == 0 || location > UINT32_MAX) return Fail(errRemoteReply);
        std::string text;
        if (!nodeText(child, text)) return Fail(errRemoteReply);
        Node node;
        node.loc = uint32_t(location);
        node.manifest = textLines(text);
        if (!node.manifest.empty() && EqualNoCase(node.manifest.front(), kChildTargets)) {
            node.childTargets = true;
            node.manifest.erase(node.manifest.begin());
        }
        nodes.push_back(std::move(node));
    }
    if (SysLog::Wanted('K')) {
        // The debug dump of the last node list, replaced by each.
        TPtr<CStrList> dump = new CStrList;
        for (const std::string& line : reply) dump->StrInsert(line.c_str(), atTail);
        dump->Save("rmtfind.log");
    }
    return true;
}

void CRemoteBook::takeNodes(std::vector<Node>&& nodes, TPtr<CList> hits) {
    TPtr<CFindList> list = tlCast<CFindList>(hits);
    for (const Node& node : nodes) list->FindInsert(this, new CRef(node.loc), "", 0);
    lastReply_ = std::move(nodes);
    haveReply_ = true;
}

const CRemoteBook::Node* CRemoteBook::cachedNode(uint32_t loc) const {
    for (const Node& node : lastReply_) {
        if (node.loc == loc) return &node;
    }
    return nullptr;
}

TPtr<CAtom> CRemoteBook::GetManifest(TPtr<CRef> node) {
    const Hold held = hold();
    SetError(0);
    if (const Node* cached = node ? cachedNode(node->Loc()) : nullptr) {
        TPtr<CManifest> manifest = new CManifest;
        for (const std::string& line : cached->manifest) manifest->StrInsert(line.c_str(), atTail);
        return manifest;
    }
    return ReadPart(node, 0, "");
}

bool CRemoteBook::HasTargets(char kind, const char* key, bool cut) {
    const Hold held = hold();
    if (StrEmpty(key)) return Fail(errBookKeyEmpty);
    if (!haveReply_) return IfBookKey(kind, key, cut);
    // ":C.name": the text after the first ':' names a node's children when it begins with 'C'.
    std::string text = key;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) text.erase(0, colon + 1);
    if (text.empty() || text[0] != 'C') return IfBookKey(kind, key, cut);
    const size_t dot = text.find('.');
    const std::string name = keyForm(dot == std::string::npos ? text : text.substr(dot + 1));
    for (const Node& node : lastReply_) {
        for (const std::string& line : node.manifest) {
            if (line.size() < 5 || !EqualNoCase(std::string_view(line).substr(0, 5), "Name="))
                continue;
            if (keyForm(line.substr(5)) == name) return node.childTargets;
        }
    }
    return IfBookKey(kind, key, cut);
}
