// What the server reads of a request: the command of its request line and the attributes of its
// request element.
#include "app/server/request.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Values = std::map<std::string, std::string>;

// The value the element gives for each name of the map, "(missing)" where it gives none.
Values valuesOf(const std::string& line, const Values& names) {
    RequestElement element;
    // A failed parse comes back as a map with the one key "(no element)", which no expected map
    // holds, so the comparison fails and prints the line that was refused.
    if (!element.Parse(line)) return {{"(no element)", line}};
    Values values;
    // Only the names in the map are asked for, so an attribute of the line that the map leaves out
    // goes unchecked.
    for (const auto& [name, ignored] : names) {
        std::string value;
        // Get's result, not the text, tells a missing name from an empty value: id='' gives "",
        // while ID='1' gives "(missing)" for "id".
        values[name] = element.Get(name, value) ? value : "(missing)";
    }
    return values;
}

TEST(RequestElements, NamesMatchExactlyAndValuesAreDecoded) {
    const struct {
        const char* name;
        std::string line;
        Values expected;
    } cases[] = {
        // Read as plain text, "id" would be found inside "idle" and give " user=".
        {"a name inside a value", "<request op='ob' book='idle' user='y' id='z'/>",
         {{"book", "idle"}, {"user", "y"}, {"id", "z"}}},
        {"a name inside another name", "<request op='sb' idx='1' dom='d' exp='x' id='i'/>",
         {{"id", "i"}, {"dom", "d"}, {"exp", "x"}}},
        {"a value holding another pair", "<request book='a id=&apos;b&apos;' user='u'/>",
         {{"book", "a id='b'"}, {"id", "(missing)"}, {"user", "u"}}},
        {"escapes", "<request key='&lt;a&gt; &amp;amp; &quot;q&quot; &#10;&#x41;' id='1'/>",
         {{"key", "<a> &amp; \"q\" \nA"}, {"id", "1"}}},
        {"double quotes and blanks", "<request op =\"ul\"  loc = \"7\" id='x'/>",
         {{"op", "ul"}, {"loc", "7"}, {"id", "x"}}},
        {"an empty value", "<request id='' book='b'/>", {{"id", ""}, {"book", "b"}}},
        {"written twice, the first counts", "<request id='1' id='2'/>", {{"id", "1"}}},
        {"a case that differs", "<request ID='1'/>", {{"id", "(missing)"}}},
        {"not at the line's start, any case", "  x <REQUEST id='1'>", {{"id", "1"}}},
        {"an element with lines after it", "<request op='cr' type='49' id='9'>",
         {{"type", "49"}, {"id", "9"}}},
        {"pairs after a broken one are missing", "<request book='b' user=u id='i'/>",
         {{"book", "b"}, {"user", "(missing)"}, {"id", "(missing)"}}},
        {"an unclosed quote", "<request book='b id='i'", {{"book", "b id="}, {"id", "(missing)"}}},
        {"the element's end", "<request book='b'/> id='i'", {{"book", "b"}, {"id", "(missing)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected map serves twice, for the names to ask and for the answers. With the
        // unclosed quote, book's value runs to the quote before i, giving "b id=", and no pair is
        // left for id.
        EXPECT_EQ(valuesOf(c.line, c.expected), c.expected);
    }
    // An escaped value longer than 64 KiB.
    const std::string longValue(70000, 'x');
    // The "" beside key only fills the map, as valuesOf ignores it. The five characters of &amp;
    // decode to one, so 70001 characters are expected, above the 65536 of 64 KiB.
    EXPECT_EQ(valuesOf("<request key='&amp;" + longValue + "'/>", {{"key", ""}}),
              (Values{{"key", "&" + longValue}}));
    RequestElement none;
    // The element's name has to end after "request"; a longer name that starts with it does not
    // count.
    EXPECT_FALSE(none.Parse("<requests id='1'/>"));
    // Without the opening "<" there is no element, even though the name and a pair are there.
    EXPECT_FALSE(none.Parse("request id='1'"));
}

TEST(RequestLines, CommandsAndHttpRequests) {
    const struct {
        const char* line;
        bool command;
        // Expected in upper case however the line writes it: "/fp/" gives "FP". It may be empty
        // for a command too, as in "TOLVANE?".
        const char* code;
        // What follows the slash after the code, up to the blanks before the version, with its
        // case and bars kept: "ob/extra   HTTP/1.0" gives "extra".
        const char* text;
    } cases[] = {
        {"KIV /OB HTTP/1.0", true, "OB", ""},
        {"KIV   TOLVANE?ob/extra   HTTP/1.0", true, "OB", "extra"},
        {"KIV TOLVANE?XY HTTP/1.0", true, "XY", ""},
        {"KIV /fp/|report|2024 HTTP/1.0", true, "FP", "|report|2024"},
        {"KIV /TE/Home.onRefresh HTTP/1.0", true, "TE", "Home.onRefresh"},
        {"KIV TOLVANE? HTTP/1.0", true, "", ""},
        // Neither form: HTTP requests.
        {"KIV /TOLVANE?OB HTTP/1.0", false, "", ""},
        {"KIV /OBX HTTP/1.0", false, "", ""},
        {"KIV /index.html HTTP/1.0", false, "", ""},
        {"GET /OB HTTP/1.0", false, "", ""},
        {"GET TOLVANE?OB HTTP/1.0", false, "", ""},
        {"kiv /OB HTTP/1.0", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLine line = CommandLine::Of(c.line);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(line.code, c.code);
        EXPECT_EQ(line.text, c.text);
    }
}

}  // namespace
