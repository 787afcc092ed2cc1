#pragma once

#include <functional>

#include "Journal.h"
#include "JournalStore.h"

// The journal of a store: every step asks store for it first, so that a
// table can make sure it is open and read before its journal is used.
class StoreJournal : public Journal {
  public:
    explicit StoreJournal(std::function<JournalStore&()> store) : store_(std::move(store)) {}
    explicit StoreJournal(JournalStore& store)
        : store_([&store]() -> JournalStore& { return store; }) {}

    std::vector<qint64> BeginPrints(const std::vector<JournalEntry>& entries) override;
    std::optional<std::vector<qint64>> BeginPrintsIfNewest(
        const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) override;
    void FinishPrints(const std::vector<qint64>& numbers) override;
    void ForgetPrints(const std::vector<qint64>& numbers) override;
    std::vector<std::optional<JournalEntry>> LastPrintsOf(
        const std::vector<JournalOrder>& orders) override;
    std::vector<PaidAccount> PaidAccounts(const QString& payee_key,
                                          const QString& account) override;
    std::vector<ReleaseState> ReleaseStates(const std::vector<qint64>& rowids) override;
    std::vector<QString> ReleaseRefusals(const std::vector<qint64>& rowids,
                                         const QStringList& idents) override;

  private:
    std::function<JournalStore&()> store_;
};
