// The node writer and the SaveEx forms of CNode.
#include <cstring>

#include "base/core/block.h"
#include "base/core/file.h"
#include "base/dom/namednodemap.h"
#include "base/dom/node.h"

namespace {

constexpr const char* kEntities[] = {"&lt;", "&gt;", "&amp;", "&quot;", "&apos;"};

bool entityAt(const char* p) {
    for (const char* entity : kEntities) {
        if (std::strncmp(p, entity, std::strlen(entity)) == 0) return true;
    }
    return false;
}

}  // namespace

void CNode::escape(const char* text, std::string& out) {
    if (!text) return;
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '&': out += entityAt(p) ? "&" : "&amp;"; break;
            default: out += *p;
        }
    }
}

bool CNode::openMarkup(std::string& out, const char* eol) {
    const char* value = NodeValuePtr() ? NodeValuePtr() : "";
    switch (nodeType_) {
        case ELEMENT_NODE: {
            out += '<';
            out += GetTextPtr();
            const uint32_t n = attributes_ ? attributes_->Length() : 0;
            for (uint32_t i = 0; i < n; ++i) {
                CNode* attr = attributes_->ItemPtr(i);
                out += ' ';
                out += attr->GetTextPtr();
                out += "=\"";
                escape(attr->NodeValuePtr(), out);
                out += '"';
            }
            if (IsEmpty()) {
                out += "/>";
                return false;
            }
            out += '>';
            return true;
        }
        case TEXT_NODE: escape(value, out); return false;
        case CDATA_SECTION_NODE:
            out += "<![CDATA[";
            out += value;
            out += "]]>";
            return false;
        case PROCESSING_INSTRUCTION_NODE:
            out += "<?";
            out += GetTextPtr();
            out += ' ';
            out += value;
            out += "?>";
            out += eol;
            return false;
        case COMMENT_NODE:
            out += "<!--";
            out += value;
            out += "-->";
            return false;
        default: return false;
    }
}

void CNode::closeMarkup(std::string& out) {
    out += "</";
    out += GetTextPtr();
    out += '>';
}

// Without recursion, so that trees of any depth are written.
void CNode::save(std::string& out, const char* eol) {
    CNode* node = this;
    while (node) {
        if (node->openMarkup(out, eol)) {
            node = node->FirstChildPtr();
            continue;
        }
        while (node != this && !node->NextSiblingPtr()) {
            node = node->ParentPtr();
            node->closeMarkup(out);
        }
        node = node == this ? nullptr : node->NextSiblingPtr();
    }
}

bool CNode::SaveEx(TPtr<CFile> file) {
    clearError();
    SetError(0);
    if (!file) return false;
    if (!file->OpenOutput()) {
        SetError(file->Error());
        return false;
    }
    std::string markup;
    save(markup, file->EOLDelim());
    if (!file->WriteBlock(markup.data(), uint32_t(markup.size()))) SetError(file->Error());
    if (!file->Close() && !Error()) SetError(file->Error());
    return Error() == 0;
}

bool CNode::SaveEx(TPtr<CBlock> block) {
    clearError();
    SetError(0);
    if (!block) return false;
    std::string markup;
    save(markup, "\n");
    block->Free();
    block->AddString(markup.c_str());
    block->SetDirty(false);
    return Error() == 0;
}

bool CNode::SaveEx(TPtr<CStrList> list) {
    clearError();
    SetError(0);
    if (!list) return false;
    std::string markup;
    save(markup, "\n");
    list->Flush();
    size_t start = 0;
    while (start <= markup.size()) {
        size_t end = markup.find('\n', start);
        if (end == std::string::npos) end = markup.size();
        std::string line = markup.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The text after the last line end is a line only when it holds something.
        if (end < markup.size() || !line.empty()) list->StrInsert(line.c_str(), atTail);
        start = end + 1;
    }
    return Error() == 0;
}

bool CNode::Save(const char* name) {
    if (!name) return false;
    return SaveEx(TPtr<CFile>(new CFile(name)));
}
