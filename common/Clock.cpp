#include "Clock.h"

namespace {

class SystemClock : public Clock {
  public:
    QDate Today() const override { return QDate::currentDate(); }
    QLocale Locale() const override { return QLocale::system(); }
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

const SystemClock kSystemClock;
const Clock* current_clock = &kSystemClock;

}  // namespace

const Clock& Clock::Current() {
    return *current_clock;
}

void Clock::SetCurrent(const Clock* clock) {
    current_clock = clock ? clock : &kSystemClock;
}

QString TodayText() {
    const Clock& clock = Clock::Current();
    return clock.Locale().toString(clock.Today(), QLocale::ShortFormat);
}
