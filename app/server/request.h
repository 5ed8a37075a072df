// What the book server reads of a request: the command its request line names, and the
// attributes of the request element of its body.
//
// The element is "<request" followed by name='value' (or name="value") pairs. Clients write every
// value as XML attribute text, so "&amp;", "&lt;", "&apos;", "&#10;" and the other references are
// decoded; a name matches only itself, never a part of another name or of a value. Parsing stops
// at the end of the element or at the first pair that is not well formed: the pairs before it
// count, the rest are missing.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class RequestElement {
public:
    // The element that begins at the first "<request " (any case) of the line; false when the
    // line holds none.
    bool Parse(std::string_view line);
    // The decoded value of the attribute of exactly that name (the first, when written twice);
    // false when the element lacks it.
    bool Get(std::string_view name, std::string& value) const;

private:
    std::vector<std::pair<std::string, std::string>> attributes_;
};

// The command of a request line, or none. A KIV request whose target is "TOLVANE?" followed by
// the code, or "/" followed by a code of two characters, names a command; the code is
// upper-cased and ends at a "/", after which comes the text that FP and TE take. Every other
// request (another method, or another target) is an HTTP request.
struct CommandLine {
    bool command = false;
    std::string code;
    std::string text;

    static CommandLine Of(std::string_view requestLine);
};
