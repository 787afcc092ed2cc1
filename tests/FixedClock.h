#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include "Clock.h"

// A clock that always says the same, put in place by the tests.
class FixedClock : public Clock {
  public:
    FixedClock(QDate today, QLocale locale, QTime time = QTime(10, 42))
        : today_(today), locale_(std::move(locale)), time_(time) {}
    QDate Today() const override { return today_; }
    QLocale Locale() const override { return locale_; }
    QDateTime Now() const override { return QDateTime(today_, time_); }

  private:
    QDate today_;
    QLocale locale_;
    QTime time_;
};
