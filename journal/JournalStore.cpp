#include "JournalStore.h"

#include <unordered_map>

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

namespace {

void AddFatesTo(JournalStore& store, const std::vector<JournalEntry*>& entries) {
    std::vector<qint64> numbers;
    for (const JournalEntry* entry : entries) {
        numbers.push_back(entry->number);
    }
    if (numbers.empty()) {
        return;
    }
    std::unordered_map<qint64, std::vector<BankNote>> notes;
    for (BankNote& note : store.BankNotes(numbers)) {
        notes[note.number].push_back(std::move(note));
    }
    for (JournalEntry* entry : entries) {
        const auto found = notes.find(entry->number);
        entry->fate = found == notes.end() ? std::nullopt : DecisiveNote(found->second);
        entry->name_check = found == notes.end() ? std::nullopt : NewestNameCheck(found->second);
    }
}

}  // namespace

void JournalStore::AddFates(std::vector<JournalEntry>& entries) {
    std::vector<JournalEntry*> all;
    for (JournalEntry& entry : entries) {
        all.push_back(&entry);
    }
    AddFatesTo(*this, all);
}

void JournalStore::AddFates(std::vector<std::optional<JournalEntry>>& entries) {
    std::vector<JournalEntry*> present;
    for (std::optional<JournalEntry>& entry : entries) {
        if (entry) {
            present.push_back(&*entry);
        }
    }
    AddFatesTo(*this, present);
}
