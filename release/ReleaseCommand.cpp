/*
 * Takes the current payment order through its release: save it, read its release state, show its
 * data for a yes or no, then hand the row id to the store with a fingerprint of the record that
 * was shown. ReleaseCurrentOrder drives these steps, taking the state from CurrentRelease and the
 * question's text from ReleaseSummary. A new account of a known payee adds a warning to the
 * question and a second question about how it was confirmed.
 */
#include "ReleaseCommand.h"

#include "AccountConfirmation.h"
#include "KnownAccounts.h"
#include "Money.h"
#include "PgRelease.h"

ReleaseState CurrentRelease(PaymentTable& table) {
    // Row id 0 is answered with a default state, without asking the store. front() below relies on
    // the store giving one state for the one id asked about.
    if (!table.IsOpen() || table.CurrentRowId() == 0) {
        return {};
    }
    return table.TableStore().ReleaseStates({table.CurrentRowId()}).front();
}

QString ReleaseSummary(const PaymentRecord& record, const ReleaseState& state) {
    // All values go in through one arg() call, so a purpose text that itself contains "%1" stays
    // as typed; chained calls would substitute inside it.
    return QStringLiteral(
               "Empfänger: %1\nIBAN: %2\nBIC: %3\nBetrag: %4\nDatum: %5\nKunden-Referenz: %6\n"
               "Verwendungszweck: %7\nKontoinhaber: %8\nKonto: %9\nZuletzt geändert von: %10")
        .arg(record[PaymentField::Emp_Name], record[PaymentField::Emp_Konto],
             record[PaymentField::Emp_Bankleitz], ShownAmount(record[PaymentField::Betrag]),
             record[PaymentField::Leer], record[PaymentField::Kunden_Ref],
             record[PaymentField::Zweck], record[PaymentField::Inhaber],
             record[PaymentField::Konto],
             state.entered_by.isEmpty() ? QStringLiteral("unbekannt") : state.entered_by);
}

bool ReleaseCurrentOrder(Dialogs& dialogs, PaymentTable& table) {
    // Must come first: the state is looked up by row id, and it has to belong to the same saved
    // record that is shown and fingerprinted below.
    table.CommitAndReload();
    const ReleaseState state = CurrentRelease(table);
    const QString ident = table.Current()[PaymentField::Ident].trimmed();
    if (!state.required) {
        dialogs.ShowMessage({QStringLiteral("Freigabe"),
                             QStringLiteral("Diese Tabelle verlangt keine Freigabe durch eine "
                                            "zweite Person."),
                             MessageIcon::Information, false});
        return false;
    }
    if (state.AllowsOutput()) {
        dialogs.ShowMessage({QStringLiteral("Freigabe"),
                             QStringLiteral("Die Anordnung (Ident %1) ist schon %2.")
                                 .arg(ident, ShownRelease(state)),
                             MessageIcon::Information, false});
        return false;
    }
    // What the releaser sees is what is released: the server compares.
    const PaymentRecord shown = table.Current();
    // A new account of a payee paid before is shown first, and confirmed by
    // the releasing person with the release.
    const AccountNews news = AccountNewsOf(table.OutputJournal(), shown[PaymentField::Emp_Name],
                                           shown[PaymentField::Emp_Konto]);
    const QString change = news.NewForKnownPayee()
                               ? QStringLiteral("Achtung: %1\n\n").arg(NewAccountQuestion(news))
                               : QString();
    if (!dialogs.AskYesNo(QStringLiteral("Anordnung freigeben"),
                          QStringLiteral("%1Diese Anordnung (Ident %2) freigeben?\n\n%3")
                              .arg(change, ident, ReleaseSummary(shown, state)))) {
        return false;
    }
    QString how;
    if (news.NewForKnownPayee()) {
        const std::optional<QString> said = dialogs.AskText(
            {kNewAccountCaption,
             QStringLiteral("Wie wurde die neue Bankverbindung bestätigt (wer, auf welchem Weg)?"),
             {}});
        // No answer and an answer of blanks both end without a release.
        if (!said || said->simplified().isEmpty()) {
            return false;
        }
        how = said->simplified();
    }
    // The fingerprint is taken from the copy made before the dialogs, not from the table as it
    // stands now. The confirmation text is empty when the account raised no question.
    table.TableStore().Release(table.CurrentRowId(), ReleaseFingerprint(shown), how);
    return true;
}
