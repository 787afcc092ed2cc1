/*
 * Decides which table the program works on at start, and leads the user to one when the settings
 * point to a place without any. TableToOpen refuses a network path, returns a location that has
 * its table, and passes the rest to RunFirstStart. That loop asks for a choice, carries it out and
 * asks again until a step yields a location or the user goes on without a table. Steps report a
 * cancel as an empty result and a failure as an AppError, which the loop shows. A new location is
 * written to the settings only after its table was created or opened.
 */
#include "FirstStart.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "AppError.h"
#include "CountText.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "IniFile.h"
#include "ParadoxImport.h"
#include "QuotedText.h"
#include "SettingsFile.h"
#include "Store.h"
#include "StoreFile.h"

namespace {

// For texts shown to the user only: on Windows it turns "/" into "\". Paths that are stored or
// opened are passed on unconverted.
QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Puts DatenPath=value where the next start reads it, unless the user keeps
// an existing file of theirs as it is.
void RememberDatenPath(Dialogs& dialogs, const FirstStartContext& context, const QString& value) {
    // The result always goes to the user's own file, whichever file was read. With no settings
    // file, text stays empty and nothing is asked, as there is nothing to overwrite.
    const QString own = UserSettingsFilePath();
    QString text;
    if (!context.settings_file.isEmpty()) {
        text = ReadSettingsText(context.settings_file);
        // Compares the folders the two files lie in, not their names, so a settings file beside
        // the user's own counts as the user's.
        const bool is_own =
            QFileInfo(context.settings_file).absolutePath() == QFileInfo(own).absolutePath();
        // On a no nothing is written, yet the caller still returns the chosen location, so it
        // holds for this run.
        if (is_own &&
            !dialogs.AskYesNo(
                QStringLiteral("Einstellungen ändern"),
                QStringLiteral("Die Einstellungsdatei %1 nennt DatenPath=%2. Soll "
                               "dort künftig DatenPath=%3 stehen? (Sonst gilt die "
                               "Wahl nur, bis das Programm endet.)")
                    .arg(Native(context.settings_file), context.settings.DatenPath, value))) {
            return;
        }
        // A file of the system's stays as it is: the user's own, made from
        // it, comes first from now on.
    }
    // Works on a copy because context is shared by all rounds of the dialog and must keep the
    // values read at start. Just the settings listed in keys are handed over to be put into the
    // text.
    Settings remembered = context.settings;
    remembered.DatenPath = value;
    // A new file names the printer too, for the user to find and change.
    const QStringList keys =
        context.settings_file.isEmpty()
            ? QStringList{QStringLiteral("Druckerschnitt"), QStringLiteral("DatenPath")}
            : QStringList{QStringLiteral("DatenPath")};
    // In the character set the file was written in.
    WriteSettingsText(own, WithSettingValues(text, remembered, keys),
                      context.settings_file.isEmpty()
                          ? IniEncoding::Utf8
                          : SettingsFileEncoding(context.settings_file));
}

// Whether the settings file itself names DatenPath (else the default holds).
bool NamesDatenPath(const QString& settings_file) {
    // Reads the file afresh instead of looking at Settings, which holds a default just like a
    // value from the file and so cannot tell the two apart.
    return IniValue(ReadSettingsText(settings_file), QStringLiteral("Configuration"),
                    QStringLiteral("DatenPath"))
        .has_value();
}

void ShowNote(Dialogs& dialogs, const QString& text) {
    dialogs.ShowMessage({kApplicationTitle, text, MessageIcon::Information, false});
}

// Imports into the folder the settings already lead to, so unlike OtherFolder and Server it has
// nothing to remember. A failed import leaves by AppError, before any note is shown.
std::optional<QString> TakeOver(Dialogs& dialogs, const FirstStartContext& context) {
    const auto old_table = dialogs.AskOpenFileName(
        QStringLiteral("Alte Tabelle übernehmen"), QDir::homePath(),
        QStringLiteral("Tabelle des alten Programms (*.DB *.db);;Alle Dateien (*)"));
    if (!old_table) {
        return std::nullopt;
    }
    const QString& folder = context.table_directory;
    ImportResult result;
    // The lambda holds references to locals and result is read right afterwards, so the import
    // must have ended when RunWithProgress returns.
    dialogs.RunWithProgress(QStringLiteral("Die Tabelle %1 wird nach %2 übernommen …")
                                .arg(Native(*old_table), Native(folder)),
                            [&] { result = ImportParadoxTable(*old_table, folder); });
    QString note = QStringLiteral("%1 übernommen (gelesen: %2, Codepage %3) nach %4.")
                       .arg(RecordCount(result.written), RecordCount(result.read))
                       .arg(result.codepage)
                       .arg(Native(StoreFilePath(folder)));
    for (const QString& field : result.skipped_fields) {
        note += QStringLiteral("\nFeld %1 der alten Tabelle wird nicht übernommen.").arg(field);
    }
    ShowNote(dialogs, note + QStringLiteral("\nDie alte Datei bleibt unverändert."));
    return folder;
}

// Both a cancelled folder choice and a no to creating a table give an empty result, with the
// settings untouched.
std::optional<QString> OtherFolder(Dialogs& dialogs, const FirstStartContext& context) {
    const auto folder =
        dialogs.AskFolder(QStringLiteral("Ordner der Tabelle wählen"), QDir::homePath());
    if (!folder) {
        return std::nullopt;
    }
    // The table file decides, not the folder: an existing folder without that file still leads to
    // the question about a new table.
    if (!QFileInfo::exists(StoreFilePath(*folder))) {
        if (!dialogs.AskYesNo(QStringLiteral("Neue Tabelle"),
                              QStringLiteral("Im Ordner %1 gibt es keine Tabelle DATEN.DB. Dort "
                                             "eine neue, leere anlegen?")
                                  .arg(Native(*folder)))) {
            return std::nullopt;
        }
        CreateStore(*folder);
    } else {
        OpenStore(*folder);  // refuses what is no table of this program, with the reason
    }
    // Comes after CreateStore or OpenStore, since either may throw; a folder that failed must not
    // become the DatenPath of the next start.
    RememberDatenPath(dialogs, context, *folder);
    return folder;
}

std::optional<QString> Server(Dialogs& dialogs, const FirstStartContext& context) {
    const auto address = dialogs.AskText(
        {QStringLiteral("Tabelle auf einem Server"),
         QStringLiteral("Anschrift der Datenbank, etwa "
                        "postgresql://buero@server/ueberweis (das Kennwort gehört in "
                        "~/.pgpass, nie hierher):"),
         QStringLiteral("postgresql://")});
    // The prefilled text left as it was counts as a cancel, also with blanks around it. An emptied
    // field does not; it goes on to the check below.
    if (!address || address->trimmed() == QStringLiteral("postgresql://")) {
        return std::nullopt;
    }
    const QString location = address->trimmed();
    if (!IsServerLocation(location)) {
        throw AppError(QStringLiteral("„%1“ ist keine Anschrift einer Datenbank; sie beginnt mit "
                                      "postgresql://.")
                           .arg(QuotedText(location)));
    }
    // The returned store is not kept; the call serves as a trial, and if it throws, the settings
    // stay as they were.
    OpenStore(location);  // reachable, and the table is there
    RememberDatenPath(dialogs, context, location);
    return location;
}

}  // namespace

// True only when the settings file itself names the folder. A default folder that does not exist
// yet is the normal case of a new office and gives false. The file is read only if there is one,
// as the tests run from left to right.
bool ConfiguredFolderMissing(const FirstStartContext& context) {
    return !context.settings_file.isEmpty() && NamesDatenPath(context.settings_file) &&
           !QFileInfo(context.table_directory).isDir();
}

// Tells four cases apart: a named folder that is missing, no settings file, a file without
// DatenPath, and a named folder that exists but holds no table. Just the second and third show the
// example line, as the fourth already has such a line to quote.
QString FirstStartText(const FirstStartContext& context) {
    if (ConfiguredFolderMissing(context)) {
        return QStringLiteral(
                   "Den Ordner %1 gibt es nicht. Die Einstellungsdatei %2 nennt ihn als "
                   "DatenPath. Ist ein Netzlaufwerk nicht eingebunden? Dann bitte erst das "
                   "Laufwerk einbinden und das Programm neu starten; dort wird nichts angelegt, "
                   "solange Sie es nicht wählen.\n\nWoher soll die Tabelle kommen?")
            .arg(Native(context.table_directory), Native(context.settings_file));
    }
    // What a user would write on this system, not the old program's default.
    const QString example =
        QStringLiteral(
            "Ein anderer Ordner steht in %1 im Abschnitt [Configuration] als Zeile wie "
            "DatenPath=%2.")
            .arg(Native(context.settings_file.isEmpty() ? UserSettingsFilePath()
                                                        : context.settings_file),
                 Native(QDir::homePath() + QStringLiteral("/Überweisungen")));
    QString where;
    if (context.settings_file.isEmpty()) {
        where =
            QStringLiteral(
                "Die Einstellungsdatei %1 wurde nicht gefunden (gesucht in %2), daher gilt "
                "der Ordner %3. %4")
                .arg(kSettingsFileName, Native(SettingsSearchFolders().join(QStringLiteral(", "))),
                     Native(context.table_directory), example);
    } else if (!NamesDatenPath(context.settings_file)) {
        where = QStringLiteral(
                    "Die Einstellungsdatei %1 nennt keinen DatenPath (im Abschnitt "
                    "[Configuration]), daher gilt der Ordner %2. %3")
                    .arg(Native(context.settings_file), Native(context.table_directory), example);
    } else {
        where = QStringLiteral("Die Einstellungsdatei %1 nennt DatenPath=%2.")
                    .arg(Native(context.settings_file), context.settings.DatenPath);
    }
    // Both values go into one arg call, which replaces in a single pass. With chained calls, a
    // "%2" inside a folder name would be taken for a placeholder.
    return QStringLiteral(
               "Im Ordner %1 gibt es noch keine Tabelle DATEN.DB. %2\n\nWoher soll die "
               "Tabelle kommen?")
        .arg(Native(context.table_directory), where);
}

std::optional<QString> RunFirstStart(Dialogs& dialogs, const FirstStartContext& context) {
    for (;;) {
        // Asked anew in each round, so a drive mounted while the dialog was open changes both the
        // text and the question before creating a table.
        const bool missing = ConfiguredFolderMissing(context);
        const FirstStartChoice choice =
            dialogs.AskFirstStart({FirstStartText(context), context.table_directory, missing});
        try {
            std::optional<QString> table;
            switch (choice) {
                case FirstStartChoice::WithoutTable:
                    return std::nullopt;
                case FirstStartChoice::NewTable:
                    // A folder the settings name but that is not there is
                    // most likely a share not mounted: a second table
                    // beside the real one only when the user insists.
                    if (missing &&
                        !dialogs.AskYesNo(
                            QStringLiteral("Neue Tabelle"),
                            QStringLiteral("Den Ordner %1 gibt es nicht. Wirklich dort einen "
                                           "neuen Ordner mit einer neuen, leeren Tabelle "
                                           "anlegen? Die Aufträge einer Tabelle auf einem "
                                           "Netzlaufwerk, das nur nicht eingebunden ist, wären "
                                           "dann nicht zu sehen.")
                                .arg(Native(context.table_directory)))) {
                        // Leaves only the switch. As table is still empty, the loop shows the
                        // dialog again.
                        break;
                    }
                    CreateStore(context.table_directory);
                    table = context.table_directory;
                    break;
                case FirstStartChoice::TakeOver:
                    table = TakeOver(dialogs, context);
                    break;
                case FirstStartChoice::OtherFolder:
                    table = OtherFolder(dialogs, context);
                    break;
                case FirstStartChoice::Server:
                    table = Server(dialogs, context);
                    break;
            }
            // Empty here means the user backed out of a step; that leads back to the choice, not
            // out of the program. Only WithoutTable returns an empty result.
            if (table) {
                return table;
            }
        } catch (const AppError& error) {
            // After the message the loop goes on, so a wrong server address, for example, can be
            // corrected or another way chosen. Exceptions other than AppError pass through to the
            // caller.
            dialogs.ShowMessage({kApplicationTitle, ErrorReportText(error.Message()),
                                 MessageIcon::Critical, false});
        }
    }
}

std::optional<QString> TableToOpen(Dialogs& dialogs, const QString& settings_file,
                                   const Settings& settings) {
    // Tested on the value as the settings give it, before it is resolved to a folder, and thrown
    // outside the loop of RunFirstStart, so no first-start dialog follows this refusal.
    if (IsWindowsNetworkPath(settings.DatenPath)) {
        throw AppError(NetworkPathMessage(settings.DatenPath));
    }
    const QString location = TableDirectory(settings.DatenPath);
    // A new office has no table yet: the first-start dialog offers the ways
    // to one. (A server's own message says what is missing there.)
    if (HasNoTableYet(location)) {
        // The resolved location becomes table_directory, the folder where NewTable and TakeOver
        // then put the table.
        return RunFirstStart(dialogs, {settings_file, settings, location});
    }
    return location;
}
