/*
 * Sorts the QR payloads of an invoice into payments and refusals, stores an accepted one as an
 * order, and shows the current order as a QR code. GiroCodesIn reads the file and leaves the
 * sorting to ParsedGiroCodes; InsertGiroCodeOrder takes one of the resulting codes.
 * CurrentOrderGiroCode works the other way: it saves the table first, builds payload and picture,
 * then asks the journal, and returns the request only if the order is not refused there.
 */
#include "GiroCodeCommand.h"

#include <QDir>

#include "AppError.h"
#include "Clock.h"
#include "GiroCodeImage.h"
#include "InvoiceCommand.h"
#include "InvoiceFile.h"
#include "JournalTexts.h"
#include "Money.h"
#include "PaymentTable.h"
#include "RecordJournal.h"

InvoiceCodes GiroCodesIn(const QString& path) {
    return ParsedGiroCodes(ReadInvoiceFile(path).codes);
}

InvoiceCodes ParsedGiroCodes(const std::vector<QByteArray>& payloads) {
    InvoiceCodes found;
    for (const QByteArray& payload : payloads) {
        // A fresh reason for each payload keeps the text of an earlier refusal out of this one.
        // Each payload lands in exactly one of the two lists.
        QString reason;
        if (std::optional<GiroCode> code = ParseGiroCode(payload, &reason)) {
            found.codes.push_back(std::move(*code));
        } else {
            found.refusals << reason;
        }
    }
    return found;
}

void InsertGiroCodeOrder(PaymentTable& table, const GiroCode& code) {
    InsertOrder(table, OrderFromGiroCode(code, TodayText()));
}

ImageRequest CurrentOrderGiroCode(PaymentTable& table) {
    // Saving comes before Current is read, so that payload, release check and print lookup all see
    // the stored row and not a pending edit.
    table.CommitAndReload();
    const PaymentRecord& order = table.Current();
    QString reason;
    const QByteArray payload = GiroCodePayload(order, &reason);
    if (payload.isEmpty()) {
        throw AppError(
            QStringLiteral("Für diese Anordnung gibt es keinen GiroCode: %1").arg(reason));
    }
    // Six pixels a module: a phone reads it from the screen at arm's length.
    const QByteArray png = QrCodePng(payload, 6);
    ImageRequest request;
    request.caption = QStringLiteral("GiroCode");
    request.png = png;
    request.text = QString::fromUtf8(payload);
    request.note = QStringLiteral(
                       "Mit der Banking-App scannen, um die Anordnung (Ident %1) dort "
                       "zu bezahlen.")
                       .arg(order[PaymentField::Ident].trimmed());
    // A code to pay with is shown only for a released order, where the
    // table demands a second person's release, and only where the journal
    // could be asked.
    const QString unreleased = JournalStep(QStringLiteral("Der GiroCode wird nicht gezeigt"), [&] {
        return table.OutputJournal()
            .ReleaseRefusals({table.CurrentRowId()}, {order[PaymentField::Ident]})
            .front();
    });
    // One row was asked about, so front() is its answer; an empty text means that nothing stands
    // against showing the code.
    if (!unreleased.isEmpty()) {
        throw AppError(QStringLiteral("Der GiroCode wird nicht gezeigt: ") + unreleased);
    }
    const std::optional<JournalEntry> last =
        JournalStep(QStringLiteral("Der GiroCode wird nicht gezeigt"),
                    [&] { return table.OutputJournal().LastPrintOf(OrderOf(order)); });
    // An earlier output does not stop the code from being shown, it only adds a warning to the
    // note.
    if (last) {
        request.note += u'\n' + AlreadyOutQuestion(OrderOf(order), *last, QString()).trimmed() +
                        QStringLiteral(" Nicht zweimal bezahlen!");
    }
    return request;
}
