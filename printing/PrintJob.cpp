#include "PrintJob.h"

#include <QFileInfo>

#include <algorithm>

#include "AppError.h"
#include "Money.h"
#include "NetworkPrinter.h"
#include "PaymentForm.h"
#include "TextSink.h"
#include "Windows1252.h"

PreparedForm PrepareForm(const PaymentRecord& record, const FormOffset& offset) {
    if (auto failure = AmountFailure(ToWindows1252(record[PaymentField::Betrag]))) {
        return {PrintWarning{*failure, {}}, {}};
    }
    if (auto too_long = FormLengthFailure(record, offset)) {
        // A value far longer than any line of the form (pasted by mistake,
        // or written by another program) gets the warning alone: its page
        // would only show the same spill many times over, at great cost.
        const bool far_too_long =
            std::any_of(record.values.begin(), record.values.end(),
                        [](const QString& value) { return value.size() > kLongestPreviewed; });
        return {PrintWarning{0, *too_long},
                far_too_long ? QByteArray() : PaymentFormBytes(record, offset)};
    }
    return {std::nullopt, PaymentFormBytes(record, offset)};
}

std::optional<PrintWarning> PrintJob(const PaymentRecord& record, const PrintTarget& target,
                                     const OutputWait& wait) {
    // Checked before the output is opened, so a form is printed whole or not at all.
    const PreparedForm form = PrepareForm(record, target.offset);
    if (form.warning) {
        return form.warning;
    }
    SendForm(target, record[PaymentField::Ident], form.bytes, wait);
    return std::nullopt;
}

void SendForm(const PrintTarget& target, const QString& ident, const QByteArray& bytes,
              const OutputWait& wait, bool* anything_sent) {
    if (anything_sent) {
        *anything_sent = false;
    }
    if (target.IsNetwork()) {
        SendToNetworkPrinter(target.name, target.port, bytes, wait, anything_sent);
        return;
    }
    if (target.queue) {
        SendToQueue(target.name, QStringLiteral("Auszahlungsanordnung %1").arg(ident), bytes, wait,
                    kQueueLimitMs, anything_sent);
        return;
    }
    const QString& device = target.name;
    if (device.startsWith(QStringLiteral("/dev/")) && !QFileInfo::exists(device)) {
        throw AppError(MissingDeviceMessage(device));
    }
    TextSink sink(device, wait);
    try {
        sink.Write(bytes);
        sink.Close();
    } catch (const AppError&) {
        if (anything_sent) {
            *anything_sent = sink.BytesWritten() > 0;
        }
        throw;
    }
    if (anything_sent) {
        *anything_sent = true;
    }
}
