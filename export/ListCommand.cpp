#include "ListCommand.h"

#include <QDir>

#include "AppError.h"
#include "ListCsv.h"
#include "ListExport.h"
#include "PaymentTable.h"

namespace {

// The notice before the list: where both files go and what opens them.
QString ListNotice(const QString& folder) {
    return QStringLiteral(
               "Es werden die Dateien Liste.txt und Liste.csv im Ordner %1 erstellt.\n"
               "Liste.csv öffnet die Tabellenkalkulation mit einem Doppelklick: alle elf Felder "
               "ungekürzt, durch „;“ getrennt.\n"
               "Liste.txt hat feste Spaltenbreiten im Zeichensatz des Druckers: in LibreOffice "
               "Calc mit Datei / Öffnen, Zeichensatz „Westeuropäisch (DOS/OS2-437)“, Feste "
               "Breite.")
        .arg(QDir::toNativeSeparators(folder));
}

}  // namespace

void ListCommand(Dialogs& dialogs, PaymentTable& table) {
    table.CommitAndReload();
    dialogs.ShowMessage({QStringLiteral("Meldungsfenster"), ListNotice(QDir::currentPath()),
                         MessageIcon::None, false});
    // Writing walks the table to its end; the clerk's order is current
    // again afterwards, even when writing failed, so that Drucken prints it.
    const qsizetype position = table.Position();
    struct BackToPosition {
        PaymentTable& table;
        qsizetype position;
        ~BackToPosition() {
            try {
                if (table.IsOpen() && position >= 0 && position < table.RecordCount()) {
                    table.MoveTo(position);
                }
            } catch (const AppError&) {
                // The failure that ended the writing is the one reported.
            }
        }
    } back{table, position};
    ListExport(table, kListFileName);
    ListCsvExport(table, kListCsvFileName);
}
