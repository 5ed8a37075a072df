// Lines of words in a fixed pseudo-random order, for the benchmarks that measure text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace bench {

inline constexpr const char* const kWords[] = {
    "the",  "book",  "topic", "window", "canvas", "Zintra", "script", "region",
    "font", "print", "page",  "glyph",  "42",     "draw",   "text,",  "lines."};
inline constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// count texts: lines of words cut to length characters, or (length 0) single words.
inline std::vector<std::string> WordTexts(int32_t count, size_t length) {
    std::mt19937 draw(7);
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
        if (length == 0) {
            out.emplace_back(kWords[draw() % kWordCount]);
            continue;
        }
        std::string line;
        while (line.size() < length) line += std::string(kWords[draw() % kWordCount]) + " ";
        out.push_back(line.substr(0, length));
    }
    return out;
}

}  // namespace bench
