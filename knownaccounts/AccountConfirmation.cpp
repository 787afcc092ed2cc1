#include "AccountConfirmation.h"

#include "Clock.h"
#include "JournalTexts.h"
#include "KnownAccounts.h"

QString ConfirmationText(const QString& how) {
    return QStringLiteral("bestätigt von %1 am %2: %3")
        .arg(JournalUserName(), Clock::Current().Now().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
             how.simplified());
}

std::optional<QString> ConfirmAccountBeforeOutput(Dialogs& dialogs, Journal& journal,
                                                  const PaymentRecord& record) {
    const AccountNews news =
        AccountNewsOf(journal, record[PaymentField::Emp_Name], record[PaymentField::Emp_Konto]);
    if (!news.NewForKnownPayee()) {
        return QString();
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
        if (!how->simplified().isEmpty()) {
            return ConfirmationText(*how);
        }
    }
}
