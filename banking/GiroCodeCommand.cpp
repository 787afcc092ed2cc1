#include "GiroCodeCommand.h"

#include <QDir>

#include "AppError.h"
#include "Clock.h"
#include "GiroCodeImage.h"
#include "GiroCodeScan.h"
#include "JournalTexts.h"
#include "Money.h"
#include "PaymentTable.h"
#include "RecordJournal.h"

namespace {

// "Müller GmbH, 1.234,56 EUR", as the choice between codes names one.
QString ShortName(const GiroCode& code) {
    return code.cents > 0 ? QStringLiteral("%1, %2").arg(code.name, Money{code.cents}.Shown())
                          : code.name;
}

}  // namespace

InvoiceCodes GiroCodesIn(const QString& path) {
    InvoiceCodes found;
    for (const QByteArray& payload : FindQrCodes(path)) {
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
    const PaymentRecord order = OrderFromGiroCode(code, TodayText());
    table.Insert();
    for (int field = 0; field < kFieldCount; ++field) {
        if (!order.values[field].isEmpty()) {
            table.SetField(static_cast<PaymentField>(field), order.values[field]);
        }
    }
}

std::optional<GiroCode> ReadInvoiceIntoTable(Dialogs& dialogs, PaymentTable& table) {
    table.CommitAndReload();
    const std::optional<QString> path = dialogs.AskOpenFileName(
        QStringLiteral("Rechnung mit GiroCode öffnen"), QDir::currentPath(),
        QStringLiteral("Rechnungen (*.pdf *.png *.jpg *.jpeg);;Alle Dateien (*)"));
    if (!path) {
        return std::nullopt;
    }
    const InvoiceCodes found = GiroCodesIn(*path);
    if (found.codes.empty()) {
        throw AppError(
            found.refusals.isEmpty()
                ? QStringLiteral("Auf %1 ist kein GiroCode zu finden; es wurde nichts eingefügt.")
                      .arg(QDir::toNativeSeparators(*path))
                : QStringLiteral("Auf %1 ist kein GiroCode, der sich übernehmen lässt: %2 Es "
                                 "wurde nichts eingefügt.")
                      .arg(QDir::toNativeSeparators(*path), found.refusals.join(u' ')));
    }
    size_t chosen = 0;
    if (found.codes.size() > 1) {
        QStringList buttons;
        for (const GiroCode& code : found.codes) {
            buttons << ShortName(code);
        }
        buttons << QStringLiteral("Abbrechen");
        const int answer = dialogs.AskChoice(
            QStringLiteral("Mehrere GiroCodes"),
            QStringLiteral("Auf der Rechnung stehen %1 GiroCodes. Welcher soll übernommen werden?")
                .arg(found.codes.size()),
            buttons, static_cast<int>(buttons.size() - 1));
        if (answer < 0 || answer >= static_cast<int>(found.codes.size())) {
            return std::nullopt;
        }
        chosen = static_cast<size_t>(answer);
    }
    InsertGiroCodeOrder(table, found.codes[chosen]);
    return found.codes[chosen];
}

ImageRequest CurrentOrderGiroCode(PaymentTable& table) {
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
    if (!unreleased.isEmpty()) {
        throw AppError(QStringLiteral("Der GiroCode wird nicht gezeigt: ") + unreleased);
    }
    const std::optional<JournalEntry> last =
        JournalStep(QStringLiteral("Der GiroCode wird nicht gezeigt"),
                    [&] { return table.OutputJournal().LastPrintOf(OrderOf(order)); });
    if (last) {
        request.note += u'\n' + AlreadyOutQuestion(OrderOf(order), *last, QString()).trimmed() +
                        QStringLiteral(" Nicht zweimal bezahlen!");
    }
    return request;
}
