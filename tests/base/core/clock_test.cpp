// Every reader and writer of the date and time, at instants fixed by the test clock: a leap
// day and the end of a year, in UTC and in zones that put the local day on the other side.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "base/core/datetime.h"
#include "base/core/file.h"
#include "base/core/paths.h"
#include "base/core/record.h"
#include "base/core/strings.h"
#include "tests/support/scratch.h"
#include "tests/support/syscallfault.h"

namespace {

using tltest::TestClock;

struct Instant {
    const char* name;
    int64_t utc;            // seconds since 1970
    int64_t zone;           // seconds east of UTC
    const char* gmt;        // GetGMT
    const char* date;       // GetDate, local
    const char* time;       // GetTime and CTime, local
    const char* ymd;        // CDate, dfYearMonthDay
    uint32_t dayOfYear;     // CDate
    uint32_t weekday;       // CDate, 1 = Sunday
    bool leap;              // CDate
    const char* stampDate;  // a file written then: its date and time of day
    const char* stampTime;
};

const Instant kInstants[] = {
    {"a leap day", TestClock::At(2024, 2, 29, 12, 34, 57), 0, "Thu, 29 Feb 2024 12:34:57 GMT",
     "Feb 29, 2024", "12:34:57", "2024/02/29", 60, 5, true, "2/29/2024", "12:34:56"},
    {"the last second of a year", TestClock::At(2023, 12, 31, 23, 59, 59), 0,
     "Sun, 31 Dec 2023 23:59:59 GMT", "Dec 31, 2023", "23:59:59", "2023/12/31", 365, 1, false,
     "12/31/2023", "23:59:58"},
    {"a new year east of UTC", TestClock::At(2023, 12, 31, 23, 30, 0), 3600,
     "Sun, 31 Dec 2023 23:30:00 GMT", "Jan 1, 2024", "00:30:00", "2024/01/01", 1, 2, true,
     "1/01/2024", "0:30:00"},
    {"a leap day west of UTC", TestClock::At(2024, 3, 1, 2, 0, 0), -5 * 3600,
     "Fri, 01 Mar 2024 02:00:00 GMT", "Feb 29, 2024", "21:00:00", "2024/02/29", 60, 5, true,
     "2/29/2024", "21:00:00"},
    {"the end of a leap year", TestClock::At(2024, 12, 31, 20, 0, 0), 0,
     "Tue, 31 Dec 2024 20:00:00 GMT", "Dec 31, 2024", "20:00:00", "2024/12/31", 366, 3, true,
     "12/31/2024", "20:00:00"},
};

// Sets the file's times to the instant.
bool Touch(const std::string& path, int64_t utc) {
    const timespec times[2] = {{time_t(utc), 0}, {time_t(utc), 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

TEST(FixedClock, EveryDateAndTimeReaderAndWriter) {
    tltest::ScratchDir dir;
    const std::string path = dir / "stamped";
    tltest::WriteText(path, "x");
    for (const Instant& c : kInstants) {
        SCOPED_TRACE(c.name);
        TestClock clock(c.utc, c.zone);
        char text[64];
        GetGMT(text, 30);
        EXPECT_STREQ(text, c.gmt);
        GetDate(text, 64);
        EXPECT_STREQ(text, c.date);
        GetTime(text, 9);
        EXPECT_STREQ(text, c.time);

        TPtr<CDate> today = new CDate;
        EXPECT_EQ(today->Formatted(dfYearMonthDay), c.ymd);
        EXPECT_EQ(today->DayOfYear(), c.dayOfYear);
        EXPECT_EQ(today->DayOfWeek(), c.weekday);
        EXPECT_EQ(today->IsLeap(), c.leap);
        TPtr<CTime> now = new CTime;
        EXPECT_EQ(now->AsString(), c.time);
        now->NewTime(0, 0, 0);
        now->NewTime();
        EXPECT_EQ(now->AsString(), c.time);

        // File dates show the local time of the write, in steps of two seconds.
        ASSERT_TRUE(Touch(path, c.utc));
        TPtr<CRecord> record = new CRecord;
        CFile file(path.c_str());
        ASSERT_TRUE(file.OpenInput());
        file.GetFileData(record);
        EXPECT_EQ(record->GetField(5), c.stampDate);
        EXPECT_EQ(record->GetField(6), c.stampTime);
        EXPECT_TRUE(file.Close());
        CSearchFile search;
        ASSERT_TRUE(search.FindFirstName((dir / "stamp*").c_str(), ftFile));
        search.GetSearchData(record);
        EXPECT_EQ(record->GetField(5), c.stampDate);
        EXPECT_EQ(record->GetField(6), c.stampTime);
        search.CloseFind();
    }
}

TEST(FixedClock, TicksMoveOnlyWithTheClock) {
    TestClock clock(TestClock::At(2024, 2, 29));
    const uint32_t start = GetTicks();
    EXPECT_EQ(GetTicks(), start);
    clock.Advance(1500);
    EXPECT_EQ(GetTicks() - start, 1500u);
    char text[16];
    GetTime(text, 9);
    EXPECT_STREQ(text, "00:00:01");
}

}  // namespace
