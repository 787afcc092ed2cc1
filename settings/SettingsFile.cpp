/*
 * Reads, checks and rewrites the user's settings file while leaving alone what the user did not
 * change. EditSettings() drives it: it shows the dialog, checks a new table location, takes the
 * text of the user's own file or else of the one in use, and enters the changed values with
 * WithChangedSettings(). WriteSettingsText() then replaces the file, and the settings returned are
 * loaded back from it. The list from SettingsKeys() decides which keys exist, which section each
 * belongs to and how its value is written.
 */
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "AppError.h"
#include "IniFile.h"
#include "PrintQueue.h"
#include "SettingsKeys.h"
#include "Store.h"
#include "StoreFile.h"

namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace

// Creates the folder when needed. A folder that cannot be made shows up as a failure to open the
// file.
void WriteSettingsText(const QString& path, const QString& text, IniEncoding encoding) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray bytes = EncodeIniText(text, encoding);
    // QSaveFile writes to a temporary file, and commit() puts it in place of the old one. When any
    // of the three steps fails, the old settings file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        throw AppError(QStringLiteral("Die Einstellungsdatei %1 lässt sich nicht schreiben: %2.")
                           .arg(Native(path), file.errorString()));
    }
}

IniEncoding SettingsFileEncoding(const QString& path) {
    QFile file(path);
    // Judges by at most kMostSettingsBytes from the start of the file.
    return file.open(QIODevice::ReadOnly) ? IniBytesEncoding(file.read(kMostSettingsBytes))
                                          : IniEncoding::Utf8;
}

// Goes through the text line by line, remembering the last section header, and reports in the
// order of the text. A key that stands twice in a wrong section is reported twice.
QStringList MisplacedSettingsKeys(const QString& text) {
    QStringList found;
    QString section;
    for (const QString& raw : text.split(u'\n')) {
        // Trimming also removes the "\r" that a Windows line end leaves after the split.
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Skips lines without "=", lines with nothing before it ("=5" has its sign at 0) and
        // comments.
        if (equals <= 0 || line.startsWith(u';')) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        for (const SettingsKey& known_key : SettingsKeys()) {
            const QString& home = known_key.section;
            const QString& known = known_key.key;
            if (key.compare(known, Qt::CaseInsensitive) == 0 &&
                section.compare(home, Qt::CaseInsensitive) != 0) {
                // Names the key as the program spells it, not as the file does, since the
                // comparison ignores case. An empty section means that no header has come yet.
                found << QStringLiteral("%1 steht %2, gehört aber in [%3]")
                             .arg(known,
                                  section.isEmpty()
                                      ? QStringLiteral("vor dem ersten Abschnitt")
                                      : QStringLiteral("im Abschnitt [%1]").arg(section),
                                  home);
            }
        }
    }
    return found;
}

SettingsRequest SettingsRequestFor(const Settings& settings, const QString& file) {
    SettingsRequest request;
    request.file = file;
    request.values = settings;
    try {
        request.queues = PrintQueueNames();
    } catch (const AppError&) {
        // Without a print service there are no queues to offer.
    }
    return request;
}

// The names in keys are compared with case, so they must be spelled as in SettingsKeys(); others
// are passed over silently.
QString WithSettingValues(QString text, const Settings& values, const QStringList& keys) {
    for (const SettingsKey& key : SettingsKeys()) {
        if (keys.contains(key.key)) {
            text = WithIniValue(text, key.section, key.key, key.text(values));
        }
    }
    // Marks a text only once. The added line ends as the rest of the text does: "\r\n" as soon as
    // it holds a "\r", else "\n".
    if (!text.startsWith(kWrittenByProgram)) {
        text.prepend(kWrittenByProgram +
                     (text.contains(u'\r') ? QStringLiteral("\r\n") : QStringLiteral("\n")));
    }
    return text;
}

// Compares the values as they would be written, so two that give the same text count as unchanged.
// With no key changed, the text can still gain the marking line from WithSettingValues().
QString WithChangedSettings(const QString& text, const Settings& before, const Settings& after) {
    QStringList changed;
    for (const SettingsKey& key : SettingsKeys()) {
        if (key.text(after) != key.text(before)) {
            changed << key.key;
        }
    }
    return WithSettingValues(text, after, changed);
}

// The settings file is written only after the loop, so cancelling the dialog or an error in the
// loop leaves it untouched. Errors of the checks are not caught here but end the dialog and reach
// the caller.
std::optional<SettingsChange> EditSettings(
    Dialogs& dialogs, const QString& file_in_use, const Settings& current,
    const std::function<QString(const Settings&)>& calibration) {
    const QString own = UserSettingsFilePath();
    SettingsRequest request = SettingsRequestFor(current, own);
    // Without a settings file the built-in Windows path means a folder
    // here: the dialog shows the folder in use.
    if (file_in_use.isEmpty()) {
        request.values.DatenPath = TableDirectory(current.DatenPath);
    }
    request.calibration = calibration;
    std::optional<SettingsRequest> answer;
    QString text;
    IniEncoding encoding = IniEncoding::Utf8;
    // Runs again only when the user declines to have a handwritten file changed; the dialog then
    // opens with the values last typed.
    for (;;) {
        answer = dialogs.AskSettings(request);
        if (!answer) {
            return std::nullopt;
        }
        const Settings& wanted = answer->values;
        // A new place must hold a table, or get one because the user says so.
        const QString place = TableDirectory(wanted.DatenPath);
        // Both sides go through TableDirectory(), so another spelling that leads to the same place
        // is not checked as a new one.
        if (place != TableDirectory(current.DatenPath)) {
            if (IsWindowsNetworkPath(wanted.DatenPath)) {
                throw AppError(NetworkPathMessage(wanted.DatenPath));
            }
            // A server is asked before anything is written: an address with a
            // password is refused there and never reaches the file.
            if (IsServerLocation(place)) {
                // The opened store is dropped at once: what counts is whether opening raises.
                OpenStore(place);
            } else if (HasNoTableYet(place)) {
                if (!dialogs.AskYesNo(QStringLiteral("Neue Tabelle"),
                                      QStringLiteral("Im Ordner %1 gibt es keine Tabelle DATEN.DB. "
                                                     "Dort eine neue, leere anlegen?")
                                          .arg(Native(place)))) {
                    // Declining ends the whole edit with an error; the dialog does not come back.
                    throw AppError(QStringLiteral("Die Einstellungen wurden nicht gespeichert: im "
                                                  "Ordner %1 gibt es keine Tabelle DATEN.DB.")
                                       .arg(Native(place)));
                }
                // Made before the settings are written, so the file does not come to name a folder
                // whose table could not be created.
                CreateStore(place);
            }
        }

        // The user's own file, else the system's as the start of it.
        const bool own_exists = QFileInfo::exists(own);
        // Empty when there is neither an own file nor one in use; the new file then starts from an
        // empty text in UTF-8.
        const QString base = own_exists ? own : file_in_use;
        text = base.isEmpty() ? QString() : ReadSettingsText(base);
        encoding = base.isEmpty() ? IniEncoding::Utf8 : SettingsFileEncoding(base);
        // Only the user's own file calls for the question. A system file serves as a source and is
        // not itself changed. Once the marking line is in, later edits no longer ask.
        if (own_exists && !text.startsWith(kWrittenByProgram) &&
            !dialogs.AskYesNo(
                QStringLiteral("Einstellungen ändern"),
                QStringLiteral("Die Einstellungsdatei %1 wurde von Hand (oder von einem "
                               "anderen Programm) geschrieben. Die geänderten Werte "
                               "dort eintragen? Kommentare und alle anderen Einträge "
                               "bleiben, wie sie sind.")
                    .arg(Native(own)))) {
            // Back to the dialog, with what the user typed kept.
            request.values = wanted;
            continue;
        }
        break;
    }
    const Settings& wanted = answer->values;
    // Only what changed is written: a key the user never set stays unset.
    text = WithChangedSettings(text, current, wanted);
    // Uses the encoding of the file the text came from, so the entries carried over keep their
    // character set.
    WriteSettingsText(own, text, encoding);
    SettingsChange change;
    change.file = own;
    // Read back rather than taken from the dialog, so the caller works with what the file really
    // says, including keys that were not written.
    change.settings = LoadSettingsFile(own);
    change.table_moved =
        TableDirectory(change.settings.DatenPath) != TableDirectory(current.DatenPath);
    return change;
}

QString UserSettingsFilePath() {
    // Relies on SettingsSearchFolders() naming at least one folder, with the user's own first.
    return QDir(SettingsSearchFolders().constFirst()).filePath(kSettingsFileName);
}
