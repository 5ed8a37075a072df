/*
 * Checks a set of small numbers, 0 to 127: membership and subsets, the set operators with their
 * assigning forms, and the assertion that ends the process for a larger element. The helper builds
 * operands from a list, member by member, and results are compared as whole sets.
 */
#include "language/compiler/bitset.h"

#include <gtest/gtest.h>

namespace {

CBitset set(std::initializer_list<uint16_t> members) {
    CBitset s;
    for (uint16_t m : members) s.Set(m, true);
    return s;
}

TEST(Bitset, MembersAndSubsets) {
    const CBitset five(5);
    EXPECT_TRUE(five.In(5));
    EXPECT_FALSE(five.In(6));
    EXPECT_TRUE(CBitset().Empty());
    // Read In from the receiver: {1, 2} holds {2}, but {2} does not hold {1, 2}. An empty argument
    // is held by both sets tried, the empty one included.
    EXPECT_TRUE(set({1, 2}).In(CBitset(2)));
    EXPECT_FALSE(CBitset(2).In(set({1, 2})));
    EXPECT_TRUE(CBitset().In(CBitset()));
    EXPECT_TRUE(set({1, 2}).In(CBitset()));
    CBitset ends = set({0, 127});
    EXPECT_TRUE(ends.Test(0) && ends.Test(127));
    EXPECT_FALSE(ends.Test(1) || ends.Test(126));
    ends.Set(0, false);
    EXPECT_FALSE(ends.Test(0));
    ends.Clear();
    EXPECT_TRUE(ends.Empty());
}

TEST(Bitset, Operations) {
    EXPECT_EQ(set({1, 2}) - set({2, 3}), CBitset(1));
    EXPECT_EQ(CBitset(1) + CBitset(1), CBitset(1));
    EXPECT_EQ(set({1, 2}) & set({2, 3}), CBitset(2));
    EXPECT_EQ(set({1, 2}) | set({2, 3}), set({1, 2, 3}));
    EXPECT_NE(set({1, 2}), set({1, 3}));
    // Members in different words of the packed set.
    EXPECT_EQ(CBitset(31) + CBitset(32) + CBitset(64) + 96, set({31, 32, 64, 96}));
    CBitset s = set({1, 2});
    const CBitset result = s -= CBitset(1);
    EXPECT_EQ(s, CBitset(2));
    EXPECT_EQ(result, s);
    s += CBitset(100);
    s &= set({100, 101});
    EXPECT_EQ(s, CBitset(100));
    s |= CBitset(7);
    EXPECT_EQ(s, set({7, 100}));
}

TEST(BitsetDeath, ElementsFrom128AreRefused) {
    EXPECT_DEATH(CBitset(128), "_i < maxElm");
    CBitset s;
    EXPECT_DEATH(s.Set(200, true), "_i < maxElm");
}

}  // namespace
