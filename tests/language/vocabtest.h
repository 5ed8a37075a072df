// Helpers of the vocabulary tests: a runtime's source lines from texts.
#pragma once
#include <string>
#include <vector>

#include "base/core/strlist.h"

namespace zintratest {

inline TPtr<CStrList> Lines(const std::vector<std::string>& lines) {
    TPtr<CStrList> list = new CStrList;
    for (const std::string& line : lines) list->StrInsert(line.c_str(), atTail);
    return list;
}

}  // namespace zintratest
