// CDate and CTime: a calendar date held as one day number, and a time of day held as seconds
// since midnight. Both are plain values that scripts and text templates read and write.
#pragma once
#include <string>

#include "base/core/atom.h"

// The layout of a date text, shown for Friday 5 January 2001. Layout 0 and 1 always write '/';
// only parsing takes another separator.
enum DATEFORMAT : int32_t {
    dfYearMonthDay = 0,         // 2001/01/05
    dfMonthDayYear = 1,         // 01/05/2001
    dfMonthNameDayYear = 2,     // January 05, 2001
    dfMonDayYear = 3,           // Jan 05, 2001
    dfDayMonthNameYear = 4,     // 05 January, 2001
    dfDayMonYear = 5,           // 05 Jan, 2001
    dfWeekdayMonthNameDay = 6,  // Friday January 05, 2001
    dfWkdMonDay = 7,            // Fri Jan 05, 2001
    dfWeekdayDayMonthName = 8,  // Friday 05 January, 2001
    dfWkdDayMon = 9,            // Fri 05 Jan, 2001
};

// The clock on which times are written: set once per process.
enum TIMEBASE : int32_t {
    tb24Hour = 0,  // not set: hh:mm:ss on a 24-hour clock
    tb12Hour = 1,  // hh:mm:ss AM / PM
};

// Day numbers count from 1 = 1 January of the year 0, on the Gregorian calendar carried back
// to that year (which is a leap year). Weeks start on Sunday.
class CDate : public CAtom {
    TL_TYPE(Date, CAtom)
public:
    // Today, in local time.
    CDate();
    explicit CDate(uint32_t day);
    CDate(uint32_t dayOfYear, uint32_t year);
    // Values are not range-checked but added up: a day 31 of a 30-day month is the 1st of the
    // next, a month 13 is January of the next year, a day or month 0 adds nothing.
    CDate(uint32_t day, uint32_t month, uint32_t year);
    // Reads a text written in the layout; the separator's first character splits layouts 0 and
    // 1 ('/' when it is empty). Blanks split the others; a comma after the day and the weekday
    // are ignored, month names as Month(const char*) reads them. A text of sizeLine characters
    // or more, a missing field, a number field that is no number or is negative, an unknown
    // month or an unknown layout leaves the day number 0 and Error() errDateText; a date
    // beyond the last day number gives errDateRange.
    CDate(DATEFORMAT layout, const char* text, const char* separator);

    uint32_t Day() const { return day_; }
    char Separator() const { return separator_; }
    // Takes the text's first character as the separator: an empty or null text sets 0.
    void Separator(const char* text) { separator_ = text ? text[0] : '\0'; }
    uint32_t Year() const;
    uint32_t Month() const;
    uint32_t DayOfMonth() const;
    uint32_t DayOfYear() const;
    // 1 = Sunday to 7 = Saturday.
    uint32_t DayOfWeek() const;
    bool IsLeap() const;
    uint32_t DaysInMonth() const;
    uint32_t WeekOfMonth() const;
    uint32_t WeekOfYear() const;
    // Weeks since the first day: (day number - 1) / 7 + 1.
    uint32_t Week() const;

    // Moves by n days and returns the new day number. A move below day 1 or beyond the last
    // day number leaves the date as it is and returns 0 with Error() errDateRange.
    uint32_t Inc(int32_t days);

    // The date in the layout (at most 49 characters); an unknown layout gives the empty text
    // with Error() errDateText.
    std::string Formatted(DATEFORMAT layout);
    std::string DayName() const;
    std::string MonthName() const;

    // The month (1 to 12) whose name starts with the first three characters of the given one,
    // ignoring case: "jan", "JANUARY" and "Jan," give 1. 0 when none matches, and for a null
    // name or one of sizeLine characters or more.
    static uint32_t Month(const char* name);

    // Day numbers compared unsigned; the difference is this day number minus the other's, in
    // 32 bits. A null other date answers false, or 0 for the difference.
    int32_t operator-(TPtr<CDate> other) const;
    bool operator<(TPtr<CDate> other) const;
    bool operator==(TPtr<CDate> other) const;
    bool operator>(TPtr<CDate> other) const;

private:
    struct Parts {
        uint32_t year;
        uint32_t month;
        uint32_t day;
        uint32_t dayOfYear;
    };
    Parts parts() const;
    void assign(uint64_t day);
    bool parse(DATEFORMAT layout, const char* text);

    uint32_t day_ = 0;
    char separator_ = '/';
};

// A time of day as seconds (hours * 3600 + minutes * 60 + seconds). Values are not reduced to
// one day: sums may pass 24 hours and differences may be negative.
class CTime : public CAtom {
    TL_TYPE(Time, CAtom)
public:
    // Sets the process's clock when it is still unset; once tb12Hour, nothing changes it.
    static void TimeBase(TIMEBASE base);

    // Now, in local time.
    CTime();
    CTime(int32_t seconds, int32_t minutes, int32_t hours);
    // See NewTime(const char*).
    explicit CTime(const char* text);

    void NewTime();
    // A sum beyond the 32-bit range leaves the time as it is, with Error() errDateRange.
    void NewTime(int32_t seconds, int32_t minutes, int32_t hours);
    // Hours are characters 0 and 1, minutes 3 and 4, seconds from 6 on; the separators are not
    // checked and a missing part is 0. Three or more digits before a ':' are all hours, and
    // the other fields move up by the extra digits. A leading '-' makes the time negative. On the
    // 12-hour clock a text longer than 9 characters with a mark at 9 is read as a clock time: 12 AM
    // is midnight, 12 PM noon, 1 to 11 PM and above add 12 hours. False, with seconds 0 and Error()
    // errDateText, for a null text or one of 32 characters or more.
    bool NewTime(const char* text);

    // "hh:mm:ss"; on the 12-hour clock a time of day (0 to 24 hours) is "hh:mm:ss AM" or
    // "hh:mm:ss PM" with the hours 12, 1 to 11. A negative time is '-' and the form of its
    // size; times of 24 hours or more carry no mark. NewTime reads every such text back.
    std::string AsString() const;

    int32_t Seconds() const { return seconds_; }
    // Truncated toward zero.
    int32_t Minutes() const { return seconds_ / 60; }
    int32_t Hours() const { return seconds_ / 3600; }

    // Each adds to the time and returns the new seconds, minutes or hours. A result beyond
    // the 32-bit range leaves the time as it is, with Error() errDateRange; so does no time.
    int32_t Inc(TPtr<CTime> other);
    int32_t IncSeconds(int32_t n);
    int32_t IncMinutes(int32_t n);
    int32_t IncHours(int32_t n);
    // The time becomes this minus the other (unchanged without one); returns it.
    int32_t Diff(TPtr<CTime> other);

    // Seconds compared signed, so a negative time is below every time of day. A null other
    // time answers false.
    bool operator<(TPtr<CTime> other) const;
    bool operator==(TPtr<CTime> other) const;
    bool operator>(TPtr<CTime> other) const;

private:
    bool assign(int64_t seconds);

    int32_t seconds_ = 0;
};
