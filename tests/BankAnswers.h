#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// The bank's answers to a SEPA file, made the way banks write them, for the
// tests of reading statements and status reports.

// A transfer of a SEPA file (pain.001) as the bank sees it.
struct SentTransfer {
    QString message_id;
    QString payment_info_id;
    QString instruction_id;
    QString end_to_end_id;
    QString creditor_iban;
    QString debtor_iban;
    qint64 cents = 0;
};
std::vector<SentTransfer> TransfersOf(const QByteArray& pain001);

// One transfer inside a statement entry.
struct CamtTransfer {
    QString instruction_id;
    QString end_to_end_id;
    qint64 cents = -1;  // -1: none of its own
    QString creditor_iban;
    QString debtor_iban;
    QString return_reason;  // with it: RtrInf
};
CamtTransfer DetailsOf(const SentTransfer& sent, bool with_instruction_id = true);

struct CamtEntry {
    qint64 cents = 0;
    bool debit = true;
    QString date = QStringLiteral("2026-12-17");
    QString servicer_ref;  // empty: none
    QString status = QStringLiteral("BOOK");
    bool reversal = false;
    QString batch_payment_info_id;
    int batch_count = -1;
    std::vector<CamtTransfer> transfers;
    QString currency = QStringLiteral("EUR");
    QString amount_text;  // instead of cents, as it stands
};

// camt.052 (report), camt.053 (statement) or camt.054 (notification) of
// version "08" or "02" for account.
enum class CamtKind { Report, Statement, Notification };
QByteArray CamtDocument(CamtKind kind, const QString& version, const QString& account,
                        const std::vector<CamtEntry>& entries,
                        const QString& id = QStringLiteral("AUSZUG-2026-350"));

struct TransferStatus {
    TransferStatus(QString instruction, QString end_to_end, QString status_code,
                   QString reason_code = {}, qint64 original_cents = -1,
                   QString original_creditor_iban = {})
        : instruction_id(std::move(instruction)),
          end_to_end_id(std::move(end_to_end)),
          status(std::move(status_code)),
          reason(std::move(reason_code)),
          cents(original_cents),
          creditor_iban(std::move(original_creditor_iban)) {}
    QString instruction_id;
    QString end_to_end_id;
    QString status;
    QString reason;
    // The original transfer's amount and payee account, where given.
    qint64 cents = -1;
    QString creditor_iban;
};
struct BlockStatus {
    QString payment_info_id;
    QString status;  // empty: none for the block
    QString reason;
    std::vector<TransferStatus> transfers;
};
// pain.002 of version "10" or "03" on the SEPA file original_message_id.
QByteArray Pain002Document(const QString& version, const QString& message_id,
                           const QString& original_message_id, const QString& group_status,
                           const std::vector<BlockStatus>& blocks);

// The first problem the schema at xsd_path finds in xml, or "".
QString SchemaProblemOf(const QByteArray& xml, const QString& xsd_path);

// A ZIP file holding the files, each as named.
QByteArray ZipOf(const std::vector<std::pair<QString, QByteArray>>& files);
