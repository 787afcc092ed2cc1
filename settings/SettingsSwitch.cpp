/*
 * Carries changed settings over into the running program. EditSettings() does the dialog and the
 * file; only when it reports a change is the certificate set and, for a moved table, the old one
 * closed and the new one opened. The message to the user comes last, so it is not shown when one
 * of these steps raises.
 */
#include "SettingsSwitch.h"

#include <QDir>

#include "AppError.h"
#include "PaymentTable.h"
#include "PrintCommand.h"
#include "PrintQueue.h"
#include "SettingsFile.h"
#include "Store.h"

std::optional<Settings> SwitchSettings(Dialogs& dialogs, PaymentTable& table,
                                       const Settings& current) {
    const std::optional<SettingsChange> change =
        EditSettings(dialogs, FindSettingsFile(), current, [&dialogs](const Settings& shown) {
            try {
                return PrintCalibrationPage(dialogs, PrinterFrom(shown)).text;
            } catch (const AppError& error) {
                // The error becomes the text handed back to the dialog, so it does not pass
                // through the dialog as an exception.
                return error.Message();
            }
        });
    if (!change) {
        return std::nullopt;
    }
    // Set before table.Open() below, as the new table may lie on a server.
    SetServerAuthorityFile(change->settings.DatenbankZertifikat);
    QString told = QStringLiteral("Die Einstellungen stehen in %1 und gelten ab sofort.")
                       .arg(QDir::toNativeSeparators(change->file));
    if (change->table_moved) {
        if (table.IsOpen()) {
            // Saves to the old table while it is still open. Should this raise, neither Close()
            // nor Open() is reached.
            table.CommitAndReload();
            table.Close();
        }
        const QString location = TableDirectory(change->settings.DatenPath);
        table.Open(location);
        told += QStringLiteral(" Geöffnet ist jetzt die Tabelle in %1.")
                    .arg(QDir::toNativeSeparators(location));
    }
    dialogs.ShowMessage({QStringLiteral("Einstellungen"), told, MessageIcon::Information, false});
    return change->settings;
}
