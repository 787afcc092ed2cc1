#pragma once

#include <QStringList>

#include <optional>
#include <vector>

#include "JournalEntry.h"
#include "PaidAccount.h"
#include "ReleaseState.h"

// The journal as a command uses it before and after an output. An entry is
// begun (and committed) before anything goes out, returning its number;
// finished when the output went out whole; forgotten when nothing went out.
// Failures raise AppError.
class Journal {
  public:
    virtual ~Journal() = default;
    // Begins the entries, all or none.
    virtual std::vector<qint64> BeginPrints(const std::vector<JournalEntry>& entries) = 0;
    qint64 BeginPrint(const JournalEntry& entry) {
        return BeginPrints(std::vector<JournalEntry>{entry}).front();
    }
    // Begins the entries only while the newest entry of each one's order is
    // still the one the user was asked about (newest_seen: its number, 0 for
    // none), check and entries in one step that no other workstation can
    // come between. Nothing, and nothing begun, when another output of one
    // of the orders came in meanwhile.
    virtual std::optional<std::vector<qint64>> BeginPrintsIfNewest(
        const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) = 0;
    virtual void FinishPrints(const std::vector<qint64>& numbers) = 0;
    void FinishPrint(qint64 number) { FinishPrints({number}); }
    virtual void ForgetPrints(const std::vector<qint64>& numbers) = 0;
    void ForgetPrint(qint64 number) { ForgetPrints({number}); }
    // The newest output of each order, in the orders' order, looked up at once.
    virtual std::vector<std::optional<JournalEntry>> LastPrintsOf(
        const std::vector<JournalOrder>& orders) = 0;
    std::optional<JournalEntry> LastPrintOf(const JournalOrder& order) {
        return LastPrintsOf({order}).front();
    }
    // The outputs to the payee key or to account, as JournalStore says;
    // a journal that keeps no accounts knows none.
    virtual std::vector<PaidAccount> PaidAccounts(const QString& payee_key,
                                                  const QString& account) {
        (void)payee_key;
        (void)account;
        return {};
    }
    // How each row stands where the table demands a second person's
    // release; a journal without one demands none.
    virtual std::vector<ReleaseState> ReleaseStates(const std::vector<qint64>& rowids) {
        return std::vector<ReleaseState>(rowids.size());
    }
    // Why each row may not go out yet (the table demands a second person's
    // release, and it has none, or was changed since), "" where it may.
    virtual std::vector<QString> ReleaseRefusals(const std::vector<qint64>& rowids,
                                                 const QStringList& idents) {
        (void)idents;
        return std::vector<QString>(rowids.size());
    }
};
