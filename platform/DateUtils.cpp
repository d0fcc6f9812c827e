// OLE Automation dates: whole days since 1899-12-30, the fraction the time of
// day. Before that day the value is negative but its fraction still counts
// forward from midnight (-1.25 is 1899-12-29 06:00).

#include "platform/SysUtils.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// Days from 0001-01-01 (day 1) to 1899-12-30.
constexpr int64_t DateDelta = 693594;
// Julian day number of 1899-12-30.
constexpr int64_t JulianDelta = 2415019;

constexpr int DaysInMonthTable[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Splits a date into the day number since 0001-01-01 (1 = that day) and the
// milliseconds of the day. False for values no calendar date can hold.
bool ToTimeStamp(TDateTime dt, int64_t &date, int64_t &time)
{
    // About +-270,000 years: far beyond every valid date, still exact in int64.
    if (!std::isfinite(dt) || std::fabs(dt) > 1e8)
        return false;
    const int64_t ms = Round(dt * double(MSecsPerDay));
    date = DateDelta + ms / MSecsPerDay;   // toward zero: the day of a negative value is its integer part
    time = std::llabs(ms) % MSecsPerDay;
    return true;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    return date < 0 ? date - time : date + time;
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime &dt)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        return false;
    const int *table = DaysInMonthTable[IsLeapYear(year)];
    if (day < 1 || day > table[month - 1])
        return false;
    int64_t days = day;
    for (int m = 0; m < month - 1; ++m)
        days += table[m];
    const int64_t y = year - 1;
    days += y * 365 + y / 4 - y / 100 + y / 400 - DateDelta;
    dt = double(days);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime dt = 0;
    if (!TryEncodeDate(year, month, day, dt))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return dt;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0
        || msec >= 1000)
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return double((int64_t(hour) * 3600 + min * 60 + sec) * 1000 + msec) / double(MSecsPerDay);
}

void DecodeDate(TDateTime dt, int &year, int &month, int &day)
{
    year = month = day = 0;
    int64_t t, time;
    if (!ToTimeStamp(dt, t, time) || t <= 0)
        return;
    constexpr int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
    --t;
    int64_t y = 1 + 400 * (t / D400);
    t %= D400;
    int64_t i = t / D100, d = t % D100;
    if (i == 4) {
        --i;
        d += D100;
    }
    y += i * 100;
    y += 4 * (d / D4);
    d %= D4;
    i = d / D1;
    d %= D1;
    if (i == 4) {
        --i;
        d += D1;
    }
    y += i;
    if (y > 9999)
        return;
    const int *table = DaysInMonthTable[IsLeapYear(int(y))];
    int m = 0;
    while (d >= table[m]) {
        d -= table[m];
        ++m;
    }
    year = int(y);
    month = m + 1;
    day = int(d) + 1;
}

void DecodeTime(TDateTime dt, int &hour, int &min, int &sec, int &msec)
{
    hour = min = sec = msec = 0;
    int64_t date, t;
    if (!ToTimeStamp(dt, date, t))
        return;
    hour = int(t / 3600000);
    min = int(t / 60000 % 60);
    sec = int(t / 1000 % 60);
    msec = int(t % 1000);
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return double(QDate::currentDate().toJulianDay() - JulianDelta);
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    int year, month, day, hour, min, sec, msec;
    DecodeDate(dt, year, month, day);
    if (year == 0)
        return QDateTime();
    DecodeTime(dt, hour, min, sec, msec);
    return QDateTime(QDate(year, month, day), QTime(hour, min, sec, msec), Qt::LocalTime);
}

TDateTime QDateTimeToDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    const QDateTime local = dt.toLocalTime();
    const double date = double(local.date().toJulianDay() - JulianDelta);
    const double time = double(local.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
    return ComposeDateTime(date, time);
}
