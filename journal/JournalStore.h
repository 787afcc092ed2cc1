#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "JournalEntry.h"
#include "PaidAccount.h"
#include "ReleaseState.h"

// The journal as a store keeps it, beside its table; each store implements
// it with its own SQL. Every failure raises AppError with a German message.
class JournalStore {
  public:
    virtual ~JournalStore() = default;

    // Adds entries as they are, in one transaction where the store has
    // them, the journal made with the first one; returns their numbers, for
    // finishing or removing them.
    virtual std::vector<qint64> AddToJournal(const std::vector<JournalEntry>& entries) = 0;
    qint64 AddToJournal(const JournalEntry& entry) {
        return AddToJournal(std::vector<JournalEntry>{entry}).front();
    }
    // Adds the entries, in one transaction, only while the newest entry of
    // each one's order still has the number in newest_seen (0: none),
    // checked under a lock that keeps every other connection from adding an
    // entry for those orders meanwhile. Nothing, and nothing added, when one
    // of them has a newer entry.
    virtual std::optional<std::vector<qint64>> AddToJournalIfNewest(
        const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) = 0;
    // Marks entries "fertig": their output went out whole.
    virtual void FinishJournalEntries(const std::vector<qint64>& numbers) = 0;
    void FinishJournalEntry(qint64 number) { FinishJournalEntries({number}); }
    // Removes entries whose output never went out.
    virtual void RemoveJournalEntries(const std::vector<qint64>& numbers) = 0;
    void RemoveJournalEntry(qint64 number) { RemoveJournalEntries({number}); }
    // The newest entry of each order, if any, in the orders' order: one
    // look-up for all of them.
    virtual std::vector<std::optional<JournalEntry>> LastJournalEntries(
        const std::vector<JournalOrder>& orders) = 0;
    std::optional<JournalEntry> LastJournalEntry(const JournalOrder& order) {
        return LastJournalEntries({order}).front();
    }
    // Newest first: every entry, or those of one row.
    virtual std::vector<JournalEntry> JournalEntries(std::optional<qint64> rowid) = 0;
    // Newest first: the entries whose reference or purpose holds text (as it
    // stands, capitals and all).
    virtual std::vector<JournalEntry> JournalEntriesMentioning(const QString& text) = 0;

    // Adds the bank's notes on entries in one transaction, leaving out
    // those whose key and entry are there already; returns how many were
    // new.
    virtual int AddBankNotes(const std::vector<BankNote>& notes) = 0;
    // The notes on these entries; on every entry when numbers is nothing.
    virtual std::vector<BankNote> BankNotes(const std::optional<std::vector<qint64>>& numbers) = 0;
    // The outputs to the payee whose PayeeKey is payee_key or to account
    // (compact), one row per account and payee: what makes an account
    // known (see PaidAccount). One look-up by index, however long the
    // journal.
    virtual std::vector<PaidAccount> PaidAccounts(const QString& payee_key,
                                                  const QString& account) = 0;
    // How each row stands where the table demands a second person's
    // release; a store without it demands none.
    virtual std::vector<ReleaseState> ReleaseStates(const std::vector<qint64>& rowids) {
        return std::vector<ReleaseState>(rowids.size());
    }
    // Each entry's fate from its notes: one look-up for all of them.
    void AddFates(std::vector<JournalEntry>& entries);
    void AddFates(std::vector<std::optional<JournalEntry>>& entries);

  protected:
    // Whether the newest entry of each entry's order still has the number
    // in newest_seen (0: none): the check of AddToJournalIfNewest, which a
    // store makes under its lock.
    bool NewestStillSeen(const std::vector<JournalEntry>& entries,
                         const std::vector<qint64>& newest_seen);
};
