#include "JournalStore.h"

bool JournalStore::NewestStillSeen(const std::vector<JournalEntry>& entries,
                                   const std::vector<qint64>& newest_seen) {
    std::vector<JournalOrder> orders;
    orders.reserve(entries.size());
    for (const JournalEntry& entry : entries) {
        orders.push_back(entry.Order());
    }
    const std::vector<std::optional<JournalEntry>> newest = LastJournalEntries(orders);
    for (size_t i = 0; i < newest.size(); ++i) {
        if ((newest[i] ? newest[i]->number : 0) != newest_seen.at(i)) {
            return false;
        }
    }
    return true;
}
