// Lines put into a line of text at a column, as a paste or a drop puts them: the line's head
// before the column goes before the first of them and its tail after the last. A joined line
// longer than the editor's longest line is cut as the clipboard cuts its own lines
// (System::ClipPieces): from 512 bytes on at a blank, which goes, and after 1023 bytes between
// characters; so nothing is lost and every line can be stored. GUI thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace splicing {

// The lines that replace the line, and where the put text begins and ends in them: a line
// index from 0 and a byte column.
struct aSpliced {
    std::vector<std::string> lines;
    int32_t begLine = 0;
    int32_t begCol = 0;
    int32_t endLine = 0;
    int32_t endCol = 0;
};

// Added must hold at least one line.
aSpliced Join(const std::string& head, const std::vector<std::string>& added,
              const std::string& tail);

}  // namespace splicing
