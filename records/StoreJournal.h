#pragma once

#include "Journal.h"
#include "Store.h"

// The journal of a store opened on its own, without a table around it (the
// command-line program's).
class StoreJournal : public Journal {
  public:
    explicit StoreJournal(Store& store) : store_(store) {}
    qint64 BeginPrint(const JournalEntry& entry) override {
        JournalEntry begun = entry;
        begun.finished = false;
        return store_.AddToJournal(begun);
    }
    void FinishPrint(qint64 number) override { store_.FinishJournalEntry(number); }
    void ForgetPrint(qint64 number) override { store_.RemoveJournalEntry(number); }
    std::optional<JournalEntry> LastPrintOf(const PaymentRecord& record) override {
        return store_.LastJournalEntry(record[PaymentField::Ident], record[PaymentField::Betrag],
                                       record[PaymentField::Leer]);
    }

  private:
    Store& store_;
};
