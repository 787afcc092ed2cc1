/*
 * Passes the Journal interface on to a Store, with no state of its own. New entries go through
 * Begun before the store adds them; the numbers it returns are what the caller later hands to a
 * Finish or Forget method, depending on whether the output went out.
 */
#pragma once

#include "Journal.h"
#include "Store.h"

// The journal of a store opened on its own, without a table around it (the
// command-line program's).
class StoreJournal : public Journal {
  public:
    // Keeps a reference, so the store must outlive this object.
    explicit StoreJournal(Store& store) : store_(store) {}
    qint64 BeginPrint(const JournalEntry& entry) override {
        // One entry goes in as a list of one, so front() is its number.
        return store_.AddToJournal(Begun({entry})).front();
    }
    void FinishPrint(qint64 number) override { store_.FinishJournalEntry(number); }
    void ForgetPrint(qint64 number) override { store_.RemoveJournalEntry(number); }
    std::vector<qint64> BeginPrints(const std::vector<JournalEntry>& entries) override {
        return store_.AddToJournal(Begun(entries));
    }
    // The store's answer is passed on as it is: without a value the caller has no numbers to
    // finish or forget.
    std::optional<std::vector<qint64>> BeginPrintsIfNewest(
        const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) override {
        return store_.AddToJournalIfNewest(Begun(entries), newest_seen);
    }
    void FinishPrints(const std::vector<qint64>& numbers) override {
        store_.FinishJournalEntries(numbers);
    }
    void ForgetPrints(const std::vector<qint64>& numbers) override {
        store_.RemoveJournalEntries(numbers);
    }
    std::optional<JournalEntry> LastPrintOf(const PaymentRecord& record) override {
        return store_.LastJournalEntry(record[PaymentField::Ident], record[PaymentField::Betrag],
                                       record[PaymentField::Leer]);
    }

  private:
    Store& store_;
};
