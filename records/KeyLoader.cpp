#include "KeyLoader.h"

#include <vector>

#include "Store.h"

namespace {

void StopWhenCancelled(const std::atomic<bool>& cancel) {
    if (cancel.load(std::memory_order_relaxed)) {
        throw KeyLoadCancelled();
    }
}

}  // namespace

LoadedKeys LoadKeys(Store& store, const std::atomic<bool>& cancel, bool with_indexes) {
    LoadedKeys keys;
    // Taken before reading, so a write that slips in between is seen next time.
    keys.version = store.ChangeToken();
    std::vector<const KeyEntry*> rows;
    // Sized once, before the first row: every entry is made in its place,
    // and neither the map nor the list is copied while it grows.
    const auto expect = [&](size_t count) {
        keys.entries.reserve(count);
        rows.reserve(count);
    };
    store.ScanKeys(expect, [&](qint64 rowid, QString ident, QString name) {
        StopWhenCancelled(cancel);
        auto [at, inserted] = keys.entries.try_emplace(rowid);
        KeyEntry& entry = at->second;
        entry.rowid = rowid;
        entry.ident = std::move(ident);
        entry.name = std::move(name);
        entry.MakeKeys();
        if (inserted) {
            rows.push_back(&entry);
        }
    });
    auto& [by_ident_name, by_ident, by_name] = keys.orderings;
    if (with_indexes) {
        by_name.Assign(rows);
    }
    StopWhenCancelled(cancel);
    by_ident_name.Assign(std::move(rows));
    if (with_indexes) {
        StopWhenCancelled(cancel);
        // Already sorted by Ident's key: only ties need sorting.
        by_ident.AssignRefining(by_ident_name);
    }
    keys.sorted = {true, with_indexes, with_indexes};
    return keys;
}
