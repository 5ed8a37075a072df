/*
 * Keeps a date as one day number and a time as a signed count of seconds, so that arithmetic and
 * comparison work on plain integers. Calendar fields are turned into a day number by dayNumber and
 * worked out again by parts whenever a getter or a layout needs them. Sums are made in 64 bits and
 * checked before they are stored in 32, with a failure left in the object's error. The 12-hour or
 * 24-hour clock is shared by all times in the process and affects just the reading and writing of
 * text.
 */
#include "base/core/datetime.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/core/record.h"
#include "base/core/strings.h"
#include "platform/os/clock.h"

namespace {

constexpr const char* kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
// The first row is for common years, the second for leap years; isLeap's result picks the row.
constexpr uint32_t kMonthLengths[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// The process's clock; only ever moves from tb24Hour to tb12Hour.
std::atomic<int32_t> timeBase{tb24Hour};

bool isLeap(uint64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Days of the years 0 to year - 1; the year 0 is a leap year.
uint64_t daysBefore(uint64_t year) {
    // Returns early because year - 1 below would wrap round for an unsigned 0.
    if (year == 0) return 0;
    const uint64_t y = year - 1;
    // The last 1 is the leap day of the year 0, which the divisions do not count. For the year 1
    // this gives 365 + 0 - 0 + 0 + 1 = 366.
    return 365 * year + y / 4 - y / 100 + y / 400 + 1;
}

// Days of the months before month in the year (month 1 to 12).
uint32_t daysBeforeMonth(uint32_t month, uint64_t year) {
    uint32_t days = 0;
    for (uint32_t m = 1; m < month; ++m) days += kMonthLengths[isLeap(year)][m - 1];
    return days;
}

// The day number of day.month.year, months past December running on into later years.
uint64_t dayNumber(uint64_t day, uint64_t month, uint64_t year) {
    // Month 14 of 2023 becomes month 2 of 2024: 13 / 12 adds one year and 13 % 12 + 1 is 2. Days
    // are not held to the month's length either, so day 31 of month 4 gives the same number as 1
    // May. Month 0 adds no days, which leaves day counted from the start of the year.
    if (month > 12) {
        year += (month - 1) / 12;
        month = (month - 1) % 12 + 1;
    }
    return daysBefore(year) + (month ? daysBeforeMonth(uint32_t(month), year) : 0) + day;
}

// C++ division cuts toward zero, so one is taken off when there is a remainder and the signs
// differ: floorDiv(-1, 4) is 0 - 1 = -1.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// 1 = Sunday to 7 = Saturday. January and February count as months 13 and 14 of the year
// before, which for the year 0 is the year -1: the divisions round down, not toward zero.
uint32_t weekday(int64_t year, int64_t month, int64_t day) {
    if (month <= 2) {
        month += 12;
        year -= 1;
    }
    // For 1 January 2000 the month is 13 and the year 1999: 1 + 26 + 8 + 1999 + 499 - 19 + 4 + 2 =
    // 2520, which 7 divides evenly. Remainder 0 stands for Saturday and is returned as 7.
    const int64_t sum = day + 2 * month + floorDiv(3 * (month + 1), 5) + year + floorDiv(year, 4) -
                        floorDiv(year, 100) + floorDiv(year, 400) + 2;
    const int64_t w = sum - floorDiv(sum, 7) * 7;
    return w == 0 ? 7 : uint32_t(w);
}

// Which fields of a parsed date hold what, by layout.
struct Fields {
    // Field numbers count from 1. In the layouts that begin with a weekday, field 1 is that name;
    // parse skips it and does not compare it with the date.
    int16_t year;
    int16_t month;
    int16_t day;
    bool monthName;
    bool dayComma;
};
// Indexed directly by the layout's value, so the rows must stay in the order of DATEFORMAT.
constexpr Fields kFields[10] = {
    {1, 2, 3, false, false}, {3, 1, 2, false, false}, {3, 1, 2, true, true}, {3, 1, 2, true, true},
    {3, 2, 1, true, false},  {3, 2, 1, true, false},  {4, 2, 3, true, true}, {4, 2, 3, true, true},
    {4, 3, 2, true, false},  {4, 3, 2, true, false},
};

// A number field: what StrToLong reads, refused when it is no number or negative.
bool numberField(std::string field, bool dropComma, uint32_t& value) {
    // The field is a copy, so the comma of a day such as "15," can be cut off without touching the
    // record.
    if (dropComma && !field.empty() && field.back() == ',') field.pop_back();
    if (!IsNumber(field.c_str())) return false;
    const int32_t v = StrToLong(field.c_str());
    if (v < 0) return false;
    value = uint32_t(v);
    return true;
}

// The number in text[from, to) (to beyond the end: up to the end); 0 when it is empty.
int32_t numberAt(const char* text, size_t length, size_t from, size_t to) {
    // Also keeps the subtraction below from wrapping when the text ends before the field. The
    // piece fits its buffer because CTime::NewTime refuses texts of sizeWord characters or more.
    if (from >= length) return 0;
    char piece[sizeWord] = {};
    std::memcpy(piece, text + from, std::min(to, length) - from);
    return StrToLong(piece);
}

// Whether the first three characters of both texts agree, ignoring case (C locale).
bool sameStart(const char* name, const char* month) {
    // A name shorter than three letters fails, since its NUL meets a letter of the month. What
    // follows the third letter is not looked at.
    for (int i = 0; i < 3; ++i) {
        char a = name[i];
        char b = month[i];
        if (CapChr(a) != CapChr(b)) return false;
        if (!a) return true;
    }
    return true;
}

}  // namespace

CDate::CDate() {
    SetTypeCode(kType);
    const os::CivilTime now = os::LocalNow();
    assign(dayNumber(uint64_t(now.day), uint64_t(now.month), uint64_t(now.year)));
}

CDate::CDate(uint32_t day) : day_(day) { SetTypeCode(kType); }

// A day past the year's end runs on: day 366 of 2023 is 1 January 2024.
CDate::CDate(uint32_t dayOfYear, uint32_t year) {
    SetTypeCode(kType);
    assign(daysBefore(year) + dayOfYear);
}

CDate::CDate(uint32_t day, uint32_t month, uint32_t year) {
    SetTypeCode(kType);
    assign(dayNumber(day, month, year));
}

CDate::CDate(DATEFORMAT layout, const char* text, const char* separator) {
    SetTypeCode(kType);
    // Just the first character of the separator counts, and it must be set before parse splits the
    // text with it.
    if (!StrEmpty(separator)) separator_ = separator[0];
    if (!parse(layout, text)) {
        day_ = 0;
        // An error already set, such as errDateRange from assign, is kept because it says more
        // than errDateText.
        if (Error() == 0) SetError(errDateText);
    }
}

// Takes 64 bits so that a day number too large for the object is seen here rather than wrapped. A
// refused date becomes day 0.
void CDate::assign(uint64_t day) {
    if (day > UINT32_MAX) {
        SetError(errDateRange);
        day_ = 0;
        return;
    }
    day_ = uint32_t(day);
}

// The length test makes the copy into work fit with its NUL. A copy is needed because the blanks
// are squeezed and trimmed in place.
bool CDate::parse(DATEFORMAT layout, const char* text) {
    if (layout < dfYearMonthDay || layout > dfWkdDayMon || !text || std::strlen(text) >= sizeLine)
        return false;
    char work[sizeLine];
    std::strcpy(work, text);
    CRecord record;
    if (layout <= dfMonthDayYear) {
        const char separator[2] = {separator_, '\0'};
        record.NewRecord(work, separator);
    } else {
        // Runs of blanks, and blanks at either end, would make empty fields.
        SqueezeWS(work);
        Trim(work, weBoth);
        record.NewRecord(work, " ");
    }
    const Fields& f = kFields[layout];
    uint32_t year = 0;
    uint32_t month = 0;
    uint32_t day = 0;
    // The field count is tested first, so the fields asked for after it exist. Fields beyond the
    // highest one needed are ignored.
    if (record.Number() < std::max({f.year, f.month, f.day}) ||
        !numberField(record.GetField(f.year), false, year) ||
        !numberField(record.GetField(f.day), f.dayComma, day))
        return false;
    if (f.monthName) {
        month = Month(record.GetField(f.month).c_str());
        if (month == 0) return false;
    } else if (!numberField(record.GetField(f.month), false, month)) {
        return false;
    }
    assign(dayNumber(day, month, year));
    return Error() == 0;
}

// A day belongs to the year where daysBefore(year) < day_ <= daysBefore(year + 1). Day 366 is
// first estimated as year 1, but daysBefore(1) is 366 too, so the first loop steps back to year 0
// and the day is its 31 December. Day 0 comes out as year 0, month 1, day 0.
CDate::Parts CDate::parts() const {
    // Start from the average length of the 400-year cycle and step to the exact year.
    uint64_t year = uint64_t(day_) * 400 / 146097;
    while (year > 0 && daysBefore(year) >= day_) --year;
    while (daysBefore(year + 1) < day_) ++year;
    Parts p{uint32_t(year), 1, 0, uint32_t(day_ - daysBefore(year))};
    uint32_t rest = p.dayOfYear;
    // Whole months are taken off until the rest fits in one. Day 60 leaves 29 in a leap year, 29
    // February, but 1 in a common year, 1 March.
    const uint32_t* lengths = kMonthLengths[isLeap(year)];
    while (p.month < 12 && rest > lengths[p.month - 1]) rest -= lengths[p.month++ - 1];
    p.day = rest;
    return p;
}

uint32_t CDate::Year() const { return parts().year; }
uint32_t CDate::Month() const { return parts().month; }
uint32_t CDate::DayOfMonth() const { return parts().day; }
uint32_t CDate::DayOfYear() const { return parts().dayOfYear; }

uint32_t CDate::DayOfWeek() const {
    const Parts p = parts();
    return weekday(p.year, p.month, p.day);
}

bool CDate::IsLeap() const { return isLeap(Year()); }

uint32_t CDate::DaysInMonth() const {
    const Parts p = parts();
    return kMonthLengths[isLeap(p.year)][p.month - 1];
}

// Weeks begin on Sunday, and the weekday of the 1st says how much of the first week is missing.
// When the 1st is a Saturday, (1 + 7 - 2) / 7 + 1 is week 1 and the 2nd already gives week 2.
uint32_t CDate::WeekOfMonth() const {
    const Parts p = parts();
    return uint32_t((int64_t(p.day) + weekday(p.year, p.month, 1) - 2) / 7 + 1);
}

// Counted as in WeekOfMonth, from 1 January: week 1 is the one holding that day, however short it
// is.
uint32_t CDate::WeekOfYear() const {
    const Parts p = parts();
    return uint32_t((int64_t(p.dayOfYear) + weekday(p.year, 1, 1) - 2) / 7 + 1);
}

// Counts runs of seven days from day 1, which is a Saturday, so these weeks do not turn over on
// the same day as those of WeekOfMonth. Day 0 is caught first because day_ - 1 would wrap.
uint32_t CDate::Week() const { return day_ == 0 ? 1 : (day_ - 1) / 7 + 1; }

// A refused move leaves the date as it was. The result 0 can mean nothing but failure, as a
// successful move ends at day 1 or later.
uint32_t CDate::Inc(int32_t days) {
    const int64_t moved = int64_t(day_) + days;
    if (moved < 1 || moved > int64_t(UINT32_MAX)) {
        SetError(errDateRange);
        return 0;
    }
    day_ = uint32_t(moved);
    return day_;
}

// Wraps like the 32-bit day numbers themselves: day 1 minus the last day number is 2.
int32_t CDate::operator-(TPtr<CDate> other) const {
    return other ? int32_t(day_ - other->day_) : 0;
}

// Comparing with a null handle is false for all three operators, so a false "less" does not prove
// "greater or equal".
bool CDate::operator<(TPtr<CDate> other) const { return other && day_ < other->day_; }
bool CDate::operator==(TPtr<CDate> other) const { return other && day_ == other->day_; }
bool CDate::operator>(TPtr<CDate> other) const { return other && day_ > other->day_; }

// The short layouts cut the names to three letters with %.3s. The largest day number falls in a
// year of eight digits, so the longest text fits the buffer. Not const, because an unknown layout
// sets an error and gives an empty string.
std::string CDate::Formatted(DATEFORMAT layout) {
    const Parts p = parts();
    const char* wd = kDayNames[weekday(p.year, p.month, p.day) - 1];
    const char* mn = kMonthNames[p.month - 1];
    char text[64];
    switch (layout) {
        case dfYearMonthDay:
            std::snprintf(text, sizeof text, "%04u/%02u/%02u", p.year, p.month, p.day);
            break;
        case dfMonthDayYear:
            std::snprintf(text, sizeof text, "%02u/%02u/%04u", p.month, p.day, p.year);
            break;
        case dfMonthNameDayYear:
            std::snprintf(text, sizeof text, "%s %02u, %04u", mn, p.day, p.year);
            break;
        case dfMonDayYear:
            std::snprintf(text, sizeof text, "%.3s %02u, %04u", mn, p.day, p.year);
            break;
        case dfDayMonthNameYear:
            std::snprintf(text, sizeof text, "%02u %s, %04u", p.day, mn, p.year);
            break;
        case dfDayMonYear:
            std::snprintf(text, sizeof text, "%02u %.3s, %04u", p.day, mn, p.year);
            break;
        case dfWeekdayMonthNameDay:
            std::snprintf(text, sizeof text, "%s %s %02u, %04u", wd, mn, p.day, p.year);
            break;
        case dfWkdMonDay:
            std::snprintf(text, sizeof text, "%.3s %.3s %02u, %04u", wd, mn, p.day, p.year);
            break;
        case dfWeekdayDayMonthName:
            std::snprintf(text, sizeof text, "%s %02u %s, %04u", wd, p.day, mn, p.year);
            break;
        case dfWkdDayMon:
            std::snprintf(text, sizeof text, "%.3s %02u %.3s, %04u", wd, p.day, mn, p.year);
            break;
        default: SetError(errDateText); return std::string();
    }
    return text;
}

std::string CDate::DayName() const { return kDayNames[DayOfWeek() - 1]; }

std::string CDate::MonthName() const { return kMonthNames[Month() - 1]; }

// Gives 1 to 12, or 0 for no match. Three letters are enough to tell the months apart, so "jun"
// and "June" both give 6.
uint32_t CDate::Month(const char* name) {
    if (!name || std::strlen(name) >= sizeLine) return 0;
    for (uint32_t m = 0; m < 12; ++m) {
        if (sameStart(name, kMonthNames[m])) return m + 1;
    }
    return 0;
}

void CTime::TimeBase(TIMEBASE base) {
    if (base != tb12Hour) return;
    int32_t unset = tb24Hour;
    // The exchange succeeds just once; later calls find tb12Hour already there and change nothing.
    timeBase.compare_exchange_strong(unset, tb12Hour);
}

CTime::CTime() {
    SetTypeCode(kType);
    NewTime();
}

CTime::CTime(int32_t seconds, int32_t minutes, int32_t hours) {
    SetTypeCode(kType);
    NewTime(seconds, minutes, hours);
}

CTime::CTime(const char* text) {
    SetTypeCode(kType);
    NewTime(text);
}

void CTime::NewTime() {
    const os::CivilTime now = os::LocalNow();
    seconds_ = now.hour * 3600 + now.minute * 60 + now.second;
}

// Fields may exceed their usual range or be negative, since they are simply summed: 90 minutes and
// 0 hours make 5400 seconds, or 01:30:00.
void CTime::NewTime(int32_t seconds, int32_t minutes, int32_t hours) {
    assign(int64_t(hours) * 3600 + int64_t(minutes) * 60 + seconds);
}

// Reads fields by position: hours at 0, minutes at 3, seconds at 6 and the A or P mark at 9, as in
// "01:30:00 PM". The characters between them are not checked. The value is cleared first, so a
// refused text leaves the time at 0.
bool CTime::NewTime(const char* text) {
    seconds_ = 0;
    if (!text || std::strlen(text) >= sizeWord) {
        SetError(errDateText);
        return false;
    }
    const bool negative = text[0] == '-';
    if (negative) ++text;
    // Times of 100 hours or more are written with every hour digit: the hours then run to
    // the ':' after them, and the other fields stand that much further on.
    size_t digits = 0;
    while (text[digits] >= '0' && text[digits] <= '9') ++digits;
    int64_t hours = 0;
    if (digits >= 3 && text[digits] == ':') {
        // Capped: past the 32-bit range assign refuses the sum whatever the digits are.
        for (size_t i = 0; i < digits; ++i) {
            hours = std::min<int64_t>(hours * 10 + (text[i] - '0'), INT32_MAX);
        }
        // Leaves two hour digits before the ':' so that the fixed positions hold again:
        // "123:45:06" is read on from "23:45:06", with 123 already in hours.
        text += digits - 2;
    } else {
        hours = numberAt(text, std::strlen(text), 0, 2);
    }
    const size_t length = std::strlen(text);
    const char mark = length > 9 ? text[9] : '\0';
    // Twelve is the special hour: 12 PM stays 12 and 12 AM becomes 0, while 1 PM becomes 13. On
    // the 24-hour clock the mark has no effect.
    if (timeBase.load(std::memory_order_relaxed) == tb12Hour) {
        if (mark == 'P' || mark == 'p') {
            if (hours != 12) hours += 12;
        } else if ((mark == 'A' || mark == 'a') && hours == 12) {
            hours = 0;
        }
    }
    const int64_t seconds = hours * 3600 + int64_t(numberAt(text, length, 3, 5)) * 60 +
                            numberAt(text, length, 6, length);
    // The sign covers the whole time, not the hours alone: "-01:30:00" is -(3600 + 1800) = -5400.
    return assign(negative ? -seconds : seconds);
}

// On refusal the old value stays. The Inc methods and Diff ignore the result and return from that
// old value, so their callers must look at the error to notice.
bool CTime::assign(int64_t seconds) {
    if (seconds < INT32_MIN || seconds > INT32_MAX) {
        SetError(errDateRange);
        return false;
    }
    seconds_ = int32_t(seconds);
    return true;
}

std::string CTime::AsString() const {
    // Widened before the sign is turned, because the negation of INT32_MIN does not fit 32 bits.
    const int64_t size = seconds_ < 0 ? -int64_t(seconds_) : seconds_;
    int64_t h = size / 3600;
    const int64_t m = size % 3600 / 60;
    const int64_t s = size % 60;
    char text[48];
    const char* sign = seconds_ < 0 ? "-" : "";
    // Negative times and those of 24 hours or more have no AM or PM, so they keep the 24-hour form
    // even on the 12-hour clock.
    if (timeBase.load(std::memory_order_relaxed) == tb12Hour && seconds_ >= 0 && h < 24) {
        const char mark = h >= 12 ? 'P' : 'A';
        // Hours 0 and 12 are both written as 12: 45000 seconds give "12:30:00 PM".
        h = h % 12 == 0 ? 12 : h % 12;
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld %cM", (long long)h, (long long)m,
                      (long long)s, mark);
    } else {
        std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", sign, (long long)h, (long long)m,
                      (long long)s);
    }
    return text;
}

int32_t CTime::Inc(TPtr<CTime> other) {
    // A script can pass nil: nothing to add.
    if (!other) return seconds_;
    assign(int64_t(seconds_) + other->seconds_);
    return seconds_;
}

int32_t CTime::IncSeconds(int32_t n) {
    assign(int64_t(seconds_) + n);
    return seconds_;
}

// Returns the whole time in minutes, not the minute field, cut toward zero: 3630 seconds plus one
// minute is 3690, which gives 61.
int32_t CTime::IncMinutes(int32_t n) {
    assign(int64_t(seconds_) + int64_t(n) * 60);
    return seconds_ / 60;
}

int32_t CTime::IncHours(int32_t n) {
    assign(int64_t(seconds_) + int64_t(n) * 3600);
    return seconds_ / 3600;
}

// Stores the difference in this object, unlike the minus operator of CDate, which leaves both
// dates alone.
int32_t CTime::Diff(TPtr<CTime> other) {
    if (!other) return seconds_;
    assign(int64_t(seconds_) - other->seconds_);
    return seconds_;
}

// Times compare as plain second counts, not as positions on a clock face: 24:00:00 is later than
// 00:00:00. A null handle makes each comparison false.
bool CTime::operator<(TPtr<CTime> other) const { return other && seconds_ < other->seconds_; }
bool CTime::operator==(TPtr<CTime> other) const { return other && seconds_ == other->seconds_; }
bool CTime::operator>(TPtr<CTime> other) const { return other && seconds_ > other->seconds_; }
