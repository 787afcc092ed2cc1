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
    // The window, the form and the office are German: a machine set to
    // another language still stamps the German short date, which also fits
    // the form's date box ("15 Dec 2026" would not).
    const QLocale system = clock.Locale();
    const QLocale locale =
        system.language() == QLocale::German ? system : QLocale(QLocale::German, QLocale::Germany);
    return locale.toString(clock.Today(), QLocale::ShortFormat);
}
