#include "ReleaseCommand.h"

#include "Money.h"
#include "PgRelease.h"

ReleaseState CurrentRelease(PaymentTable& table) {
    if (!table.IsOpen() || table.CurrentRowId() == 0) {
        return {};
    }
    return table.TableStore().ReleaseStates({table.CurrentRowId()}).front();
}

QString ReleaseSummary(const PaymentRecord& record, const ReleaseState& state) {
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
    if (!dialogs.AskYesNo(QStringLiteral("Anordnung freigeben"),
                          QStringLiteral("Diese Anordnung (Ident %1) freigeben?\n\n%2")
                              .arg(ident, ReleaseSummary(shown, state)))) {
        return false;
    }
    table.TableStore().Release(table.CurrentRowId(), ReleaseFingerprint(shown));
    return true;
}
