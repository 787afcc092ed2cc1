/*
 * Passes each journal step on to the store that store_ supplies, fetched anew on every call. Begun
 * prepares new entries before they are added, LastPrintsOf adds the bank's word to what it finds,
 * and ReleaseRefusals turns states into texts.
 */
#include "StoreJournal.h"

std::vector<qint64> StoreJournal::BeginPrints(const std::vector<JournalEntry>& entries) {
    return store_().AddToJournal(Begun(entries));
}

std::optional<std::vector<qint64>> StoreJournal::BeginPrintsIfNewest(
    const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) {
    // Comparing with newest_seen and adding are one call to the store; an empty optional from it
    // reaches the caller unchanged.
    return store_().AddToJournalIfNewest(Begun(entries), newest_seen);
}

void StoreJournal::FinishPrints(const std::vector<qint64>& numbers) {
    store_().FinishJournalEntries(numbers);
}

void StoreJournal::ForgetPrints(const std::vector<qint64>& numbers) {
    store_().RemoveJournalEntries(numbers);
}

std::vector<std::optional<JournalEntry>> StoreJournal::LastPrintsOf(
    const std::vector<JournalOrder>& orders) {
    // Fetched once, so that entries and fates come from the same store.
    JournalStore& store = store_();
    std::vector<std::optional<JournalEntry>> last = store.LastJournalEntries(orders);
    // The question before an output again names what the bank said of it.
    store.AddFates(last);
    return last;
}

std::vector<QString> StoreJournal::ReleaseRefusals(const std::vector<qint64>& rowids,
                                                   const QStringList& idents) {
    const std::vector<ReleaseState> states = store_().ReleaseStates(rowids);
    std::vector<QString> refusals;
    for (size_t i = 0; i < states.size(); ++i) {
        // Refusals match the states by position, "" meaning the order may go out. value() yields
        // an empty ident where idents is shorter.
        refusals.push_back(ReleaseRefusal(idents.value(static_cast<qsizetype>(i)), states[i]));
    }
    return refusals;
}

std::vector<PaidAccount> StoreJournal::PaidAccounts(const QString& payee_key,
                                                    const QString& account) {
    return store_().PaidAccounts(payee_key, account);
}

std::vector<ReleaseState> StoreJournal::ReleaseStates(const std::vector<qint64>& rowids) {
    return store_().ReleaseStates(rowids);
}
