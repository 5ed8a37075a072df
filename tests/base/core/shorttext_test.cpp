/*
 * Runs one table of texts, sized around ShortText::kInline, through construction, copy, move,
 * assignment and assignment from itself, and compares the results with a std::string holding the
 * expected bytes. ExpectText is the shared check, so a new way of changing a ShortText needs one
 * more call to it. Null is tested apart, since the table's std::string cannot hold it.
 */
#include "base/core/shorttext.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Texts on both sides of the inline limit, each checked after every way of making and
// changing a ShortText: the bytes, the size and the terminating zero must survive each.
struct TextCase {
    const char* name;
    std::string text;
};

const TextCase kTexts[] = {
    {"empty", ""},
    {"one byte", "a"},
    {"one short of the limit", std::string(ShortText::kInline - 1, 'b')},
    {"at the limit", std::string(ShortText::kInline, 'c')},
    {"one past the limit", std::string(ShortText::kInline + 1, 'd')},
    {"long", std::string(1000, 'e')},
    {"UTF-8 bytes", "\xC3\xA9t\xC3\xA9 \xC3\xBC \xFF"},
};

void ExpectText(const ShortText& got, const std::string& expected) {
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_EQ(got.empty(), expected.empty());
    EXPECT_EQ(got.str(), expected);
    EXPECT_EQ(got.c_str()[expected.size()], '\0');
    EXPECT_EQ(std::string(got.begin(), got.end()), expected);
}

TEST(ShortText, KeepsEveryTextThroughEachWayOfMakingIt) {
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        const ShortText made(c.text.c_str());
        ExpectText(made, c.text);
        ShortText copied(made);
        ExpectText(copied, c.text);
        ShortText moved(std::move(copied));
        ExpectText(moved, c.text);
        // A moved-from ShortText must be empty, which is stricter than the valid but unspecified
        // state the standard library promises for its own types.
        ExpectText(copied, "");
        ShortText assigned("something else, longer than the inline room");
        assigned = made;
        ExpectText(assigned, c.text);
        ShortText moveAssigned("x");
        moveAssigned = std::move(assigned);
        ExpectText(moveAssigned, c.text);
        ShortText reassigned(c.text.c_str());
        reassigned.assign("short");
        ExpectText(reassigned, "short");
        reassigned.assign(c.text.c_str());
        ExpectText(reassigned, c.text);
    }
}

TEST(ShortText, NullIsTheEmptyText) {
    ExpectText(ShortText(nullptr), "");
    ExpectText(ShortText(), "");
    ShortText text("abc");
    text.assign(nullptr);
    ExpectText(text, "");
}

// A text assigned a part of itself, inline and on the heap.
TEST(ShortText, TakesAPartOfItsOwnText) {
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        ShortText text(c.text.c_str());
        // The view points into the text's own storage, so assign must not free or overwrite that
        // storage before the bytes are taken. The 1000-byte text keeps its last 500 bytes; "a" has
        // 1 / 2 = 0 and is assigned the whole of itself.
        text.assign(text.view().substr(text.size() / 2));
        ExpectText(text, c.text.substr(c.text.size() / 2));
        const ShortText& same = text;
        text = same;
        ExpectText(text, c.text.substr(c.text.size() / 2));
    }
}

}  // namespace
