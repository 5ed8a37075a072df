// What the independent reader tests/data/riff_reader.py sees in a chunk file: one line per part.
// Tests compare our writers' bytes with it rather than with our own reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tltest {

inline std::vector<std::string> RiffDescribe(const std::string& path) {
    const std::string command = "python3 " TL_TEST_DATA "/riff_reader.py '" + path + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        lines.push_back(text);
    }
    EXPECT_EQ(pclose(pipe), 0);
    return lines;
}

}  // namespace tltest
