#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "PrintQueue.h"
#include "TextSink.h"

#include "PaymentForm.h"
#include "PaymentRecord.h"

// The warning a print job gives instead of printing: an unfit amount (at
// position), or a field too long for the form (message).
struct PrintWarning {
    int position = 0;
    QString message;
    QString Text() const {
        return message.isEmpty() ? QStringLiteral("Error at position: %1").arg(position) : message;
    }
};

// The form of record, as the printer is to get it: checks the amount and
// the lengths first. Without a
// warning the bytes are the form to print. With one nothing may be printed;
// the bytes are then empty for an unfit amount, and for a field too long
// they show what the printer would make of the form.
struct PreparedForm {
    std::optional<PrintWarning> warning;
    QByteArray bytes;
};
PreparedForm PrepareForm(const PaymentRecord& record, const FormOffset& offset = {});
// Longer than this (four lines of the form), a value too long for the form
// is not drawn at all: the warning comes alone.
inline constexpr int kLongestPreviewed = 4 * 80;

// Prints record onto one payment order form at target: the whole form with
// its form feed. When the form cannot be printed correctly it writes
// nothing, opens nothing, and returns the warning for the caller to show.
// Failures of the output raise AppError. While the device takes nothing,
// wait is asked whether to wait on. To a queue of the print service the
// form goes as one raw job.
std::optional<PrintWarning> PrintJob(const PaymentRecord& record, const PrintTarget& target,
                                     const OutputWait& wait = {});

// Sends a form's bytes to target: a device or file (waiting as told while it
// takes nothing), or one raw job of the print service named after ident.
// Failures raise AppError; anything_sent, when given, then says whether any
// byte reached the output (a job the print service refused or that was
// cancelled sent nothing).
void SendForm(const PrintTarget& target, const QString& ident, const QByteArray& bytes,
              const OutputWait& wait = {}, bool* anything_sent = nullptr);
