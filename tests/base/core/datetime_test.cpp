/*
 * Checks dates and times against a calendar printed by a Python script, against the C runtime's
 * local time and against values worked out by hand. Dates meet in the day number, which is 1 for 1
 * January of the year 0: the tests build a date from parts, from that number or from text and
 * expect the same number back. Times meet in a signed count of seconds that may go below zero or
 * past one day. The script's rows are loaded once and shared, while checks that change the
 * process's time base run in child processes and hand their mismatches back as text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/datetime.h"

namespace {

// One date as Python's calendar describes it (see tests/data/calendar_reference.py).
struct Reference {
    // Counted from 1 for 1 January of the year 0, so 1 January of the year 1 is 367.
    uint32_t day;
    uint32_t year;
    uint32_t month;
    uint32_t dayOfMonth;
    uint32_t dayOfYear;
    // From 1 for Sunday to 7 for Saturday.
    uint32_t weekday;
    // Weeks start on Sunday, so the first week of a month may be shorter than seven days.
    uint32_t weekOfMonth;
    uint32_t weekOfYear;
    bool leap;
    uint32_t daysInMonth;
    // The date written in each layout, indexed by the DATEFORMAT value from 0 to 9.
    std::string layouts[10];
};

// Empty parts in the middle are kept, but getline yields none after a closing separator: "a|b|"
// gives two parts, and an empty line gives none.
std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

std::vector<Reference> loadReference() {
    const std::string command = "python3 " TL_TEST_DATA "/calendar_reference.py";
    // A missing python3 does not show here, since popen only starts a shell; it shows as an exit
    // status other than 0 at pclose.
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<Reference> refs;
    if (!pipe) return refs;
    // A row has to fit in here with its newline; a longer one would arrive in pieces.
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const std::vector<std::string> f = split(text, '|');
        // Eight numbers, the leap mark, the days in the month and ten layouts make 20; a row with
        // another count is passed over.
        if (f.size() != 20) continue;
        Reference r{};
        // The order must match the script's columns, because the loop below fills the fields by
        // position alone.
        uint32_t* numbers[] = {&r.day,       &r.year,    &r.month,       &r.dayOfMonth,
                               &r.dayOfYear, &r.weekday, &r.weekOfMonth, &r.weekOfYear};
        for (size_t i = 0; i < 8; ++i) *numbers[i] = uint32_t(std::stoul(f[i]));
        r.leap = f[8] == "1";
        r.daysInMonth = uint32_t(std::stoul(f[9]));
        for (size_t i = 0; i < 10; ++i) r.layouts[i] = f[10 + i];
        refs.push_back(r);
    }
    // Counts against whichever test asks for the rows first. It does not stop that test, and the
    // rows read so far are still returned.
    EXPECT_EQ(pclose(pipe), 0);
    return refs;
}

const std::vector<Reference>& reference() {
    // Loaded on the first call, so the script runs at most once in a process, and not at all if no
    // test asks.
    static const std::vector<Reference> refs = loadReference();
    return refs;
}

// Days of the 400-year cycle: the calendar, weekdays included, repeats after it.
constexpr uint32_t kCycle = 146097;

TEST(DateCalendar, AgreesWithPythonsCalendar) {
    const std::vector<Reference>& refs = reference();
    // Without a lower bound, a script that printed little or nothing would let the loop pass with
    // hardly a check.
    ASSERT_GT(refs.size(), 20000u);
    for (const Reference& r : refs) {
        SCOPED_TRACE(r.layouts[0]);
        // The parts go in as day, month, year. A wrong number here ends the test, while the checks
        // after it go on to the next row.
        TPtr<CDate> byParts = new CDate(r.dayOfMonth, r.month, r.year);
        ASSERT_EQ(byParts->Day(), r.day);
        // With two numbers the constructor takes the day of the year and the year.
        EXPECT_EQ(TPtr<CDate>(new CDate(r.dayOfYear, r.year))->Day(), r.day);
        CDate date(r.day);
        EXPECT_EQ(date.Year(), r.year);
        EXPECT_EQ(date.Month(), r.month);
        EXPECT_EQ(date.DayOfMonth(), r.dayOfMonth);
        EXPECT_EQ(date.DayOfYear(), r.dayOfYear);
        EXPECT_EQ(date.DayOfWeek(), r.weekday);
        EXPECT_EQ(date.WeekOfMonth(), r.weekOfMonth);
        EXPECT_EQ(date.WeekOfYear(), r.weekOfYear);
        // Counts blocks of seven days from day 1, whatever their weekday: day 7 is in week 1 and
        // day 8 in week 2.
        EXPECT_EQ(date.Week(), (r.day - 1) / 7 + 1);
        EXPECT_EQ(date.IsLeap(), r.leap);
        EXPECT_EQ(date.DaysInMonth(), r.daysInMonth);
    }
}

TEST(DateCalendar, LayoutsWriteAndReadBackAsPythonWritesThem) {
    const std::vector<Reference>& refs = reference();
    ASSERT_FALSE(refs.empty());
    // Takes every seventh row, each in all ten layouts.
    for (size_t i = 0; i < refs.size(); i += 7) {
        const Reference& r = refs[i];
        CDate date(r.day);
        for (int32_t layout = 0; layout < 10; ++layout) {
            SCOPED_TRACE(r.layouts[layout]);
            EXPECT_EQ(date.Formatted(DATEFORMAT(layout)), r.layouts[layout]);
            // Reads back the script's text, not the one just written, so a fault shared by writer
            // and parser cannot cancel itself out.
            CDate parsed(DATEFORMAT(layout), r.layouts[layout].c_str(), "/");
            EXPECT_EQ(parsed.Error(), 0u);
            EXPECT_EQ(parsed.Day(), r.day);
        }
    }
}

TEST(DateCalendar, YearZeroIsTheLeapYearBeforeTheYearOne) {
    EXPECT_EQ(CDate(1, 1, 0).Day(), 1u);
    // The year 0 has 366 days, so its last day is number 366 and the year 1 begins at 367.
    EXPECT_EQ(CDate(31, 12, 0).Day(), 366u);
    EXPECT_EQ(CDate(1, 1, 1).Day(), 367u);
    EXPECT_TRUE(CDate(1u).IsLeap());
    // January's 31 days and 29 more make 60, so day 60 is 29 February.
    EXPECT_EQ(CDate(60u).DayOfMonth(), 29u);
    EXPECT_EQ(CDate(1u).Formatted(dfWkdDayMon), "Sat 01 Jan, 0000");
    // The year 0 is the year 400 shifted by one cycle: weekdays and weeks included, which
    // puts January and February (counted as months of the year before) to the test.
    for (uint32_t day = 1; day <= 366; ++day) {
        CDate early(day);
        // 400 years hold 400 * 365 + 97 = 146097 days, which is exactly 20871 weeks; that is why
        // the weekdays match too.
        CDate later(day + kCycle);
        SCOPED_TRACE(later.Formatted(dfYearMonthDay));
        // Guards the comparison: had the shift landed outside the year 400, the checks below would
        // compare unrelated days.
        ASSERT_EQ(later.Year(), 400u);
        EXPECT_EQ(early.Year(), 0u);
        EXPECT_EQ(early.Month(), later.Month());
        EXPECT_EQ(early.DayOfMonth(), later.DayOfMonth());
        EXPECT_EQ(early.DayOfWeek(), later.DayOfWeek());
        EXPECT_EQ(early.WeekOfMonth(), later.WeekOfMonth());
        EXPECT_EQ(early.WeekOfYear(), later.WeekOfYear());
        EXPECT_EQ(early.DaysInMonth(), later.DaysInMonth());
    }
}

TEST(DateCalendar, KnownDates) {
    CDate friday(5, 1, 2001);
    EXPECT_EQ(friday.DayOfWeek(), 6u);
    EXPECT_EQ(friday.DayName(), "Friday");
    EXPECT_EQ(friday.MonthName(), "January");
    EXPECT_EQ(friday.Formatted(dfWkdMonDay), "Fri Jan 05, 2001");
    // A year divisible by 100 is a leap year only if 400 divides it as well, so 1900 and 2100 are
    // not and 2000 is.
    EXPECT_EQ(CDate(1, 2, 1900).DaysInMonth(), 28u);
    EXPECT_FALSE(CDate(1, 1, 2100).IsLeap());
    EXPECT_TRUE(CDate(1, 1, 2000).IsLeap());
    // July 2018 starts on a Sunday.
    EXPECT_EQ(CDate(7, 7, 2018).WeekOfMonth(), 1u);
    // The 7th is the Saturday that closes the first week; the 8th is a Sunday and opens the
    // second.
    EXPECT_EQ(CDate(8, 7, 2018).WeekOfMonth(), 2u);
}

TEST(DateValues, OutOfRangePartsAddUp) {
    EXPECT_EQ(CDate(31, 4, 2001).Day(), CDate(1, 5, 2001).Day());
    EXPECT_EQ(CDate(1, 13, 2000).Day(), CDate(1, 1, 2001).Day());
    // Month 25 is two full years and one month on from the start of 2000, hence January 2002.
    EXPECT_EQ(CDate(1, 25, 2000).Day(), CDate(1, 1, 2002).Day());
    EXPECT_EQ(CDate(0, 3, 2000).Day(), CDate(29, 2, 2000).Day());
    // 2000 has 366 days, so its day 367 is the first day of 2001.
    EXPECT_EQ(CDate(367, 2000).Day(), CDate(1, 1, 2001).Day());
    // The day number 0 is the day before the first; it still decomposes.
    CDate zero(0u);
    EXPECT_EQ(zero.Year(), 0u);
    EXPECT_EQ(zero.DayOfMonth(), 0u);
    EXPECT_EQ(zero.Week(), 1u);
    EXPECT_FALSE(zero.Formatted(dfWeekdayDayMonthName).empty());
}

TEST(DateValues, ADateBeyondTheLastDayNumberIsRefused) {
    // Twenty million years are about 7.3 thousand million days, more than the 4294967295 that a
    // day number can hold.
    CDate far(1, 1, 20000000);
    EXPECT_EQ(far.Error(), errDateRange);
    EXPECT_EQ(far.Day(), 0u);
    // The last day number still decomposes.
    CDate last(UINT32_MAX);
    // Building the date again from its own parts shows that taking the largest number apart did
    // not overflow on the way.
    EXPECT_EQ(last.Day(), CDate(last.DayOfMonth(), last.Month(), last.Year()).Day());
}

TEST(DateValues, IncMovesAndRefusesToLeaveTheRange) {
    CDate date(31, 12, 1999);
    EXPECT_EQ(date.Inc(1), CDate(1, 1, 2000).Day());
    // Starts from 1 January 2000: 365 days back is 1 January 1999, and one more is the last day of
    // 1998.
    EXPECT_EQ(date.Inc(-366), CDate(31, 12, 1998).Day());
    const uint32_t before = date.Day();
    // Inc will not go down to day 0, although a date can be constructed with it. The 0 returned
    // here means refusal, and the date keeps its old value.
    EXPECT_EQ(date.Inc(-int32_t(before)), 0u);
    EXPECT_EQ(date.Error(), errDateRange);
    EXPECT_EQ(date.Day(), before);
    CDate last(UINT32_MAX);
    // One more would wrap around to 0, so this end is refused in the same way.
    EXPECT_EQ(last.Inc(1), 0u);
    EXPECT_EQ(last.Day(), UINT32_MAX);
}

TEST(DateValues, ComparisonsAndDifferenceUseUnsignedDayNumbers) {
    const struct {
        uint32_t left, right;
        bool less, equal, greater;
        // The unsigned difference read as a signed number: 4294967295 - 1 = 4294967294, which
        // reads as -2. Its sign agrees with the comparisons only while the dates lie less than
        // 2^31 days apart.
        int32_t difference;
    } cases[] = {
        {730000, 730000, false, true, false, 0},
        {730000, 730010, true, false, false, -10},
        {730010, 730000, false, false, true, 10},
        // Above INT32_MAX the numbers still compare as the larger ones.
        {UINT32_MAX, 1, false, false, true, -2},
        {1, UINT32_MAX, true, false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " against " << c.right);
        CDate date(c.left);
        const TPtr<CDate> other = new CDate(c.right);
        EXPECT_EQ(date < other, c.less);
        EXPECT_EQ(date == other, c.equal);
        EXPECT_EQ(date > other, c.greater);
        EXPECT_EQ(date - other, c.difference);
    }
    CDate date(730000);
    // Against a null handle all three comparisons are false and the difference is 0, so neither a
    // 0 nor "not less and not greater" proves that two dates are equal.
    const TPtr<CDate> none;
    EXPECT_FALSE(date < none);
    EXPECT_FALSE(date == none);
    EXPECT_FALSE(date > none);
    EXPECT_EQ(date - none, 0);
}

TEST(DateText, SeparatorTakesTheFirstCharacter) {
    const struct {
        const char* text;
        char expect;
    } cases[] = {{"-", '-'}, {".x", '.'}, {"", '\0'}, {nullptr, '\0'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        CDate date(5, 1, 2001);
        // Only the first character is kept, and a null text sets the separator to '\0'.
        date.Separator(c.text);
        EXPECT_EQ(date.Separator(), c.expect);
    }
}

TEST(DateValues, IsLeapLeavesTheDateAlone) {
    CDate date(15, 6, 2004);
    const uint32_t day = date.Day();
    EXPECT_TRUE(date.IsLeap());
    // Asked twice, because a method that moved the date while working out the answer could still
    // be right the first time.
    EXPECT_TRUE(date.IsLeap());
    EXPECT_EQ(date.Day(), day);
}

TEST(DateText, MonthNames) {
    struct Case {
        const char* name;
        uint32_t month;
    };
    const std::string longName(sizeLine, 'j');
    // Comes to sizeLine - 1 characters, the longest text that leaves room for a NUL within
    // sizeLine. It still means January, since the letters after the first three are not checked.
    const std::string justShort = "Jan" + std::string(sizeLine - 4, 'x');
    const Case cases[] = {
        {"jan", 1},
        {"JANUARY", 1},
        {"Jan,", 1},
        {"dec", 12},
        {"Sept", 9},
        {"Ja", 0},
        {"", 0},
        {"xyz", 0},
        {"\xC3\xA4pr", 0},
        {nullptr, 0},
        {longName.c_str(), 0},
        {justShort.c_str(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        // 0 stands for no month and is the answer for short, unknown, overlong and null names
        // alike.
        EXPECT_EQ(CDate::Month(c.name), c.month);
    }
}

TEST(DateText, ParsingTakesSeparatorsAndLooseBlanks) {
    // Every text below is a way of writing this one day.
    const uint32_t day = CDate(5, 1, 2001).Day();
    struct Case {
        DATEFORMAT layout;
        const char* text;
        const char* separator;
    };
    const Case cases[] = {
        {dfYearMonthDay, "2001-01-05", "-"},
        {dfMonthDayYear, "1.5.2001", ".x"},
        {dfYearMonthDay, "2001/1/5", ""},
        {dfYearMonthDay, "2001/1/5", nullptr},
        {dfMonthNameDayYear, "  january \t 5,   2001 ", "/"},
        {dfDayMonYear, "5 JAN, 2001", "/"},
        {dfWkdMonDay, "Mon Jan 05, 2001", "/"},  // the weekday is not checked
        {dfWeekdayDayMonthName, "Friday 05 January, 2001", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDate parsed(c.layout, c.text, c.separator);
        EXPECT_EQ(parsed.Error(), 0u);
        EXPECT_EQ(parsed.Day(), day);
    }
    EXPECT_EQ(CDate(dfYearMonthDay, "2001-01-05", "-").Separator(), '-');
    // Given no character, the constructor settles on '/', whereas the Separator setter stores
    // '\0'.
    EXPECT_EQ(CDate(dfMonDayYear, "Jan 05, 2001", "").Separator(), '/');
}

TEST(DateText, UnreadableTextsFailCleanly) {
    // The date at the front is readable, so it is the length alone that must make this text fail.
    const std::string tooLong = "2001/01/05" + std::string(sizeLine, ' ');
    struct Case {
        // Held as a plain number so that 10 and -1, just outside the layouts, can stand in the
        // table; the cast comes at the call.
        int32_t layout;
        const char* text;
        // errDateText means that the text could not be read, errDateRange that it was read but the
        // day lies past the last day number, as with the year 20000000.
        uint32_t error;
    };
    const Case cases[] = {
        {dfYearMonthDay, "", errDateText},
        {dfYearMonthDay, nullptr, errDateText},
        {dfYearMonthDay, "2001/01", errDateText},
        {dfYearMonthDay, "2001/xx/05", errDateText},
        {dfYearMonthDay, "-5/01/05", errDateText},
        {dfMonthNameDayYear, "Foo 05, 2001", errDateText},
        {dfMonthNameDayYear, "January 05", errDateText},
        {dfWeekdayMonthNameDay, "January 05, 2001", errDateText},
        {dfYearMonthDay, tooLong.c_str(), errDateText},
        {10, "2001/01/05", errDateText},
        {-1, "2001/01/05", errDateText},
        {dfYearMonthDay, "4294967295/01/01", errDateText},
        {dfYearMonthDay, "20000000/01/01", errDateRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        CDate parsed(DATEFORMAT(c.layout), c.text, "/");
        EXPECT_EQ(parsed.Error(), c.error);
        // A date that failed to parse holds day 0 and nothing of the parts already read.
        EXPECT_EQ(parsed.Day(), 0u);
    }
}

TEST(DateText, AnUnknownLayoutWritesNothing) {
    CDate date(5, 1, 2001);
    // The caller gets an empty text; only Error() tells why.
    EXPECT_EQ(date.Formatted(DATEFORMAT(10)), "");
    EXPECT_EQ(date.Error(), errDateText);
}

TEST(DateNow, TodayIsTheRuntimesDate) {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // Local time, because a default CDate holds the local day and not the one in UTC.
    localtime_r(&t, &tm);
    CDate today;
    // Unless midnight passed in between.
    if (today.DayOfMonth() == uint32_t(tm.tm_mday)) {
        // The runtime counts months from 0 and years from 1900.
        EXPECT_EQ(today.Month(), uint32_t(tm.tm_mon + 1));
        EXPECT_EQ(today.Year(), uint32_t(tm.tm_year + 1900));
    }
    CTime now;
    EXPECT_GE(now.Seconds(), 0);
    EXPECT_LT(now.Seconds(), 86400);
}

// The time base is set once per process, so the 12-hour clock is tested in child processes
// and this one stays on the 24-hour clock.

TEST(Time24, TextsAndValues) {
    struct Case {
        const char* text;
        int32_t seconds;
        const char* written;
    };
    // The seconds are the sum of the parts: 13:05:09 is 46800 + 300 + 9 = 47109. Hours above 23
    // are kept as they are.
    const Case cases[] = {
        {"13:05:09", 47109, "13:05:09"},     {"00:00:00", 0, "00:00:00"},
        {"01:00:00 PM", 3600, "01:00:00"},  // a mark means nothing on the 24-hour clock
        {"31:00:00", 31 * 3600, "31:00:00"}, {"08:09:10", 29350, "08:09:10"},
        {"-01:01:01", -3661, "-01:01:01"},   {"12:30", 45000, "12:30:00"},  // missing parts are 0
        {"7", 7 * 3600, "07:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CTime time(c.text);
        EXPECT_EQ(time.Error(), 0u);
        EXPECT_EQ(time.Seconds(), c.seconds);
        EXPECT_EQ(time.AsString(), c.written);
    }
}

TEST(Time24, ArithmeticIsNotReducedToOneDay) {
    // The parts go in as seconds, minutes, hours, so this is one o'clock.
    CTime time(0, 0, 1);
    EXPECT_EQ(time.IncHours(30), 31);
    EXPECT_EQ(time.AsString(), "31:00:00");
    // Each Inc method answers the new total in its own unit: 31 hours are 1860 minutes, and 30
    // fewer leave 1830.
    EXPECT_EQ(time.IncMinutes(-30), 31 * 60 - 30);
    EXPECT_EQ(time.IncSeconds(-1), 30 * 3600 + 1799);
    // Adds one second to 109799, which brings the time back to 30 and a half hours.
    EXPECT_EQ(time.Inc(new CTime(1, 0, 0)), 30 * 3600 + 1800);

    CTime one(0, 0, 1);
    // Diff stores its result in the object: 3600 - 7200 leaves -3600 in it, which the next two
    // lines read.
    EXPECT_EQ(one.Diff(new CTime(0, 0, 2)), -3600);
    EXPECT_EQ(one.Hours(), -1);
    EXPECT_EQ(one.AsString(), "-01:00:00");
    CTime odd(-61, 0, 0);
    // Rounds towards zero: -61 seconds are -1 minute, with the remaining second shown in the text.
    EXPECT_EQ(odd.Minutes(), -1);
    EXPECT_EQ(odd.AsString(), "-00:01:01");
    EXPECT_EQ(CTime(odd.AsString().c_str()).Seconds(), -61);
}

TEST(Time24, ComparisonsAreSigned) {
    const struct {
        int32_t left, right;
        bool less, equal, greater;
    } cases[] = {
        {3600, 3600, false, true, false},
        {3599, 3600, true, false, false},
        {7200, 3600, false, false, true},
        // A negative difference is below every time of day.
        {-1, 0, true, false, false},
        {0, -3600, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " against " << c.right);
        CTime time(c.left, 0, 0);
        const TPtr<CTime> other = new CTime(c.right, 0, 0);
        EXPECT_EQ(time < other, c.less);
        EXPECT_EQ(time == other, c.equal);
        EXPECT_EQ(time > other, c.greater);
    }
    CTime time(0, 0, 1);
    // As with dates, a null handle makes all three comparisons false, equality included.
    const TPtr<CTime> none;
    EXPECT_FALSE(time < none);
    EXPECT_FALSE(time == none);
    EXPECT_FALSE(time > none);
}

TEST(Time24, OverflowAndBadTextsFailCleanly) {
    CTime time(0, 0, 1);
    // An overflowing step changes nothing and answers the hours as they were, 1, where a refused
    // CDate::Inc answers 0. Only Error() reveals the failure.
    EXPECT_EQ(time.IncHours(INT32_MAX), 1);
    EXPECT_EQ(time.Error(), errDateRange);
    EXPECT_EQ(time.Seconds(), 3600);
    EXPECT_EQ(CTime(0, 0, INT32_MAX).Error(), errDateRange);

    const std::string tooLong(sizeWord, '1');
    for (const char* text : {tooLong.c_str(), static_cast<const char*>(nullptr)}) {
        CTime bad(text);
        EXPECT_EQ(bad.Error(), errDateText);
        EXPECT_EQ(bad.Seconds(), 0);
    }
    CTime refill(5, 0, 0);
    // A failed NewTime answers false but does not spoil the object; the next good text fills it.
    EXPECT_FALSE(refill.NewTime(tooLong.c_str()));
    EXPECT_TRUE(refill.NewTime("01:02:03"));
    EXPECT_EQ(refill.Seconds(), 3723);
}

TEST(Time24, LongTimesReadBackWhatIsWritten) {
    struct Case {
        int32_t seconds;
        const char* written;
    };
    // 1234567 is 342 * 3600 + 56 * 60 + 7. The lowest value is INT32_MIN + 1, because INT32_MIN
    // has no positive counterpart in 32 bits.
    const Case cases[] = {
        {99 * 3600 + 3599, "99:59:59"}, {360000, "100:00:00"},
        {-(360000 + 61), "-100:01:01"}, {1234567, "342:56:07"},
        {INT32_MAX, "596523:14:07"},    {INT32_MIN + 1, "-596523:14:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        CTime time(c.seconds, 0, 0);
        EXPECT_EQ(time.AsString(), c.written);
        CTime back(c.written);
        EXPECT_EQ(back.Error(), 0u);
        EXPECT_EQ(back.Seconds(), c.seconds);
    }
    // Hours beyond the range are refused, never wrapped into a small time.
    for (const char* text : {"596524:00:00", "99999999999:00:00", "-596524:00:00"}) {
        SCOPED_TRACE(text);
        // 596524 hours are 2147486400 seconds, past the largest value of 2147483647; the minus
        // sign does not help the last text.
        CTime bad(text);
        EXPECT_EQ(bad.Error(), errDateRange);
        EXPECT_EQ(bad.Seconds(), 0);
    }
    // Without a ':' after them the digits keep their places: hours, separator, minutes.
    EXPECT_EQ(CTime("1230").Seconds(), 12 * 3600);
}

// Runs the checks in a child process that switches to the 12-hour clock; the child reports
// every mismatch on stderr and exits with 1 when there was one.
void expectInChild(void (*checks)(std::vector<std::string>& failures)) {
    // In this style the child starts the test program afresh and runs just this test, so it does
    // not inherit a time base from the parent. The checks come as a plain function pointer, so a
    // lambda passed in cannot capture anything.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<std::string> failures;
            checks(failures);
            for (const std::string& f : failures) std::fprintf(stderr, "%s\n", f.c_str());
            std::exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Collects instead of using EXPECT, because a failure recorded inside the child would not reach
// the parent's results; only the exit code and the error output do.
void check(std::vector<std::string>& failures, bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
}

TEST(Time12, BaseIsSetOnceAndOnlyToTwelveHours) {
    expectInChild([](std::vector<std::string>& failures) {
        // Asking for 24 hours first does not use up the one setting: the switch to 12 hours still
        // works after it, and only then is the base fixed.
        CTime::TimeBase(tb24Hour);
        check(failures, CTime(0, 0, 13).AsString() == "13:00:00", "unset after 0");
        CTime::TimeBase(tb12Hour);
        check(failures, CTime(0, 0, 13).AsString() == "01:00:00 PM", "set by 1");
        CTime::TimeBase(tb24Hour);
        check(failures, CTime(0, 0, 13).AsString() == "01:00:00 PM", "kept after 0");
    });
}

TEST(Time12, NoonAndMidnightAreWrittenAndReadAsOnAClock) {
    expectInChild([](std::vector<std::string>& failures) {
        CTime::TimeBase(tb12Hour);
        struct Case {
            int32_t seconds;
            const char* written;
        };
        // AM and PM appear only from 0 to 86399 seconds. A negative time, or one of a full day or
        // more, is written without a mark, so its hours cannot be mistaken for a time of day.
        const Case cases[] = {
            {0, "12:00:00 AM"},         {600, "12:10:00 AM"},
            {3600, "01:00:00 AM"},      {11 * 3600 + 3599, "11:59:59 AM"},
            {12 * 3600, "12:00:00 PM"}, {12 * 3600 + 1800, "12:30:00 PM"},
            {13 * 3600, "01:00:00 PM"}, {47109, "01:05:09 PM"},
            {86399, "11:59:59 PM"},     {86400, "24:00:00"},
            {25 * 3600, "25:00:00"},    {-3600, "-01:00:00"},
        };
        for (const Case& c : cases) {
            const std::string text = CTime(c.seconds, 0, 0).AsString();
            check(failures, text == c.written, std::to_string(c.seconds) + " written " + text);
            // The same table is read backwards, so each text must also give its seconds.
            const int32_t back = CTime(c.written).Seconds();
            check(failures, back == c.seconds,
                  std::string(c.written) + " read " + std::to_string(back));
        }
        // Every time of the day comes back from its text.
        for (int32_t s = 0; s < 86400; s += 37) {
            const std::string text = CTime(s, 0, 0).AsString();
            check(failures, CTime(text.c_str()).Seconds() == s, "round trip of " + text);
        }
        // The texts that earlier versions wrote for midnight and for sums past a day.
        struct Read {
            const char* text;
            int32_t seconds;
        };
        // PM adds twelve hours to any hour but 12, so "13:00:00 PM" gives 25 hours; the mark may
        // be in small letters, and a text without one is read by the 24-hour clock.
        const Read older[] = {
            {"00:10:00 AM", 600},
            {"01:30:00 pm", 5400 + 12 * 3600},
            {"13:00:00 PM", 25 * 3600},
            {"01:00:00", 3600},
        };
        for (const Read& r : older) {
            const int32_t got = CTime(r.text).Seconds();
            check(failures, got == r.seconds, std::string(r.text) + " read " + std::to_string(got));
        }
    });
}

}  // namespace
