#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// What a bank sends back, as far as the fate of transfers goes: statements
// and notifications (camt.052, camt.053, camt.054) and status reports on a
// SEPA file (pain.002). Amounts are whole cents.

// One transfer within a statement entry, from its details.
struct BankTransaction {
    QString servicer_ref;  // the bank's own reference of the transfer
    QString instruction_id;
    QString end_to_end_id;
    QString payment_info_id;
    qint64 cents = -1;  // -1: not given (the entry's amount holds)
    QString creditor_iban;
    QString debtor_iban;
    bool returned = false;  // it carries return information
    QString return_reason;
};

// One entry of a statement.
struct BankEntry {
    int position = 0;  // in its statement, from 1
    QString servicer_ref;
    qint64 cents = 0;
    bool debit = false;
    bool reversal = false;
    QString status;        // BOOK, PDNG, INFO, …
    QString booking_date;  // "2026-12-17"
    // A batch booking: the block it books, the number of its transfers and
    // its total, when given.
    QString batch_payment_info_id;
    int batch_count = -1;
    std::vector<BankTransaction> transactions;
};

// A statement, report or notification of one account.
struct BankStatement {
    QString id;
    QString account_iban;
    std::vector<BankEntry> entries;
};

// A status of a status report, for the whole file, a block or a transfer.
struct BankStatus {
    enum class Level { File, Block, Transfer } level = Level::File;
    QString payment_info_id;
    QString instruction_id;
    QString end_to_end_id;
    QString status;  // RJCT, ACSC, ACCC, ACCP, PART, …
    QString reason;  // the ISO reason code, if any
    qint64 cents = -1;
    QString creditor_iban;
    // A report of the bank's check of the payee's name (Verification of
    // Payee): its result code (RCVC, RVMC, RVNM, RVNA) and, for a close
    // match, the name the bank holds. Read from the reason (Rsn/Cd or
    // Rsn/Prtry); the name from the reason's AddtlInf, else from the
    // original transfer's Cdtr/Nm (or Cdtr/Pty/Nm).
    QString name_check;
    QString bank_name;
    QString creditor_name;  // OrgnlTxRef's Cdtr name
};

struct BankMessage {
    QString type;                // "camt.053.001.08", "pain.002.001.10", …
    bool status_report = false;  // pain.002, else a statement of some kind
    QString message_id;
    QString created_date;  // "2026-12-17"
    std::vector<BankStatement> statements;
    QString original_message_id;  // pain.002: the SEPA file's MsgId
    std::vector<BankStatus> statuses;
};

// The message in xml. Raises AppError with a German reason for a file that
// is damaged, of another kind or version, carries a DTD, or holds amounts
// that are not whole cents in euro.
// Messages may be parsed on several threads at once, once this was called
// (it raises AppError when libxml2 is missing).
BankMessage ParseBankMessage(const QByteArray& xml);
void PrepareBankMessageParsing();

// The kinds of message read, for messages: "camt.052, camt.053 und camt.054
// (.001.02 und .001.08) sowie pain.002 (.001.03 und .001.10)".
QString ReadBankMessageTypes();
