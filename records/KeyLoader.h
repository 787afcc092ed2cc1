#pragma once

#include <atomic>

#include "KeyEntries.h"
#include "Ordering.h"

class Store;

// The key fields of every row as read from the store, sorted in the opening
// ordering "Ident;Emp_Name" and, when asked for, in the indexes too.
struct LoadedKeys {
    // The store's change token taken before reading.
    qint64 version = -1;
    // The orderings point into it; moving it keeps the entries where they are.
    KeyEntries entries;
    // By OrderingKind; sorted says which of them are.
    Orderings orderings = OneOfEachKind();
    std::array<bool, 3> sorted = {false, false, false};
};

// Thrown out of LoadKeys when cancel was set during the reading.
struct KeyLoadCancelled {};

// Below this many rows a second thread costs more than it saves.
constexpr qint64 kRowsForTwoThreads = 50000;

// Reads the keys and sorts them in the opening ordering, and in the indexes
// as well when with_indexes: on a thread of its own once the window is up
// (nothing else may use the store meanwhile), or where they are needed first.
// A large table is read in two shares at once, each by a thread of its own.
LoadedKeys LoadKeys(Store& store, const std::atomic<bool>& cancel, bool with_indexes,
                    qint64 rows_per_thread = kRowsForTwoThreads);
