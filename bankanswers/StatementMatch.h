#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

#include "BankMessage.h"
#include "JournalEntry.h"

// A booking that may be a printed form: printed forms carry no ids, so the
// user confirms each one before it counts.
struct PaperMatch {
    BankNote note;
    JournalEntry entry;
    QString booking;  // the statement it is in, for the list
};

// A debit, return or status the journal holds nothing for: listed, never
// guessed.
struct UnmatchedItem {
    QString date;  // "2026-12-17"
    qint64 cents = -1;
    QString iban;
    QString what;  // "Abbuchung, EndToEndId R-17", "Status RJCT für InstrId …"
};

// What one message of the bank came to.
struct MessageOutcome {
    QString name;
    QString refusal;              // why nothing of it is taken
    std::vector<BankNote> notes;  // matched by their ids: taken as they are
    std::vector<PaperMatch> paper;
    std::vector<UnmatchedItem> unmatched;
    int known = 0;           // entries or statuses read before
    int other_accounts = 0;  // entries of accounts no order pays from
    int left_aside = 0;      // entries that concern no output (credits, not yet booked)
};

// Matches the bank's messages to the journal's entries, one message after
// the other: an entry booked by one message is not booked again by the next.
// An id alone never names a transfer: its amount and payee account must
// agree too, and where more than one output fits, the line is listed for
// the user to check instead of guessed.
//   A debit booked on the account: by its InstrId, amount and payee IBAN;
//   else by EndToEndId, amount and payee IBAN among the transfers put out on
//   or before its booking date and not booked yet; a batch booking by its
//   block's PmtInfId and total; any other debit by amount and payee IBAN
//   among the forms printed (or GiroCodes given) up to ten bank working days
//   before, for the user to confirm.
//   A credit with return information, or a reversal: returned or rejected,
//   by the same ids, amount and account, and only an output booked (or
//   carried out) on or before that day and not returned yet.
//   A status report: by the SEPA file's ids, for the file, a block or a
//   transfer (a transfer by its InstrId, or by EndToEndId with amount and
//   payee IBAN).
// One event of the bank is one event, in whichever statement or report it
// comes: it is known by account, booking day, amount, ids and reason.
class StatementMatcher {
  public:
    // journal: every entry; notes: what the bank said before; accounts: the
    // debtor IBANs of the table's orders, without spaces.
    StatementMatcher(std::vector<JournalEntry> journal, const std::vector<BankNote>& notes,
                     QSet<QString> accounts);

    MessageOutcome Match(const QString& name, const BankMessage& message);
    // The batch bookings that matched no block when they were read, tried
    // again once every message of the reading is in.
    MessageOutcome MatchDeferred();

  private:
    struct Booking {
        QString key;
        QString date;
        QString source;
    };
    void MatchStatement(MessageOutcome& outcome, const QString& name,
                        const BankStatement& statement);
    void MatchDebit(MessageOutcome& outcome, const Booking& booking, const BankTransaction& tx,
                    qint64 cents);
    bool MatchBatch(MessageOutcome& outcome, const Booking& booking, const BankEntry& entry);
    void MatchReturn(MessageOutcome& outcome, const Booking& booking, const BankTransaction& tx,
                     qint64 cents, bool reversal);
    void MatchStatuses(MessageOutcome& outcome, const QString& name, const BankMessage& message);
    // The outputs a transfer's status may name: by its ids, amount and
    // account, within its block or else its file.
    std::vector<int> TransferTargets(const BankStatus& status,
                                     const std::vector<int>& file_entries);
    // The bank's check of a transfer's payee name, noted on its output.
    void MatchNameCheck(MessageOutcome& outcome, const QString& name, const BankMessage& message,
                        const BankStatus& status, const QString& date,
                        const std::vector<int>& file_entries);
    // The transfers tx may name: by its InstrId, else by EndToEndId, each
    // with the amount cents and the payee IBAN one of ibans (an empty IBAN
    // is not compared; strict demands both an amount and an IBAN to
    // compare). by_instruction says which way they were found.
    std::vector<int> Candidates(const BankTransaction& tx, qint64 cents, const QStringList& ibans,
                                bool strict, bool* by_instruction);
    void Add(MessageOutcome& outcome, const Booking& booking, int index, FateKind kind,
             const QString& reason);
    // Whether index was booked or carried out on or before day (ISO).
    bool SettledBy(int index, const QString& day) const;

    std::vector<std::pair<Booking, BankEntry>> deferred_batches_;
    std::vector<JournalEntry> journal_;
    QSet<QString> accounts_;
    QSet<QString> known_;             // keys of statement entries and statuses read before
    QSet<int> booked_;                // entries of journal_ booked (or proposed) so far
    QSet<int> rejected_;              // entries the bank refused
    QSet<int> returned_;              // entries that came back
    QHash<int, QString> settled_on_;  // the first day each was booked or carried out
    QHash<QString, int> by_instruction_;
    QHash<QString, std::vector<int>> by_block_;
    QHash<QString, std::vector<int>> by_end_to_end_;  // "EndToEndId|cents|IBAN"
    QHash<QString, std::vector<int>> by_paper_;       // "cents|IBAN"
    std::vector<qint64> cents_;
    std::vector<QDate> out_dates_;
};

// What a line that more than one output fits says: it is never guessed.
inline const QString kNotAssigned = QStringLiteral("nicht zugeordnet (bitte selbst prüfen)");

// The last day a booking of a form printed on printed may come on: ten
// bank working days after.
QDate LastPaperBookingDay(QDate printed);
