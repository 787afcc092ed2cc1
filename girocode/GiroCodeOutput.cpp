#include "GiroCodeOutput.h"

#include <QDir>
#include <QFileInfo>

#include <map>

#include "AccountConfirmation.h"
#include "AppError.h"
#include "GiroCodeImage.h"
#include "Journal.h"
#include "JournalTexts.h"
#include "Money.h"
#include "PaymentTable.h"
#include "QuotedText.h"
#include "RecordJournal.h"

GiroCodeTarget GiroCodeOnScreen() {
    return {QStringLiteral("GiroCode am Bildschirm"),
            QStringLiteral("Der GiroCode wird nicht gezeigt")};
}

GiroCodeTarget GiroCodeFile(const QString& path) {
    return {QStringLiteral("GiroCode-Datei ") + QFileInfo(path).absoluteFilePath(),
            QStringLiteral("Der GiroCode wird nicht geschrieben")};
}

bool PutOutGiroCode(Dialogs& dialogs, Journal& journal, const PaymentRecord& record, qint64 rowid,
                    const GiroCodeTarget& target,
                    const std::function<void(const QByteArray& payload)>& put_out) {
    const QString ident = record[PaymentField::Ident].trimmed();
    QString reason;
    const QByteArray payload = GiroCodePayload(record, &reason);
    if (payload.isEmpty()) {
        throw AppError(
            QStringLiteral("Für diese Anordnung gibt es keinen GiroCode: %1").arg(reason));
    }
    const QString& not_done = target.not_done;
    // A code to pay with goes out only for a released order, where the
    // table demands a second person's release, and only where the journal
    // could be asked.
    const QString unreleased =
        JournalStep(not_done, [&] { return journal.ReleaseRefusals({rowid}, {ident}).front(); });
    if (!unreleased.isEmpty()) {
        throw AppError(not_done + QStringLiteral(": ") + unreleased);
    }
    // A new account of a payee paid before goes out only confirmed.
    const std::optional<QString> confirmation = JournalStep(
        not_done, [&] { return ConfirmAccountBeforeOutput(dialogs, journal, record, rowid); });
    if (!confirmation) {
        return false;
    }
    JournalEntry entry = EntryFor(
        record, rowid, OutputEntry(OutputKind::GiroCode, target.destination, Sha256Hex(payload)));
    entry.account_confirmation = *confirmation;
    // The check and the entry are one step, as for a form.
    const JournalOrder order = OrderOf(record, rowid);
    std::map<qint64, bool> answers;  // by the newest entry asked about
    std::optional<qint64> number;
    while (!number) {
        const std::optional<JournalEntry> last =
            JournalStep(not_done, [&] { return journal.LastPrintOf(order); });
        if (last) {
            const auto answer = answers.find(last->number);
            const bool again =
                answer != answers.end()
                    ? answer->second
                    : (answers[last->number] = AskOutAgain(
                           dialogs, *last,
                           AlreadyOutQuestion(order, *last,
                                              QStringLiteral("Nochmals als GiroCode ausgeben?"))));
            if (!again) {
                return false;
            }
        }
        const std::optional<std::vector<qint64>> begun = JournalStep(not_done, [&] {
            return journal.BeginPrintsIfNewest({entry}, {last ? last->number : 0});
        });
        if (begun) {
            number = begun->front();
        }
    }
    try {
        put_out(payload);
    } catch (const AppError&) {
        try {
            journal.ForgetPrint(*number);
        } catch (const AppError&) {
            // It stays "begonnen": the next output asks once more than needed.
        }
        throw;
    }
    try {
        journal.FinishPrint(*number);
    } catch (const AppError&) {
        // It stays "begonnen": the next output of the order asks all the same.
    }
    return true;
}

void ShowCurrentOrderGiroCode(Dialogs& dialogs, PaymentTable& table) {
    table.CommitAndReload();
    const PaymentRecord order = table.Current();
    PutOutGiroCode(dialogs, table.OutputJournal(), order, table.CurrentRowId(), GiroCodeOnScreen(),
                   [&](const QByteArray& payload) {
                       ImageRequest request;
                       request.caption = QStringLiteral("GiroCode");
                       // Six pixels a module: a phone reads it from the screen
                       // at arm's length.
                       request.png = QrCodePng(payload, 6);
                       request.text = QString::fromUtf8(payload);
                       request.note = QStringLiteral(
                                          "Mit der Banking-App scannen, um die Anordnung (Ident "
                                          "%1) dort zu bezahlen. Sie ist damit als GiroCode "
                                          "ausgegeben und im Druckprotokoll vermerkt.")
                                          .arg(QuotedText(order[PaymentField::Ident].trimmed()));
                       dialogs.ShowImage(request);
                   });
}
