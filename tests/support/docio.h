// Helpers of the document load and save tests: trees written out as comparable text, texts
// loaded into fresh documents, files in a folder of their own.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "base/core/block.h"
#include "base/dom/document.h"
#include "base/dom/namednodemap.h"
#include "tests/support/scratch.h"

namespace docio {

// One line per node in document order: the depth, the node type, the name, the namespace URI
// in braces and the value in brackets; an element's attributes follow it, one line each.
inline void dumpNode(CNode* node, int32_t depth, std::string& out) {
    auto line = [&out, depth](CNode* n, const char* mark) {
        out += std::string(size_t(depth) * 2, ' ') + mark + std::to_string(n->NodeType()) + " " +
               n->NodeNamePtr();
        if (n->NamespaceURIPtr() && *n->NamespaceURIPtr()) {
            out += std::string(" {") + n->NamespaceURIPtr() + "}";
        }
        if (n->NodeValuePtr()) out += std::string(" [") + n->NodeValuePtr() + "]";
        out += '\n';
    };
    line(node, "");
    if (CNamedNodeMap* map = node->AttributesPtr()) {
        for (uint32_t i = 0; i < map->Length(); ++i) line(map->ItemPtr(i), "@");
    }
    for (CNode* c = node->FirstChildPtr(); c; c = c->NextSiblingPtr()) dumpNode(c, depth + 1, out);
}

inline std::string dump(CNode* node) {
    std::string out;
    dumpNode(node, 0, out);
    return out;
}

inline TPtr<CBlock> blockOf(const std::string& text) { return new CBlock(text.c_str(), 0); }

// The document's markup in a block, as text; empty when the save fails.
inline std::string saved(CDocument& doc) {
    TPtr<CBlock> block = new CBlock;
    if (!doc.SaveEx(block)) return "";
    return block->ToString();
}

// Files in a folder of the test's own.
using TempDir = tltest::ScratchDir;
using tltest::ReadText;
using tltest::WriteText;

}  // namespace docio
