// What the independent reader tests/data/riff_reader.py sees in a chunk file: one line per part.
// Tests compare our writers' bytes with it rather than with our own reader.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child.h"

namespace tltest {

inline std::vector<std::string> RiffDescribe(const std::string& path) {
    const std::string command = "python3 " TL_TEST_DATA "/riff_reader.py '" + path + "'";
    std::vector<std::string> lines;
    std::istringstream out(CommandOutput(command));
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

}  // namespace tltest
