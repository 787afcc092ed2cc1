// The window's tests run in one QApplication, offscreen, on a fixed day.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "Clock.h"
#include "FixedClock.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A German office on a fixed day: no race with midnight, no dependence on
    // the machine's locale.
    const FixedClock clock(QDate(2026, 12, 15), QLocale(QLocale::German, QLocale::Germany));
    Clock::SetCurrent(&clock);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
