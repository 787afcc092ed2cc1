#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>

// Where the program reads today's date and the locale that writes it. The
// system clock serves unless a test puts its own in place.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual QDate Today() const = 0;
    virtual QLocale Locale() const = 0;
    // The moment now, in local time.
    virtual QDateTime Now() const = 0;

    // The clock in use.
    static const Clock& Current();
    // Puts clock in use (the caller keeps it alive); nullptr restores the system's.
    static void SetCurrent(const Clock* clock);
};

// Today's date in the German short form ("15.12.26"): as the locale writes it
// when the locale is German-speaking (de_DE, de_AT, de_CH, ...), else as de_DE.
QString TodayText();
