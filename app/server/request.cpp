/*
 * Takes a request apart by moving an index over string views. CommandLine::Of splits the request
 * line at blanks and looks only at the first two words; RequestElement::Parse walks name, equals
 * sign and quoted value in turn and fills the list that Get searches. The views point into the
 * caller's text, so what must outlive the call is copied into strings.
 */
#include "app/server/request.h"

#include <algorithm>
#include <cstring>

#include "base/core/strings.h"

namespace {

// The closing blank keeps a longer element name, such as "<requests ", from matching.
constexpr std::string_view kElement = "<request ";
constexpr std::string_view kCommandPrefix = "TOLVANE?";
// The longest code read from a "TOLVANE?" target; no code is nearly that long.
constexpr size_t kLongestCode = 127;

void skipBlanks(std::string_view text, size_t& at) {
    while (at < text.size() && IsBlank(text[at])) ++at;
}

// std::strchr also finds the terminating zero, so a zero byte ends a name too.
bool nameChar(char c) { return !IsBlank(c) && !std::strchr("='\"<>/", c); }

// The blank-separated words of a line.
std::vector<std::string_view> wordsOf(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    for (;;) {
        skipBlanks(line, at);
        if (at == line.size()) return words;
        const size_t start = at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        words.push_back(line.substr(start, at - start));
    }
}

std::string upper(std::string_view text) {
    std::string code(text);
    for (char& c : code) c = AsciiUpper(c);
    return code;
}

}  // namespace

bool RequestElement::Parse(std::string_view line) {
    attributes_.clear();
    const size_t found = FindNoCase(line, kElement);
    if (found == std::string_view::npos) return false;
    size_t at = found + kElement.size();
    for (;;) {
        skipBlanks(line, at);
        const size_t start = at;
        while (at < line.size() && nameChar(line[at])) ++at;
        if (at == start) return true;
        const std::string_view name = line.substr(start, at - start);
        skipBlanks(line, at);
        if (at == line.size() || line[at] != '=') return true;
        ++at;
        skipBlanks(line, at);
        if (at == line.size() || (line[at] != '\'' && line[at] != '"')) return true;
        const char quote = line[at++];
        // Only the kind of quote that opened the value ends it, so "it's" stays whole. The search
        // runs before decoding, so an encoded quote ends nothing.
        const size_t end = line.find(quote, at);
        if (end == std::string_view::npos) return true;
        std::string dummy;
        if (!Get(name, dummy)) {
            attributes_.emplace_back(name, DecodedXML(line.substr(at, end - at)));
        }
        at = end + 1;
    }
}

bool RequestElement::Get(std::string_view name, std::string& value) const {
    for (const auto& [attribute, text] : attributes_) {
        if (attribute == name) {
            value = text;
            return true;
        }
    }
    return false;
}

CommandLine CommandLine::Of(std::string_view requestLine) {
    CommandLine line;
    const std::vector<std::string_view> words = wordsOf(requestLine);
    if (words.size() < 2 || words[0] != "KIV") return line;
    std::string_view target = words[1];
    std::string_view code;
    if (target.starts_with(kCommandPrefix)) {
        target.remove_prefix(kCommandPrefix.size());
        // Without a "/" find gives npos, which the minimum turns into kLongestCode; substr then
        // stops at the target's end.
        code = target.substr(0, std::min(target.find('/'), kLongestCode));
    } else if (target.size() >= 3 && target[0] == '/' && (target.size() == 3 || target[3] == '/')) {
        // With the leading "/" gone, the search below finds the one after the code: "/te/a.b"
        // gives "TE" and "a.b", while "/te" leaves the text empty.
        target.remove_prefix(1);
        code = target.substr(0, 2);
    } else {
        return line;
    }
    line.command = true;
    line.code = upper(code);
    const size_t slash = target.find('/');
    if (slash != std::string_view::npos) line.text = std::string(target.substr(slash + 1));
    return line;
}
