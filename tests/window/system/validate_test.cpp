// Validators: what the collected keystrokes give through a format, and formats that would be
// unsafe or ambiguous in printf, which leave the text as typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/system/controls/validate.h"

namespace validate_test {

// Size must be at least 1, because Value writes nothing for 0 and the string would have no end.
// The buffer starts full of x, so stale characters show up if Value fails to terminate its text.
std::string valueOf(CValidate& v, int16_t size = 1024) {
    std::vector<char> buffer(size_t(size), 'x');
    v.Value(buffer.data(), size);
    return std::string(buffer.data());
}

void type(CValidate& v, const std::string& keys) {
    for (char c : keys) EXPECT_TRUE(v.IsValid(c));
}

TEST(Validate, FormatsWhatWasTyped) {
    struct Case {
        const char* name;
        const char* format;
        const char* keys;
        const char* value;
    };
    // From "two conversions" on, the formats are refused and the typed text comes back as it is.
    // With nothing typed, the brackets are left out as well.
    const std::vector<Case> cases = {
        {"no format", nullptr, "abc", "abc"},
        {"empty format", "", "abc", "abc"},
        {"brackets", "[%s]", "abc", "[abc]"},
        {"percent signs kept", "%%%s%%", "abc", "%abc%"},
        {"width", "<%5s>", "abc", "<  abc>"},
        {"left width", "<%-5s>", "abc", "<abc  >"},
        {"precision", "%.2s", "abc", "ab"},
        {"nothing typed", nullptr, "", ""},
        {"nothing typed, format", "[%s]", "", ""},
        {"two conversions", "%s%s", "abc", "abc"},
        {"count conversion", "%n%s", "abc", "abc"},
        {"huge width", "%99999s", "abc", "abc"},
        {"huge precision", "%.99999s", "abc", "abc"},
        {"number conversion", "%d", "abc", "abc"},
        {"no conversion", "plain", "abc", "abc"},
        {"lone percent", "%s%", "abc", "abc"},
        {"width beyond the value", "%1024s", "abc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CValidate v(c.format);
        v.BeginValidate();
        type(v, c.keys);
        EXPECT_EQ(valueOf(v), c.value);
    }
}

TEST(Validate, ValueIsCutToTheBuffer) {
    CValidate v(nullptr);
    // Four characters are typed: a size of 3 has room for two and the terminator, a size of 1 for
    // the terminator alone, and a size of 0 must leave the buffer untouched.
    type(v, "abcd");
    EXPECT_EQ(valueOf(v, 3), "ab");
    EXPECT_EQ(valueOf(v, 1), "");
    char untouched = 'x';
    v.Value(&untouched, 0);
    EXPECT_EQ(untouched, 'x');
}

TEST(Validate, WideFormatStaysWithinTheWorkArea) {
    // The width pads abc to 1023 characters, 1020 blanks and the three letters, so the exclamation
    // mark no longer fits and is cut.
    CValidate v("%1023s!");
    type(v, "abc");
    std::string value = valueOf(v);
    EXPECT_EQ(value.size(), 1023u);
    EXPECT_EQ(value.substr(1020), "abc");
}

TEST(Validate, BeginValidateStartsAfresh) {
    CValidate v("[%s]");
    type(v, "old");
    v.BeginValidate();
    type(v, "new");
    EXPECT_EQ(valueOf(v), "[new]");
}

TEST(Validate, KeepsAtMostItsLimit) {
    CValidate v(nullptr);
    type(v, std::string(CValidate::maxData, 'k'));
    // A key past the limit is refused and leaves the collected text unchanged.
    EXPECT_FALSE(v.IsValid('z'));
    std::string value = valueOf(v);
    EXPECT_EQ(value, std::string(CValidate::maxData, 'k'));
}

TEST(Validate, Identity) {
    CValidate v(nullptr);
    EXPECT_EQ(v.Ima(), 183);
    EXPECT_TRUE(v.Isa(183));
    EXPECT_TRUE(v.Isa(iAtom));
    EXPECT_EQ(v.EditWindow(), nullptr);
}

}  // namespace validate_test
