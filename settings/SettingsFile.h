#pragma once

#include <QString>
#include <QStringList>

#include "Dialogs.h"
#include "IniFile.h"
#include "Settings.h"

// The first line of a settings file this program wrote: a file without it
// was written by hand (or by another program) and is changed only after
// asking.
inline const QString kWrittenByProgram =
    QStringLiteral("; Einstellungen von ueberweis (Alt+O im Fenster)");

// Writes text into the settings file at path whole, in encoding (that of
// the file it was read from). Raises AppError naming the file when it cannot.
void WriteSettingsText(const QString& path, const QString& text,
                       IniEncoding encoding = IniEncoding::Utf8);

// The character set the settings file at path is written in (UTF-8 for a
// file that cannot be read).
IniEncoding SettingsFileEncoding(const QString& path);

// The keys of text that stand in another section than the one the program
// reads them from ("Druckerschnitt steht in [Configuration], gehört aber
// in [Drucker]"): such a key is not read, and the user should know.
QStringList MisplacedSettingsKeys(const QString& text);

// The settings dialog's values for settings, read from file.
SettingsRequest SettingsRequestFor(const Settings& settings, const QString& file);

// What the settings dialog changed, written into the user's settings file.
struct SettingsChange {
    Settings settings;         // as they now are
    QString file;              // where they were written
    bool table_moved = false;  // DatenPath changed: the table is to be opened anew
};

// Alt+O: shows the settings in the dialog and writes what the user changed
// into the user's own Ueberw.Ini, keeping every comment, every other key and
// the file's character set; a file of the system's is copied there first,
// and a file this program did not write is changed only when the user
// agrees. Nothing when the user cancelled or kept the file as it was.
// calibration prints the calibration page with the dialog's offsets.
std::optional<SettingsChange> EditSettings(
    Dialogs& dialogs, const QString& file_in_use, const Settings& current,
    const std::function<QString(const Settings&)>& calibration);

// text (a settings file's) with the named keys set to their values in
// values, and the line that marks a file this program wrote at its top.
// Every other line stays as it was.
QString WithSettingValues(QString text, const Settings& values, const QStringList& keys);

// The same for every key whose value differs between before and after:
// a key the user never set stays unset.
QString WithChangedSettings(const QString& text, const Settings& before, const Settings& after);

// The user's own settings file, where the first start and the settings
// dialog write.
QString UserSettingsFilePath();
