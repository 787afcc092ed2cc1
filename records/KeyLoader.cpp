#include "KeyLoader.h"

#include <vector>

#include "Store.h"

LoadedKeys LoadKeys(Store& store, const std::atomic<bool>& cancel, size_t expected_rows) {
    LoadedKeys keys;
    // Taken before reading, so a write that slips in between is seen next time.
    keys.version = store.ChangeToken();
    // Gathered in a list first: a map that grows row by row would spend
    // much of the time rehashing.
    std::vector<KeyEntry> read;
    read.reserve(expected_rows);
    store.ScanKeys([&](qint64 rowid, QString ident, QString name) {
        if (cancel.load(std::memory_order_relaxed)) {
            throw KeyLoadCancelled();
        }
        KeyEntry& entry = read.emplace_back();
        entry.rowid = rowid;
        entry.ident = std::move(ident);
        entry.name = std::move(name);
        entry.MakeKeys();
    });
    keys.entries.reserve(read.size());
    for (KeyEntry& entry : read) {
        keys.entries.emplace(entry.rowid, std::move(entry));
    }
    std::vector<const KeyEntry*> rows;
    rows.reserve(keys.entries.size());
    for (const auto& [rowid, entry] : keys.entries) {
        rows.push_back(&entry);
    }
    keys.by_ident_name.Assign(std::move(rows));
    return keys;
}
