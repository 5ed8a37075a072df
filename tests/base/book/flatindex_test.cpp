// The flat tables: every entry found again after the table grew past many sizes, texts that
// are prefixes of each other kept apart, a second add refused, and a cleared table empty.
#include <gtest/gtest.h>

#include <string>

#include "base/book/flatindex.h"

namespace {

TEST(FlatIndex, TextsAreFoundAgainAsTheTableGrowsAndAfterAClear) {
    TextIndex index;
    uint32_t value = 0;
    EXPECT_FALSE(index.find("", value));
    // Prefixes of one another, the empty text and texts that differ in one byte.
    std::string text;
    for (uint32_t i = 0; i < 3000; ++i) {
        ASSERT_TRUE(index.add(text, i)) << i;
        text += char('a' + i % 26);
    }
    ASSERT_TRUE(index.add("abd", 3000));
    EXPECT_FALSE(index.add("ab", 9));
    EXPECT_EQ(index.size(), 3001u);
    text.clear();
    for (uint32_t i = 0; i < 3000; ++i) {
        ASSERT_TRUE(index.find(text, value)) << i;
        ASSERT_EQ(value, i);
        text += char('a' + i % 26);
    }
    ASSERT_TRUE(index.find("abd", value));
    EXPECT_EQ(value, 3000u);
    EXPECT_FALSE(index.find("abe", value));
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.find("ab", value));
    EXPECT_TRUE(index.add("ab", 7));
    ASSERT_TRUE(index.find("ab", value));
    EXPECT_EQ(value, 7u);
}

TEST(FlatIndex, LocationsAreFoundAgainAsTheTableGrowsAndAfterAClear) {
    LocationIndex index;
    uint32_t value = 0;
    // Locations that are multiples of one size, as nodes are.
    for (uint32_t i = 1; i <= 5000; ++i) ASSERT_TRUE(index.add(i * 64, i));
    EXPECT_FALSE(index.add(64, 9));
    EXPECT_EQ(index.size(), 5000u);
    for (uint32_t i = 1; i <= 5000; ++i) {
        ASSERT_TRUE(index.find(i * 64, value)) << i;
        ASSERT_EQ(value, i);
    }
    EXPECT_FALSE(index.find(65, value));
    index.clear();
    EXPECT_FALSE(index.find(64, value));
    EXPECT_EQ(index.size(), 0u);
}

}  // namespace
