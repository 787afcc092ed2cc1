#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class PaymentTable;

// The warning a print job gives instead of printing an unfit amount.
struct PrintWarning {
    int position = 0;
    QString Text() const { return QStringLiteral("Error at position: %1").arg(position); }
};

// The form of the current record, as the printer is to get it: saves a
// pending change first, then checks the amount. Either the warning or the
// bytes are set.
struct PreparedForm {
    std::optional<PrintWarning> warning;
    QByteArray bytes;
};
PreparedForm PrepareForm(PaymentTable& table);

// Prints the current record of table onto one payment order form at the
// output named device: saves a pending change first, then writes the whole
// form with its form feed. When the amount cannot be printed correctly it
// writes nothing, opens nothing, and returns the warning for the caller to
// show. Failures of the table or the output raise AppError.
std::optional<PrintWarning> PrintJob(PaymentTable& table, const QString& device);
