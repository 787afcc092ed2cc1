#include "EarlyFontConfiguration.h"

#include <fontconfig/fontconfig.h>

#include <clocale>

EarlyFontConfiguration::EarlyFontConfiguration() {
    // QApplication sets the locale from the environment as it starts. Set
    // here before the second thread exists, QApplication's setting is the
    // same again and changes nothing under fontconfig, which reads the
    // locale's decimal point as it parses.
    std::setlocale(LC_ALL, "");
    // fontconfig keeps what it read for the whole process: Qt's own FcInit()
    // then finds it done.
    reader_ = std::thread([] { FcInit(); });
}

EarlyFontConfiguration::~EarlyFontConfiguration() {
    Wait();
}

void EarlyFontConfiguration::Wait() {
    if (reader_.joinable()) {
        reader_.join();
    }
}
