#pragma once

#include <atomic>
#include <unordered_map>

#include "Ordering.h"

class Store;

// The key fields of every row as read from the store, sorted in the opening
// ordering "Ident;Emp_Name".
struct LoadedKeys {
    // The store's change token taken before reading.
    qint64 version = -1;
    // Node-based: the ordering points into it, and moving the map keeps the
    // entries where they are.
    std::unordered_map<qint64, KeyEntry> entries;
    Ordering by_ident_name{OrderingKind::IdentName};
};

// Thrown out of LoadKeys when cancel was set during the reading.
struct KeyLoadCancelled {};

// Reads and sorts the keys: on a thread of its own once the window is up
// (nothing else may use the store meanwhile), or where they are needed first.
LoadedKeys LoadKeys(Store& store, const std::atomic<bool>& cancel);
