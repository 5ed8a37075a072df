// The node writer, the SaveEx forms of CNode and the save forms of CDocument.
//
// The markup is what a namespace-aware XML 1.0 parser reads back as the same tree: every text is
// escaped, sections and comments are split where their closing text would stand, namespace
// declarations are written where the names need them, and what XML cannot carry at all is
// left out: control bytes other than tab, line feed and carriage return are dropped, and a byte
// that is not part of valid UTF-8 is written as its Latin-1 character. A name that markup
// cannot hold makes the writer fail instead.
#include <cstring>
#include <string_view>
#include <vector>

#include "base/core/block.h"
#include "base/core/file.h"
#include "base/core/strlist.h"
#include "base/dom/document.h"
#include "base/dom/namednodemap.h"
#include "base/dom/node.h"
#include "base/dom/xmlname.h"

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>";

// Where character data stands, which decides what must be escaped.
enum class Context : uint8_t { text, attribute, cdata, comment, pi };

// Bytes that some context writes otherwise than as they are.
constexpr bool special(unsigned char c) {
    return c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'' ||
           c == ']' || c == '-' || c == '?';
}

struct SpecialTable {
    bool bytes[256] = {};
    constexpr SpecialTable() {
        for (int32_t c = 0; c < 256; ++c) bytes[c] = special(static_cast<unsigned char>(c));
    }
};
constexpr SpecialTable kSpecial;

bool inRange(unsigned char c, unsigned char low, unsigned char high) {
    return c >= low && c <= high;
}

// The length of the valid UTF-8 sequence at p that XML allows (no surrogates, no U+FFFE or
// U+FFFF), or 0.
size_t utf8Length(const unsigned char* p) {
    const unsigned char c = p[0];
    auto tail = [p](size_t i) { return inRange(p[i], 0x80, 0xBF); };
    if (inRange(c, 0xC2, 0xDF)) return tail(1) ? 2 : 0;
    if (inRange(c, 0xE0, 0xEF)) {
        const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = c == 0xED ? 0x9F : 0xBF;
        if (!inRange(p[1], low, high) || !tail(2)) return 0;
        return c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE ? 0 : 3;
    }
    if (inRange(c, 0xF0, 0xF4)) {
        const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
        return inRange(p[1], low, high) && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

// Appends a byte at or above 0x80, with what follows it when they form a valid sequence.
// Returns the bytes used.
size_t appendHigh(const unsigned char* p, std::string& out) {
    if (const size_t n = utf8Length(p)) {
        out.append(reinterpret_cast<const char*>(p), n);
        return n;
    }
    out += static_cast<char>(0xC0 | (p[0] >> 6));
    out += static_cast<char>(0x80 | (p[0] & 0x3F));
    return 1;
}

// Appends the ASCII byte at p as the context needs it; returns the bytes used.
size_t appendAscii(const char* p, Context context, std::string& out) {
    const char c = *p;
    const bool escaped = context == Context::text || context == Context::attribute;
    switch (c) {
        case '\t':
        case '\n':
            if (context == Context::attribute) {
                out += c == '\t' ? "&#9;" : "&#10;";
            } else {
                out += c;
            }
            return 1;
        case '\r':
            if (escaped) {
                out += "&#13;";
            } else if (context == Context::cdata) {
                out += "]]>&#13;<![CDATA[";
            } else {
                out += c;
            }
            return 1;
        case '&': out += escaped ? "&amp;" : "&"; return 1;
        case '<': out += escaped ? "&lt;" : "<"; return 1;
        case '>': out += escaped ? "&gt;" : ">"; return 1;
        case '"': out += escaped ? "&quot;" : "\""; return 1;
        case '\'': out += escaped ? "&apos;" : "'"; return 1;
        case ']':
            if (context == Context::cdata && p[1] == ']' && p[2] == '>') {
                out += "]]]]><![CDATA[>";
                return 3;
            }
            out += c;
            return 1;
        case '-':
            out += c;
            // Two hyphens, or one before the closing "-->", would end the comment.
            if (context == Context::comment && (p[1] == '-' || p[1] == '\0')) out += ' ';
            return 1;
        case '?':
            out += c;
            if (context == Context::pi && p[1] == '>') out += ' ';
            return 1;
        default:
            // Other control bytes: XML 1.0 has no way to carry them, not even as references.
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
            return 1;
    }
}

void appendData(const char* text, Context context, std::string& out) {
    if (!text) return;
    const char* p = text;
    while (*p) {
        const char* run = p;
        while (*p && !kSpecial.bytes[static_cast<unsigned char>(*p)]) ++p;
        out.append(run, size_t(p - run));
        if (!*p) break;
        const auto c = static_cast<unsigned char>(*p);
        p += c >= 0x80 ? appendHigh(reinterpret_cast<const unsigned char*>(p), out)
                       : appendAscii(p, context, out);
    }
}

std::string_view prefixOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view localOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool isDeclaration(std::string_view name) {
    return name == "xmlns" || name.substr(0, 6) == "xmlns:";
}

std::string_view text(const char* p) { return p ? std::string_view(p) : std::string_view(); }

// The writer of one subtree. Namespace bindings are kept as the markup declares them, so each
// name is written with a prefix bound to its node's namespace.
class Writer {
public:
    Writer(std::string& out, const char* eol) : out_(out), eol_(eol) {}

    // Writes the node, or for an element with children its start tag; true when the children
    // follow. False also on failure.
    bool open(CNode* node);
    void close(CNode* node);
    uint32_t failure() const { return failure_; }
    // Writes an element's start tag up to its closing '>', binding what it declares; false on
    // failure. The element's scope stays open.
    bool startTag(CNode* node);
    // Whether the prefix stands for a namespace here.
    bool binds(std::string_view prefix) const {
        const std::string* uri = lookup(prefix);
        return uri && !uri->empty();
    }

private:
    struct Binding {
        std::string prefix;
        std::string uri;
        int32_t depth;
    };

    bool fail(uint32_t code) {
        failure_ = code;
        return false;
    }
    // The URI the prefix stands for; null when it is not bound.
    const std::string* lookup(std::string_view prefix) const;
    bool boundHere(std::string_view prefix) const;
    void declare(std::string_view prefix, std::string_view uri);
    void endScope();
    bool element(CNode* node);
    bool explicitDeclarations(CNamedNodeMap* map);
    bool bindElement(std::string_view prefix, std::string_view uri);
    bool attribute(CNode* attr);
    std::string prefixFor(std::string_view uri);
    bool instruction(CNode* node);

    std::string& out_;
    const char* eol_;
    std::vector<Binding> bindings_;
    int32_t depth_ = 0;
    uint32_t failure_ = 0;
};

const std::string* Writer::lookup(std::string_view prefix) const {
    static const std::string xml = kXmlNamespace;
    for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b) {
        if (b->prefix == prefix) return &b->uri;
    }
    return prefix == "xml" ? &xml : nullptr;
}

bool Writer::boundHere(std::string_view prefix) const {
    for (auto b = bindings_.rbegin(); b != bindings_.rend() && b->depth == depth_; ++b) {
        if (b->prefix == prefix) return true;
    }
    return false;
}

void Writer::declare(std::string_view prefix, std::string_view uri) {
    bindings_.push_back({std::string(prefix), std::string(uri), depth_});
    out_ += prefix.empty() ? " xmlns" : " xmlns:";
    out_ += prefix;
    out_ += "=\"";
    appendData(std::string(uri).c_str(), Context::attribute, out_);
    out_ += '"';
}

void Writer::endScope() {
    while (!bindings_.empty() && bindings_.back().depth == depth_) bindings_.pop_back();
    --depth_;
}

// Declarations the element carries as attributes of its own are bound first: they are
// written with the attributes, and the element's names are read in their light.
bool Writer::explicitDeclarations(CNamedNodeMap* map) {
    const uint32_t n = map ? map->Length() : 0;
    for (uint32_t i = 0; i < n; ++i) {
        CNode* attr = map->ItemPtr(i);
        const std::string_view name = attr->GetTextPtr();
        if (!isDeclaration(name)) continue;
        const std::string_view prefix = name == "xmlns" ? std::string_view() : name.substr(6);
        const std::string_view uri = text(attr->NodeValuePtr());
        const bool xmlBinding = prefix == "xml" && uri == kXmlNamespace;
        if (!xmlBinding && (prefix == "xml" || prefix == "xmlns" || uri == kXmlNamespace ||
                            uri == kXmlnsNamespace || (!prefix.empty() && uri.empty()))) {
            return fail(NAMESPACE_ERR);
        }
        if (!prefix.empty() && !xmlname::NCName(prefix)) return fail(INVALID_CHARACTER_ERR);
        if (!xmlBinding) bindings_.push_back({std::string(prefix), std::string(uri), depth_});
    }
    return true;
}

bool Writer::bindElement(std::string_view prefix, std::string_view uri) {
    if (prefix == "xmlns" || uri == kXmlnsNamespace) return fail(NAMESPACE_ERR);
    if (prefix == "xml" || uri == kXmlNamespace) {
        return prefix == "xml" && (uri.empty() || uri == kXmlNamespace) ? true
                                                                        : fail(NAMESPACE_ERR);
    }
    const std::string* bound = lookup(prefix);
    if (uri.empty()) {
        // A prefix needs a namespace; the default namespace is undeclared when one is in force.
        if (!prefix.empty()) return bound && !bound->empty() ? true : fail(NAMESPACE_ERR);
        if (bound && !bound->empty() && !boundHere(prefix)) declare(prefix, uri);
        return true;
    }
    // A declaration of the element's own on its prefix wins.
    if ((!bound || *bound != uri) && !boundHere(prefix)) declare(prefix, uri);
    return true;
}

// A prefix bound to the namespace, declared here when none is.
std::string Writer::prefixFor(std::string_view uri) {
    for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b) {
        const std::string* current = lookup(b->prefix);
        if (b->uri == uri && !b->prefix.empty() && current && *current == uri) return b->prefix;
    }
    std::string prefix;
    for (uint32_t n = 1;; ++n) {
        prefix = "ns" + std::to_string(n);
        if (!lookup(prefix)) break;
    }
    declare(prefix, uri);
    return prefix;
}

bool Writer::attribute(CNode* attr) {
    const std::string_view name = attr->GetTextPtr();
    if (!xmlname::QName(name)) return fail(INVALID_CHARACTER_ERR);
    const std::string_view uri = text(attr->NamespaceURIPtr());
    std::string_view prefix = prefixOf(name);
    std::string chosen;
    if (isDeclaration(name)) {
        // Bound already, with the element.
    } else if (uri == kXmlnsNamespace) {
        return fail(NAMESPACE_ERR);
    } else if (uri == kXmlNamespace) {
        prefix = "xml";
    } else if (uri.empty()) {
        const std::string* bound = lookup(prefix);
        if (!prefix.empty() && (!bound || bound->empty())) return fail(NAMESPACE_ERR);
    } else if (prefix.empty() || prefix == "xml") {
        // An attribute takes a namespace only through a prefix.
        chosen = prefixFor(uri);
        prefix = chosen;
    } else if (const std::string* bound = lookup(prefix); !bound || *bound != uri) {
        if (boundHere(prefix)) {
            chosen = prefixFor(uri);
            prefix = chosen;
        } else {
            declare(prefix, uri);
        }
    }
    out_ += ' ';
    if (!prefix.empty() && !isDeclaration(name)) {
        out_ += prefix;
        out_ += ':';
        out_ += localOf(name);
    } else {
        out_ += name;
    }
    out_ += "=\"";
    appendData(attr->NodeValuePtr(), Context::attribute, out_);
    out_ += '"';
    return true;
}

bool Writer::startTag(CNode* node) {
    const std::string_view name = node->GetTextPtr();
    if (!xmlname::QName(name)) return fail(INVALID_CHARACTER_ERR);
    ++depth_;
    // Attributes a load kept as texts are written as they are: their names are plain, in no
    // namespace and declaring none, and need no nodes.
    const CNode::LoadedAttributes* loaded = node->loadedAttributes();
    CNamedNodeMap* map = loaded ? nullptr : node->AttributesPtr();
    if (!explicitDeclarations(map)) return false;
    out_ += '<';
    out_ += name;
    if (!bindElement(prefixOf(name), text(node->NamespaceURIPtr()))) return false;
    const uint32_t n = map ? map->Length() : 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (!attribute(map->ItemPtr(i))) return false;
    }
    if (!loaded) return true;
    for (const CNode::LoadedAttribute& pair : *loaded) {
        out_ += ' ';
        out_ += pair.name;
        out_ += "=\"";
        appendData(pair.value, Context::attribute, out_);
        out_ += '"';
    }
    return true;
}

bool Writer::element(CNode* node) {
    if (!startTag(node)) return false;
    if (node->IsEmpty()) {
        out_ += "/>";
        endScope();
        return false;
    }
    out_ += '>';
    return true;
}

bool Writer::instruction(CNode* node) {
    const std::string_view target = node->GetTextPtr();
    if (!xmlname::Target(target)) return fail(INVALID_CHARACTER_ERR);
    out_ += "<?";
    out_ += target;
    out_ += ' ';
    appendData(node->NodeValuePtr(), Context::pi, out_);
    out_ += "?>";
    // Inside an element a line break would become part of the text that follows.
    CNode* parent = node->ParentPtr();
    if (!parent || parent->NodeType() != ELEMENT_NODE) out_ += eol_;
    return true;
}

bool Writer::open(CNode* node) {
    switch (node->NodeType()) {
        case ELEMENT_NODE: return element(node);
        case TEXT_NODE: appendData(node->NodeValuePtr(), Context::text, out_); return false;
        case CDATA_SECTION_NODE:
            out_ += "<![CDATA[";
            appendData(node->NodeValuePtr(), Context::cdata, out_);
            out_ += "]]>";
            return false;
        case PROCESSING_INSTRUCTION_NODE: instruction(node); return false;
        case COMMENT_NODE:
            out_ += "<!--";
            appendData(node->NodeValuePtr(), Context::comment, out_);
            out_ += "-->";
            return false;
        default: return false;
    }
}

void Writer::close(CNode* node) {
    out_ += "</";
    out_ += node->GetTextPtr();
    out_ += '>';
    endScope();
}

// The markup's lines, split at line feeds, replace the list's.
void fillList(CStrList& list, const std::string& markup) {
    list.Flush();
    size_t start = 0;
    while (start < markup.size()) {
        size_t end = markup.find('\n', start);
        if (end == std::string::npos) end = markup.size();
        std::string line = markup.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        list.StrInsert(line.c_str(), atTail);
        start = end + 1;
    }
}

bool writeFile(CAtom& owner, CFile& file, const std::string& markup) {
    if (!file.OpenOutput()) {
        owner.SetError(file.Error());
        return false;
    }
    if (!file.WriteBlock(markup.data(), uint32_t(markup.size()))) owner.SetError(file.Error());
    if (!file.Close() && !owner.Error()) owner.SetError(file.Error());
    return owner.Error() == 0;
}

}  // namespace

void CNode::escape(const char* text, std::string& out, bool attribute) {
    appendData(text, attribute ? Context::attribute : Context::text, out);
}

bool CNode::prefixBound(std::string_view prefix, CNode* scope, CDocument* document) {
    std::vector<CNode*> chain;
    const CNode* top = nullptr;
    for (CNode* n = scope; n; n = n->ParentPtr()) {
        if (n->NodeType() == ELEMENT_NODE) chain.push_back(n);
        top = n;
    }
    CElement* below = document ? document->DocumentElementPtr() : nullptr;
    if (below && top != document) chain.push_back(below);
    std::string scratch;
    Writer writer(scratch, "\n");
    for (auto n = chain.rbegin(); n != chain.rend(); ++n) {
        if (!writer.startTag(*n)) return false;
    }
    return writer.binds(prefix);
}

// Without recursion, so that trees of any depth are written.
bool CNode::save(std::string& out, const char* eol) {
    Writer writer(out, eol);
    CNode* node = this;
    while (node) {
        if (writer.open(node)) {
            node = node->FirstChildPtr();
            continue;
        }
        if (writer.failure()) break;
        while (node != this && !node->NextSiblingPtr()) {
            node = node->ParentPtr();
            writer.close(node);
        }
        node = node == this ? nullptr : node->NextSiblingPtr();
    }
    if (writer.failure()) SetError(writer.failure());
    return writer.failure() == 0;
}

bool CNode::SaveEx(TPtr<CFile> file) {
    clearError();
    SetError(0);
    if (!file) return false;
    std::string markup;
    return save(markup, file->EOLDelim()) && writeFile(*this, *file, markup);
}

bool CNode::SaveEx(TPtr<CBlock> block) {
    clearError();
    SetError(0);
    if (!block) return false;
    std::string markup;
    if (!save(markup, "\n")) return false;
    block->Free();
    block->AddString(markup.c_str());
    block->SetDirty(false);
    return true;
}

bool CNode::SaveEx(TPtr<CStrList> list) {
    clearError();
    SetError(0);
    if (!list) return false;
    std::string markup;
    if (!save(markup, "\n")) return false;
    fillList(*list, markup);
    return true;
}

bool CNode::Save(const char* name) {
    if (!name) return false;
    return SaveEx(TPtr<CFile>(new CFile(name)));
}

// ---- documents ----

bool CDocument::wellFormed() {
    int32_t elements = 0;
    for (CNode* c = FirstChildPtr(); c; c = c->NextSiblingPtr()) {
        switch (c->NodeType()) {
            case ELEMENT_NODE: ++elements; break;
            case TEXT_NODE:
                // Blanks between the top nodes are markup's own; nothing else may stand there.
                for (const char* p = c->NodeValuePtr(); p && *p; ++p) {
                    if (!std::strchr(" \t\r\n", *p)) return false;
                }
                break;
            case CDATA_SECTION_NODE: return false;
            default: break;
        }
    }
    return elements == 1;
}

bool CDocument::markup(std::string& out, const char* eol) {
    if (!wellFormed()) {
        SetError(HIERARCHY_REQUEST_ERR);
        return false;
    }
    out += kDeclaration;
    out += eol;
    for (CNode* c = FirstChildPtr(); c; c = c->NextSiblingPtr()) {
        // Blanks outside the element are markup, where a reference would not be read.
        if (c->NodeType() == TEXT_NODE) {
            out += c->NodeValuePtr() ? c->NodeValuePtr() : "";
            continue;
        }
        if (!c->save(out, eol)) {
            SetError(c->CAtom::Error());
            return false;
        }
    }
    return true;
}

bool CDocument::SaveEx(TPtr<CFile> file) {
    clearError();
    SetError(0);
    if (!file) return false;
    std::string text;
    return markup(text, file->EOLDelim()) && writeFile(*this, *file, text);
}

bool CDocument::Save(const char* name) {
    if (!name) return false;
    return SaveEx(TPtr<CFile>(new CFile(name)));
}

bool CDocument::SaveEx(TPtr<CBlock> block) {
    clearError();
    SetError(0);
    if (!block) return false;
    std::string text;
    if (!markup(text, "\n")) return false;
    block->Free();
    block->AddString(text.c_str());
    block->SetDirty(false);
    return true;
}

bool CDocument::SaveEx(TPtr<CStrList> list) {
    clearError();
    SetError(0);
    if (!list) return false;
    std::string text;
    if (!markup(text, "\n")) return false;
    fillList(*list, text);
    list->SetDirty(false);
    list->SetDirty(list->IsDirty(depthDeep));
    return true;
}
