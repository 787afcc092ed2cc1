#pragma once

#include <atomic>
#include <chrono>
#include <memory>

// Watches the X display in $DISPLAY for a top-level window being mapped, as
// a window manager sees it: with one, its frame appears on the root window;
// without, the program's window itself. Without X support, or without a
// display, it watches nothing.
class MapWatcher {
  public:
    MapWatcher();
    ~MapWatcher();
    bool Watching() const;
    // Forgets earlier windows: the next one mapped counts.
    void Arm();
    // When the first window since Arm was mapped, waiting up to timeout for
    // it; the clock's epoch when none was.
    std::chrono::steady_clock::time_point WaitForMap(std::chrono::milliseconds timeout);

  private:
    struct State;
    std::shared_ptr<State> state_;
};
