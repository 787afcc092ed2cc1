#pragma once

// The table on a PostgreSQL server as a Store: its rows and locks
// (ServerStore.cpp), its journal and the bank's notes (ServerStoreJournal.cpp)
// and how each order stands with its release (ServerStoreRelease.cpp). A part
// of the server store, included by its files alone.

#include <QStringList>

#include <set>
#include <vector>

#include "PgConnection.h"
#include "Store.h"

class ServerStore : public Store {
  public:
    explicit ServerStore(const QString& uri, ServerWait wait = {});

    QString Path() const override { return db_.Shown(); }

    void SetWait(ServerWait wait, int silence_limit_ms) override;

    // One share: the server sends every row in one answer anyway.
    std::vector<KeyScan> KeyScans(qint64 /*rows_per_share*/, int /*most*/) override;

    void ScanFields(const std::vector<PaymentField>& fields,
                    const std::function<void(qint64, const QString*)>& visit) override;

    std::vector<PaymentRecord> ReadRows(const std::vector<qint64>& rowids) override;

    qint64 Insert(const PaymentRecord& record) override;

    UpdateResult Update(qint64 rowid, const PaymentRecord& record, const PaymentRecord& expected,
                        const std::vector<int>& fields) override;

    void Delete(qint64 rowid) override;

    qint64 ChangeToken() override;

    bool TryLock(qint64 rowid) override;

    void Unlock(qint64 rowid) override;

    std::vector<qint64> AddToJournal(const std::vector<JournalEntry>& entries) override;

    std::optional<std::vector<qint64>> AddToJournalIfNewest(
        const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) override;

    void FinishJournalEntries(const std::vector<qint64>& numbers) override;

    void RemoveJournalEntries(const std::vector<qint64>& numbers) override;

    std::vector<std::optional<JournalEntry>> LastJournalEntries(
        const std::vector<JournalOrder>& orders) override;

    std::vector<JournalEntry> JournalEntries(std::optional<qint64> rowid) override;

    std::vector<JournalEntry> JournalEntriesMentioning(const QString& text) override;

    int AddBankNotes(const std::vector<BankNote>& notes) override;

    std::vector<BankNote> BankNotes(const std::optional<std::vector<qint64>>& numbers) override;

    std::vector<ReleaseState> ReleaseStates(const std::vector<qint64>& rowids) override;

    std::vector<PaidAccount> PaidAccounts(const QString& payee_key,
                                          const QString& account) override;

    void Release(qint64 rowid, const QString& fingerprint,
                 const QString& account_confirmed = {}) override;

  private:
    // The schema the table is in, as a quoted identifier.
    QString SchemaName();

    // Whether BANKMELDUNGEN is there; made by create and einrichten only.
    bool BankNotesExist();

    // The columns and the row's number after them.
    static QStringList Row(const PGresult* result, int row);

    // Texts as a PostgreSQL array literal, each quoted.
    static QByteArray TextArray(const std::vector<QByteArray>& texts);

    std::vector<qint64> InsertJournalEntries(const std::vector<JournalEntry>& entries);

    // Whether the journal is there, with every column the program writes.
    // Changing it is left to "ueberweis-db einrichten", run by the table's
    // owner: a clerk's login may not alter the table.
    bool JournalExists();

    // A table made before the journal was: the journal is made with its
    // first entry, where this login may; else the message says who can.
    void MakeJournalIfMissing();

    // Runs work in one transaction on one session: a connection that broke
    // meanwhile fails the transaction, never runs the rest outside it.
    template <class Work>
    void InTransaction(Work&& work) {
        EnsureConnected();
        in_transaction_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{in_transaction_};
        db_.InTransaction(std::forward<Work>(work));
    }

    // A server that restarted meanwhile has closed the connection; that
    // shows without asking it anything, and a new one is made at once.
    void EnsureConnected();

    Result Exec(const QString& sql, const std::vector<QByteArray>& params = {});

    void Listen();

    // The server went away: connect again, or say so. What others changed
    // meanwhile went unheard, so the table counts as changed; the locks of
    // the old session went with it and are taken again where still free.
    void Reconnect();

    PgConnection db_;
    qint64 changes_ = 0;
    bool journal_made_ = false;
    bool bank_notes_exist_ = false;
    QString schema_;
    bool release_current_ = false;  // the release has its column Freigabe_Genutzt
    QStringList journal_absent_;    // later columns the journal lacks (einrichten adds them)
    bool in_transaction_ = false;
    std::set<qint64> locks_;
};
