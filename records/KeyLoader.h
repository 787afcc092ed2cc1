#pragma once

#include <atomic>
#include <unordered_map>

#include "Ordering.h"

class Store;

// The key fields of every row as read from the store, sorted in the opening
// ordering "Ident;Emp_Name" and, when asked for, in the indexes too.
struct LoadedKeys {
    // The store's change token taken before reading.
    qint64 version = -1;
    // Node-based: the orderings point into it, and moving the map keeps the
    // entries where they are.
    std::unordered_map<qint64, KeyEntry> entries;
    // By OrderingKind; sorted says which of them are.
    Orderings orderings = OneOfEachKind();
    std::array<bool, 3> sorted = {false, false, false};
};

// Thrown out of LoadKeys when cancel was set during the reading.
struct KeyLoadCancelled {};

// Reads the keys and sorts them in the opening ordering, and in the indexes
// as well when with_indexes: on a thread of its own once the window is up
// (nothing else may use the store meanwhile), or where they are needed first.
LoadedKeys LoadKeys(Store& store, const std::atomic<bool>& cancel, bool with_indexes);
