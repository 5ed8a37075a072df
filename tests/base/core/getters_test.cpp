// The getter pairs of other versions of these classes take a copy flag; here a text is either a
// copy (std::string) or the object's own (...Ptr). A call written with the flag must not compile
// into another overload, such as a line number.
#include <gtest/gtest.h>

#include "base/core/args.h"
#include "base/core/file.h"
#include "base/core/record.h"
#include "base/core/strlist.h"
#include "base/core/tree.h"
#include "tests/support/compiles.h"

namespace {

static_assert(!COMPILES(CStrList, StrItem(false)));
static_assert(!COMPILES(CStrList, StrItem(true)));
static_assert(!COMPILES(CStrList, StrItem(0, false)));
static_assert(!COMPILES(CStrList, StrItem(2, true)));
static_assert(!COMPILES(CStrItem, GetString(false)));
static_assert(!COMPILES(CRecord, GetDelimStr(false)));
static_assert(!COMPILES(CRecord, GetDelimStrD(false)));
static_assert(!COMPILES(CRecord, GetTemplate(false)));
static_assert(!COMPILES(CFile, Name(false)));
static_assert(!COMPILES(CTree, GetText(false)));
static_assert(!COMPILES(CTree, GetSort(false)));
static_assert(!COMPILES(CArgs, Arg(1, false)));
// The forms that stay.
static_assert(COMPILES(CStrList, StrItem(1)));
static_assert(COMPILES(CStrList, StrItem()));

// The line-number forms are untouched by the refused flag forms, whatever integer they get.
TEST(GetterPairs, LineNumbersStillSelectLines) {
    CStrList list;
    for (const char* line : {"one", "two", "three"}) list.StrInsert(line, atTail);
    const int16_t shortLine = 2;
    const int64_t wideLine = 3;
    EXPECT_EQ(list.StrItem(1), "one");
    EXPECT_EQ(list.StrItem(shortLine), "two");
    EXPECT_EQ(list.StrItem(int32_t(wideLine)), "three");
    EXPECT_EQ(list.StrItem(-1), "three");
    EXPECT_EQ(list.StrItem(), "three");
    char buffer[8];
    EXPECT_TRUE(list.StrItem(1, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "one");
}

}  // namespace
