#include "window/editing/splice.h"

#include <algorithm>
#include <utility>

#include "base/core/assert.h"
#include "window/editing/wrap.h"
#include "window/system/events/helpers.h"

namespace splicing {

namespace {

// A place in a joined line before it was cut: the line and the byte offset.
struct aPlace {
    size_t line = 0;
    size_t offset = 0;
};

// The joined line as the lines it becomes, with where its offset lands among them (appended
// to out; a dropped blank lands at the end of the piece before it).
void cutInto(const std::string& joined, const std::vector<aPlace>& places, size_t line,
             std::vector<std::string>& out, std::vector<std::pair<int32_t, int32_t>>& landed) {
    std::vector<System::aClipPiece> pieces;
    if (joined.size() > size_t(CWrapText::kLongestLine)) pieces = System::ClipPieces(joined);
    if (pieces.empty()) pieces.push_back({0, joined});
    const size_t first = out.size();
    for (const System::aClipPiece& piece : pieces) out.push_back(piece.text);
    for (size_t p = 0; p < places.size(); ++p) {
        if (places[p].line != line) continue;
        size_t k = 0;
        while (k + 1 < pieces.size() &&
               places[p].offset > pieces[k].offset + pieces[k].text.size()) {
            ++k;
        }
        const size_t column =
            places[p].offset > pieces[k].offset ? places[p].offset - pieces[k].offset : 0;
        landed[p] = {int32_t(first + k), int32_t(std::min(column, pieces[k].text.size()))};
    }
}

}  // namespace

aSpliced Join(const std::string& head, const std::vector<std::string>& added,
              const std::string& tail) {
    TL_ASSERT_AS(!added.empty(), "added");
    std::vector<std::string> joined = added;
    joined.front() = head + joined.front();
    const size_t last = joined.size() - 1;
    const size_t endOffset = joined[last].size();
    joined[last] += tail;
    const std::vector<aPlace> places = {{0, head.size()}, {last, endOffset}};
    std::vector<std::pair<int32_t, int32_t>> landed(places.size());
    aSpliced spliced;
    for (size_t n = 0; n < joined.size(); ++n) cutInto(joined[n], places, n, spliced.lines, landed);
    spliced.begLine = landed[0].first;
    spliced.begCol = landed[0].second;
    spliced.endLine = landed[1].first;
    spliced.endCol = landed[1].second;
    return spliced;
}

}  // namespace splicing
