/*
 * Catches the moment a new window is mapped on the X display, for timing a program's start. A
 * background thread reads the display's events and shares State with the watcher; Arm comes before
 * the launch and WaitForMap after it. Without XCB or a display, Watching is false and WaitForMap
 * returns at once.
 */
#include "MapWatcher.h"

#include <thread>

#ifdef UEBERWEIS_BENCH_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#endif

// Held by shared_ptr because the detached thread keeps using it after the watcher is gone.
struct MapWatcher::State {
    std::atomic<bool> armed{false};
    std::atomic<std::chrono::steady_clock::rep> mapped_at{0};
#ifdef UEBERWEIS_BENCH_XCB
    xcb_connection_t* connection = nullptr;
#endif
};

MapWatcher::MapWatcher() : state_(std::make_shared<State>()) {
#ifdef UEBERWEIS_BENCH_XCB
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    state_->connection = connection;
    // Blocks on the display; lives as long as the benchmark (the connection
    // ends with the process).
    std::thread([state = state_] {
        while (xcb_generic_event_t* event = xcb_wait_for_event(state->connection)) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            // The mask drops the bit that marks events sent by other clients. Menus and tooltips
            // set override_redirect and are passed over; exchange disarms, so the first real
            // window counts.
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect &&
                state->armed.exchange(false)) {
                state->mapped_at = now;
            }
            std::free(event);
        }
    }).detach();
#endif
}

MapWatcher::~MapWatcher() = default;

bool MapWatcher::Watching() const {
#ifdef UEBERWEIS_BENCH_XCB
    return state_->connection != nullptr;
#else
    return false;
#endif
}

void MapWatcher::Arm() {
    // Cleared before arming, or a map noted right after arming could be wiped out.
    state_->mapped_at = 0;
    state_->armed = true;
}

std::chrono::steady_clock::time_point MapWatcher::WaitForMap(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (Watching() && state_->mapped_at == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The clock's epoch, a count of 0, means that no window was seen in time.
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(state_->mapped_at.load()));
}
