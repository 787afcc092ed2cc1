/*
 * Tells bank working days from weekends and the euro payment system's holidays, working Easter out
 * anew for the year of the date asked about. The two stepping functions move one day at a time and
 * leave the decision to IsBankWorkingDay.
 */
#include "BankCalendar.h"

namespace {

// Easter Sunday of year in the Gregorian calendar (the anonymous
// Gregorian algorithm, as Meeus gives it).
QDate EasterSunday(int year) {
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    // For 2026 h is 12, l is 2 and m is 0: 128 / 31 gives month 4 and 128 % 31 + 1 gives day 5.
    const int month = (h + l - 7 * m + 114) / 31;
    const int day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

}  // namespace

bool IsBankWorkingDay(QDate date) {
    if (date.dayOfWeek() >= 6) {
        return false;
    }
    const int month = date.month();
    const int day = date.day();
    if ((month == 1 && day == 1) || (month == 5 && day == 1) ||
        (month == 12 && (day == 25 || day == 26))) {
        return false;
    }
    const QDate easter = EasterSunday(date.year());
    // Good Friday and Easter Monday: 3 and 6 April in 2026.
    return date != easter.addDays(-2) && date != easter.addDays(1);
}

QDate BankWorkingDayFrom(QDate date) {
    while (!IsBankWorkingDay(date)) {
        date = date.addDays(1);
    }
    return date;
}

QDate BankWorkingDaysAfter(QDate day, int count) {
    // A count of 0 gives day back even when it is a Saturday.
    for (int counted = 0; counted < count;) {
        day = day.addDays(1);
        if (IsBankWorkingDay(day)) {
            ++counted;
        }
    }
    return day;
}
