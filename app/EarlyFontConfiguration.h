#pragma once

#include <thread>

// Reads fontconfig's configuration and font cache on a second thread while
// QApplication connects to the display. The window's first font would
// otherwise wait for it: 10 to 15 ms here, up to a fifth of the time to the
// first frame.
// Made before QApplication; Wait() once QApplication is there, before the
// first font is used.
class EarlyFontConfiguration {
  public:
    EarlyFontConfiguration();
    ~EarlyFontConfiguration();
    EarlyFontConfiguration(const EarlyFontConfiguration&) = delete;
    EarlyFontConfiguration& operator=(const EarlyFontConfiguration&) = delete;

    void Wait();

  private:
    std::thread reader_;
};
