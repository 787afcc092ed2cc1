#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "Dialogs.h"
#include "Journal.h"
#include "PaymentRecord.h"
#include "SepaDocument.h"

// What is to go into a SEPA file.
struct SepaRequest {
    std::vector<std::pair<PaymentRecord, qint64>> orders;  // each with its row id
    QString path;                                          // the file to write
    std::optional<QDate> execution;                        // else each order's own
    SepaFileOptions options;
    bool file_per_block = false;  // NAME-1.xml, NAME-2.xml, … when there are several blocks
};

// What went into the files.
struct SepaResult {
    QStringList files;
    int transfers = 0;
    qint64 cents = 0;
    QStringList executions;   // the execution dates, "16.12.2026"
    QStringList changes;      // texts that reach the bank otherwise than stored
    QString journal_trouble;  // what kept the entries from being marked done, if anything
};

// The caption of the question whether to leave out the orders that cannot go
// into the file. (An order the journal holds is asked about under
// AlreadyOutCaption.)
inline const QString kSepaLeaveOutCaption = QStringLiteral("Nicht jede Anordnung passt");

// The SEPA export: payment orders into a credit-transfer file for the bank.
// Orders that cannot go into the file are named with their reasons, and
// nothing is written unless the user chooses to leave them out. An order
// the journal holds as printed or exported is asked about ("Nein" leaves it
// out). The finished document is checked against the schema before a file
// is written; each file is written whole under a temporary name and then
// renamed, and its orders are journaled around it ("SEPA-Datei PATH", the
// file's SHA-256). No file is written unless the journal could be read and
// every entry begun. Failures raise AppError, and nothing of a failed file
// is left behind or journaled.
class SepaCommand {
  public:
    SepaCommand(Dialogs& dialogs, Journal& journal) : dialogs_(dialogs), journal_(journal) {}

    // Writes at now (today's date decides the execution of past orders).
    // Nothing when the user left every order out.
    std::optional<SepaResult> Run(const SepaRequest& request, const QDateTime& now);

  private:
    Dialogs& dialogs_;
    Journal& journal_;
};

// What the user is told after an export: the files, the count and sum, the
// execution dates, the texts as they reach the bank, and how to hand the
// file to the bank.
QString SepaResultText(const SepaResult& result);
