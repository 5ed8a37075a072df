# Prints the calendar facts of a spread of dates from Python's own calendar, one date a line,
# fields separated by '|': day number, year, month, day, day of year, weekday (1 = Sunday),
# week of the month and of the year (weeks start on Sunday), leap year (0/1), days in the month,
# then the date in the ten layouts 0 to 9.
import calendar
import datetime

# Day numbers count 1 January of the year 0 as 1; Python's ordinals start at 1 January of the
# year 1, and the year 0 has 366 days.
YEAR0_DAYS = 366


def sunday_week(first, date):
    """1-based index of the Sunday-started week holding date, counted from the one holding first."""
    # Ordinals, as the Sunday before 1 January of the year 1 lies before Python's calendar.
    start = first.toordinal() - (first.weekday() + 1) % 7
    return (date.toordinal() - start) // 7 + 1


def layouts(d):
    full_month = calendar.month_name[d.month]
    full_day = calendar.day_name[d.weekday()]
    y, m, day = f"{d.year:04d}", f"{d.month:02d}", f"{d.day:02d}"
    return [
        f"{y}/{m}/{day}",
        f"{m}/{day}/{y}",
        f"{full_month} {day}, {y}",
        f"{full_month[:3]} {day}, {y}",
        f"{day} {full_month}, {y}",
        f"{day} {full_month[:3]}, {y}",
        f"{full_day} {full_month} {day}, {y}",
        f"{full_day[:3]} {full_month[:3]} {day}, {y}",
        f"{full_day} {day} {full_month}, {y}",
        f"{full_day[:3]} {day} {full_month[:3]}, {y}",
    ]


def dates():
    seen = set()
    # Every day around the leap-year edges and the first years of the era...
    for first, last in [((1, 1, 1), (2, 3, 1)), ((1899, 12, 1), (1901, 3, 31)),
                        ((1999, 11, 1), (2001, 3, 31)), ((2099, 12, 1), (2101, 3, 31)),
                        ((9999, 1, 1), (9999, 12, 30))]:
        d, end = datetime.date(*first), datetime.date(*last)
        while d <= end:
            seen.add(d)
            d += datetime.timedelta(days=1)
    # ...and a stride through all of them that meets every month and weekday.
    d = datetime.date(1, 1, 1)
    while d < datetime.date(9999, 12, 1):
        seen.add(d)
        d += datetime.timedelta(days=173)
    return sorted(seen)


for d in dates():
    fields = [
        d.toordinal() + YEAR0_DAYS, d.year, d.month, d.day, d.timetuple().tm_yday,
        d.isoweekday() % 7 + 1,
        sunday_week(d.replace(day=1), d), sunday_week(d.replace(month=1, day=1), d),
        int(calendar.isleap(d.year)), calendar.monthrange(d.year, d.month)[1],
    ]
    print("|".join(str(f) for f in fields + layouts(d)))
