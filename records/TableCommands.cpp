/*
 * Carries out the window's commands on a PaymentTable, asking and telling the user through
 * Dialogs. RunOnTable is the frame around a command: it sends a save conflict to ResolveConflict
 * and leaves other failures to RunCommand. The searches first commit pending edits and reload,
 * then pick an index and move the table's position.
 */
#include "TableCommands.h"

#include "Clock.h"
#include "ErrorReport.h"
#include "PaymentTable.h"
#include "QuotedText.h"
#include "SaveConflict.h"

namespace {

QString AskText(Dialogs& dialogs, const QString& caption, const QString& prompt) {
    const QString initial = QStringLiteral("Eingabe");
    // Cancelling goes on with the text the dialog started with.
    return dialogs.AskText({caption, prompt, initial}).value_or(initial);
}

}  // namespace

bool RunOnTable(Dialogs& dialogs, PaymentTable& table, const std::function<void()>& command) {
    const bool done = RunCommand(dialogs, [&] {
        // The conflict is caught inside the function given to RunCommand, so it does not count
        // there as a failure. An error raised while resolving it does reach RunCommand.
        try {
            command();
        } catch (const SaveConflict& conflict) {
            // The command that met it ends here: nothing is printed or listed
            // from values the user has not yet seen.
            ResolveConflict(dialogs, table, conflict);
        }
    });
    // Comes after RunCommand on success and failure alike, so that no waiting note is left
    // standing.
    dialogs.EndWaiting();
    return done;
}

bool SearchIdent(Dialogs& dialogs, PaymentTable& table) {
    table.CommitAndReload();
    const QString text = AskText(dialogs, QStringLiteral("Ident suchen"),
                                 QStringLiteral("Ident suchen: Volle Ident "));
    // The index must be chosen before FindKeyExact, which takes a bare key without naming a field.
    // It stays selected when nothing is found.
    table.SelectIndex(QStringLiteral("IIdent"));
    if (!table.FindKeyExact(text)) {
        dialogs.ShowMessage({kApplicationTitle, QStringLiteral("Datensatz nicht gefunden"),
                             MessageIcon::None, false});
        return false;
    }
    const QString date = TodayText();
    // Edit opens the record for changes before SetField writes to it. Nothing is committed here:
    // the date stays part of the pending edit.
    table.Edit();
    table.SetField(PaymentField::Leer, date);
    return true;
}

void SearchName(Dialogs& dialogs, PaymentTable& table) {
    table.CommitAndReload();
    table.SelectIndex(QStringLiteral("IName"));
    const QString text = AskText(dialogs, QStringLiteral("Empfänger suchen"),
                                 QStringLiteral("Empfänger suchen: von vorne, ohne Stern "));
    table.FindNearest(text);
}

void DeleteAfterAsking(Dialogs& dialogs, PaymentTable& table) {
    table.RequireOpen();  // a closed table is reported before the question
    if (dialogs.ShowMessage({QStringLiteral("Bestätigung"), QStringLiteral("Datensatz löschen?"),
                             MessageIcon::Question, true})) {
        table.Delete();
    }
}

void ResolveConflict(Dialogs& dialogs, PaymentTable& table, const SaveConflict& conflict) {
    QString text = QStringLiteral(
                       "Der Datensatz (Ident %1) wurde inzwischen an einem anderen Arbeitsplatz "
                       "geändert:\n")
                       .arg(QuotedText(conflict.Stored()[PaymentField::Ident]));
    // All texts go into one arg call, so a value that contains "%1" is shown as typed and not
    // taken for a marker.
    for (int field : conflict.Fields()) {
        text += QStringLiteral("\n%1: dort gespeichert „%2“, hier eingegeben „%3“")
                    .arg(FieldNames()[field], QuotedText(conflict.Stored().values[field]),
                         QuotedText(conflict.Typed().values[field]));
    }
    text += QStringLiteral("\n\nIhre Eingabe ist noch nicht gespeichert.");
    // The place of "Meine Eingabe speichern" in the list of buttons. An answer other than 0 drops
    // the typing, so overwriting the stored record takes an explicit choice.
    const int keep_mine = 0;
    const int chosen = dialogs.AskChoice(
        QStringLiteral("Datensatz geändert"), text,
        {QStringLiteral("Meine Eingabe speichern"), QStringLiteral("Eingabe verwerfen")},
        /*default_button=*/1);
    if (chosen == keep_mine) {
        table.KeepMine(conflict);
    } else {
        table.DiscardEdit();
    }
}

ServerWait ServerWaitAsking(Dialogs& dialogs) {
    // dialogs is captured by reference and must outlive the returned function. The first argument
    // is not used; the result of KeepWaiting goes straight back to whoever is waiting.
    return [&dialogs](int, StoreWaitCause cause) {
        if (cause == StoreWaitCause::Lock) {
            return dialogs.KeepWaiting(
                kLockWaitingCaption,
                QStringLiteral("Ein anderes Programm hält die Tabelle gerade gesperrt. Sobald es "
                               "sie freigibt, geht es von selbst weiter. „Abbrechen“ gibt auf; "
                               "dann geht nichts hinaus, und nichts Eingegebenes geht verloren."));
        }
        return dialogs.KeepWaiting(
            kServerWaitingCaption,
            QStringLiteral("Der Datenbankserver antwortet gerade nicht. Sobald er antwortet, geht "
                           "es von selbst weiter. „Abbrechen“ gibt auf; nichts Eingegebenes geht "
                           "verloren."));
    };
}
