/*
 * Asks the user about a changed bank account at two points: before an order goes out and before an
 * invoice fills one in. Both checks look payee and account up with AccountNewsOf and let the order
 * pass at once unless a payee paid before gets a new account. The output check hands back the text
 * for the journal, taken from the release or asked for here; the invoice check gives a yes or no
 * and keeps nothing.
 */
#include "AccountConfirmation.h"

#include "AppError.h"
#include "Clock.h"
#include "JournalTexts.h"
#include "KnownAccounts.h"
#include "QuotedText.h"

// All three values go in with one arg() call, so a %1 typed by the user stays as it is.
// simplified() turns line breaks and runs of blanks into single blanks, which keeps the
// confirmation on one line.
QString ConfirmationText(const QString& how) {
    return QStringLiteral("bestätigt von %1 am %2: %3")
        .arg(JournalUserName(), Clock::Current().Now().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
             how.simplified());
}

std::optional<QString> ConfirmAccountBeforeOutput(Dialogs& dialogs, Journal& journal,
                                                  const PaymentRecord& record, qint64 rowid) {
    const AccountNews news =
        AccountNewsOf(journal, record[PaymentField::Emp_Name], record[PaymentField::Emp_Konto]);
    if (!news.NewForKnownPayee()) {
        return QString();
    }
    // One row id is asked for, so front() relies on a state coming back for it.
    const ReleaseState release = journal.ReleaseStates({rowid}).front();
    if (release.required) {
        if (release.account_confirmation.isEmpty()) {
            throw AppError(QStringLiteral("%1: Bestätigen kann sie nur, wer die Anordnung "
                                          "freigibt; bitte neu freigeben lassen (Alt+F).")
                               .arg(NewAccountReason(news)));
        }
        return release.account_confirmation;
    }
    if (!dialogs.AskYesNo(kNewAccountCaption, NewAccountQuestion(news))) {
        return std::nullopt;
    }
    // Asked until the user says how, or cancels: a confirmation without a
    // word of how is none.
    for (;;) {
        const std::optional<QString> how = dialogs.AskText(
            {kNewAccountCaption,
             QStringLiteral("Wie wurde die neue Bankverbindung bestätigt (wer, auf welchem Weg)?"),
             {}});
        if (!how) {
            return std::nullopt;
        }
        // Blanks alone count as no answer and bring the question back.
        if (!how->simplified().isEmpty()) {
            return ConfirmationText(*how);
        }
    }
}

bool AcceptInvoiceAccount(Dialogs& dialogs, Journal& journal, const PaymentRecord& order,
                          bool told) {
    const AccountNews news =
        AccountNewsOf(journal, order[PaymentField::Emp_Name], order[PaymentField::Emp_Konto]);
    if (!news.NewForKnownPayee() || told) {
        return true;
    }
    QStringList known;
    for (const PaidAccount& paid : news.payee_accounts) {
        known << ShownAccount(paid.account);
    }
    const QString text =
        QStringLiteral(
            "Die Rechnung nennt für „%1“ die Bankverbindung %2. Bezahlt wurde bisher "
            "an %3.\n\nEine geänderte Bankverbindung auf einer Rechnung ist ein "
            "bekannter Betrugsweg: bitte vor der Zahlung auf einem bekannten Weg "
            "bestätigen lassen (z. B. Rückruf unter der bekannten Nummer). Die "
            "Anordnung trotzdem mit der neuen Bankverbindung anlegen?")
            .arg(QuotedText(news.name), ShownAccount(news.account),
                 known.join(QStringLiteral(", ")));
    // The last argument preselects index 1, „Abbrechen“; the order is filled in only on index 0.
    return dialogs.AskChoice(
               kNewAccountCaption, text,
               {QStringLiteral("Neue Bankverbindung übernehmen"), QStringLiteral("Abbrechen")},
               1) == 0;
}
