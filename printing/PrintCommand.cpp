#include "PrintCommand.h"

#include <map>

#include "AccountCheck.h"
#include "AccountConfirmation.h"
#include "AppError.h"
#include "CalibrationPage.h"
#include "JournalTexts.h"
#include "Patience.h"
#include "PrintJob.h"
#include "PrintJournal.h"
#include "QuotedText.h"
#include "RecordJournal.h"

namespace {

// What a message says first when the journal holds the form back.
const QString kNotPrinted = QStringLiteral("Das Formular wurde nicht gedruckt");

// What the user reads while the printer keeps the form waiting.
QString WaitingNote(const PrintTarget& target) {
    if (target.queue) {
        return QStringLiteral(
                   "Der Druckdienst antwortet gerade nicht (Warteschlange „%1“). Sobald er "
                   "antwortet, geht der Druck von selbst weiter. „Abbrechen“ beendet den Druck; "
                   "dann wird nichts gedruckt.")
            .arg(QuotedText(target.name));
    }
    return QStringLiteral(
               "Der Drucker %1 nimmt gerade nichts an (ausgeschaltet, kein Papier?). Sobald er "
               "bereit ist, geht der Druck von selbst weiter. „Abbrechen“ beendet den Druck.")
        .arg(target.IsNetwork() ? target.HostAndPort() : target.name);
}

}  // namespace

std::optional<MessageRequest> PrintCommand::Run(const PaymentRecord& record, qint64 rowid,
                                                const PrintTarget& target) {
    // Checked before anything is opened, so a form is printed whole or not at all.
    const PreparedForm form = PrepareForm(record, target.offset);
    if (form.warning) {
        return MessageRequest{QStringLiteral("Warnung"), form.warning->Text(), MessageIcon::Warning,
                              false};
    }
    // A form the bank may well refuse (an IBAN whose check digits fail, no
    // payee) is printed only when the user says so, as the SEPA file
    // refuses the same order.
    QString faults = AccountProblemLines(record);
    if (record[PaymentField::Emp_Name].trimmed().isEmpty()) {
        faults.prepend(QStringLiteral("\nEmpfänger: der Name fehlt"));
    }
    if (!faults.isEmpty() &&
        !dialogs_.AskYesNo(kFaultyFormCaption,
                           QStringLiteral("Dieses Formular hat Mängel, an denen die Bank die "
                                          "Überweisung scheitern lassen kann:%1\n\nTrotzdem "
                                          "drucken?")
                               .arg(faults))) {
        return std::nullopt;
    }
    // Where the table demands a second person's release, nothing goes out
    // without one; the server would refuse the entry anyway.
    const QString unreleased = JournalStep(kNotPrinted, [&] {
        return journal_.ReleaseRefusals({rowid}, {record[PaymentField::Ident]}).front();
    });
    if (!unreleased.isEmpty()) {
        return MessageRequest{QStringLiteral("Nicht freigegeben"), unreleased, MessageIcon::Warning,
                              false};
    }
    // A new account of a payee paid before goes out only confirmed.
    const std::optional<QString> confirmation = JournalStep(
        kNotPrinted, [&] { return ConfirmAccountBeforeOutput(dialogs_, journal_, record, rowid); });
    if (!confirmation) {
        return std::nullopt;
    }
    JournalEntry entry =
        MakeJournalEntry(record, rowid, JournalDestination(target), Sha256Hex(form.bytes));
    entry.account_confirmation = *confirmation;
    // An order printed before (or possibly printed) is printed again only
    // when the user says so. The check and the entry are one step: when
    // another workstation put the order out in between, it is asked about
    // afresh. A journal that cannot be read or written lets nothing out.
    std::map<qint64, bool> answers;  // by the newest entry asked about
    std::optional<qint64> number;
    while (!number) {
        const std::optional<JournalEntry> last =
            JournalStep(kNotPrinted, [&] { return journal_.LastPrintOf(OrderOf(record, rowid)); });
        if (last) {
            const auto answer = answers.find(last->number);
            const bool again = answer != answers.end()
                                   ? answer->second
                                   : (answers[last->number] = AskOutAgain(
                                          dialogs_, *last,
                                          ReprintQuestion(OrderOf(record, rowid), *last) +
                                              AccountProblemLines(record)));
            if (!again) {
                return std::nullopt;
            }
        }
        const std::optional<std::vector<qint64>> begun = JournalStep(kNotPrinted, [&] {
            return journal_.BeginPrintsIfNewest({entry}, {last ? last->number : 0});
        });
        if (begun) {
            number = begun->front();
        }
    }
    // The window never freezes on a printer that takes nothing: after a
    // moment it says so and offers "Abbrechen"; the form goes on by itself as
    // soon as the printer takes data again. (The caller closes the note.)
    const QString note = WaitingNote(target);
    const OutputWait wait = [this, &note](int waited_ms) {
        return waited_ms < kPatienceMs || dialogs_.KeepWaiting(kWaitingCaption, note);
    };
    const QString journal_trouble =
        SendWithEntry(journal_, *number, record[PaymentField::Ident], target, form.bytes, wait);
    if (journal_trouble.isEmpty()) {
        return std::nullopt;
    }
    return MessageRequest{QStringLiteral("Druckprotokoll"),
                          QStringLiteral("Das Formular ist gedruckt, aber im Druckprotokoll ließ "
                                         "es sich nicht als fertig vermerken; der nächste Druck "
                                         "dieser Anordnung fragt deshalb nach: %1")
                              .arg(journal_trouble),
                          MessageIcon::Warning, false};
}

MessageRequest PrintCalibrationPage(Dialogs& dialogs, const PrintTarget& target) {
    const QString note = WaitingNote(target);
    SendForm(target, QStringLiteral("Justierseite"), CalibrationPageBytes(target.offset),
             [&dialogs, &note](int waited_ms) {
                 return waited_ms < kPatienceMs || dialogs.KeepWaiting(kWaitingCaption, note);
             });
    return {QStringLiteral("Justierseite"),
            QStringLiteral("Die Justierseite ist gedruckt. Sie auf ein leeres Formular legen und "
                           "gegen das Licht halten; was am Versatz zu ändern ist, steht auf ihr "
                           "(Einstellungen, Alt+O, oder in %1).")
                .arg(ShownSettingsFile()),
            MessageIcon::Information, false};
}

QString SendWithEntry(Journal& journal, qint64 number, const QString& ident,
                      const PrintTarget& target, const QByteArray& form, const OutputWait& wait) {
    bool anything_sent = false;
    try {
        SendForm(target, ident, form, wait, &anything_sent);
    } catch (const AppError&) {
        if (!anything_sent) {
            try {
                journal.ForgetPrint(number);
            } catch (const AppError&) {
                // It stays "begonnen": the next print asks once more than needed.
            }
        }
        throw;
    }
    try {
        journal.FinishPrint(number);
    } catch (const AppError& error) {
        return error.Message();
    }
    return {};
}

QString PrintWithJournal(Journal& journal, const PaymentRecord& record, qint64 rowid,
                         const PrintTarget& target, const QByteArray& form,
                         const OutputWait& wait) {
    const qint64 number = JournalStep(kNotPrinted, [&] {
        return journal.BeginPrint(
            MakeJournalEntry(record, rowid, JournalDestination(target), Sha256Hex(form)));
    });
    return SendWithEntry(journal, number, record[PaymentField::Ident], target, form, wait);
}

QString AccountProblemLines(const PaymentRecord& record) {
    // The captions are those of the window's edits.
    const struct {
        PaymentField field;
        const char16_t* caption;
        QString (*check)(const QString&);
    } accounts[] = {
        {PaymentField::Emp_Konto, u"Konto-Nr. des Empfängers", IbanProblem},
        {PaymentField::Emp_Bankleitz, u"Bankleitzahl", BicProblem},
        {PaymentField::Konto, u"Konto-Nr. des Kontoinhabers", IbanProblem},
    };
    QString lines;
    for (const auto& account : accounts) {
        const QString problem = account.check(record[account.field]);
        if (!problem.isEmpty()) {
            lines += QStringLiteral("\n%1: %2").arg(QString::fromUtf16(account.caption), problem);
        }
    }
    return lines;
}
