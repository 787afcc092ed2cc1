#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "AppError.h"
#include "IniFile.h"
#include "Store.h"
#include "PrintQueue.h"
#include "StoreFile.h"

namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Where each key is read: section, key.
const std::vector<std::pair<QString, QString>>& KnownKeys() {
    static const std::vector<std::pair<QString, QString>> keys = {
        {QStringLiteral("Configuration"), QStringLiteral("DatenPath")},
        {QStringLiteral("Drucker"), QStringLiteral("Druckerschnitt")},
        {QStringLiteral("Drucker"), QStringLiteral("VersatzRechts")},
        {QStringLiteral("Drucker"), QStringLiteral("VersatzUnten")},
        {QStringLiteral("Drucker"), QStringLiteral("Nadeln")},
        {QStringLiteral("Drucker"), QStringLiteral("VolleZeile")},
        {QStringLiteral("SEPA"), QStringLiteral("Auftraggeber")},
        {QStringLiteral("SEPA"), QStringLiteral("DateiJeBlock")},
        {QStringLiteral("SEPA"), QStringLiteral("Sammelbuchung")},
        {QStringLiteral("Datenbank"), QStringLiteral("Zertifikat")},
    };
    return keys;
}

QString FullLineName(FullLine line) {
    switch (line) {
        case FullLine::Feed:
            return QStringLiteral("Vorschub");
        case FullLine::Drop:
            return QStringLiteral("Abschneiden");
        case FullLine::Wrap:
            break;
    }
    return QStringLiteral("Umbruch");
}

QString YesNo(bool on) {
    return on ? QStringLiteral("ja") : QStringLiteral("nein");
}

}  // namespace

void WriteSettingsText(const QString& path, const QString& text, IniEncoding encoding) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    const QByteArray bytes = EncodeIniText(text, encoding);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        throw AppError(QStringLiteral("Die Einstellungsdatei %1 lässt sich nicht schreiben: %2.")
                           .arg(Native(path), file.errorString()));
    }
}

IniEncoding SettingsFileEncoding(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? IniBytesEncoding(file.read(kMostSettingsBytes))
                                          : IniEncoding::Utf8;
}

QStringList MisplacedSettingsKeys(const QString& text) {
    QStringList found;
    QString section;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || line.startsWith(u';')) {
            continue;
        }
        const QString key = line.left(equals).trimmed();
        for (const auto& [home, known] : KnownKeys()) {
            if (key.compare(known, Qt::CaseInsensitive) == 0 &&
                section.compare(home, Qt::CaseInsensitive) != 0) {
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
    request.daten_path = settings.DatenPath;
    request.printer = settings.Druckerschnitt;
    try {
        request.queues = PrintQueueNames();
    } catch (const AppError&) {
        // Without a print service there are no queues to offer.
    }
    request.pins = settings.Nadeln;
    request.full_line = FullLineName(settings.VolleZeile);
    request.offset_right = settings.VersatzRechts;
    request.offset_down = settings.VersatzUnten;
    request.sepa_party = settings.SepaAuftraggeber;
    request.sepa_file_per_block = settings.SepaDateiJeBlock;
    request.sepa_batch_booking = settings.SepaSammelbuchung;
    request.certificate = settings.DatenbankZertifikat;
    return request;
}

Settings SettingsFrom(const SettingsRequest& values, Settings base) {
    base.DatenPath = values.daten_path.trimmed();
    base.Druckerschnitt = values.printer.trimmed();
    base.Nadeln = values.pins == 9 ? 9 : 24;
    base.VolleZeile = FullLineNamed(values.full_line).value_or(FullLine::Wrap);
    base.VersatzRechts = std::clamp(values.offset_right, -kMostOffset, kMostOffset);
    base.VersatzUnten = std::clamp(values.offset_down, -kMostOffset, kMostOffset);
    base.SepaAuftraggeber = values.sepa_party.trimmed();
    base.SepaDateiJeBlock = values.sepa_file_per_block;
    base.SepaSammelbuchung = values.sepa_batch_booking;
    base.DatenbankZertifikat = values.certificate.trimmed();
    return base;
}

std::optional<SettingsChange> EditSettings(
    Dialogs& dialogs, const QString& file_in_use, const Settings& current,
    const std::function<QString(const Settings&)>& calibration) {
    const QString own = UserSettingsFilePath();
    SettingsRequest request = SettingsRequestFor(current, own);
    request.calibration = [&calibration, current](const SettingsRequest& shown) {
        return calibration(SettingsFrom(shown, current));
    };
    const std::optional<SettingsRequest> answer = dialogs.AskSettings(request);
    if (!answer) {
        return std::nullopt;
    }
    const Settings wanted = SettingsFrom(*answer, current);
    // A new place must hold a table, or get one because the user says so.
    const QString place = TableDirectory(wanted.DatenPath);
    if (place != TableDirectory(current.DatenPath)) {
        if (IsWindowsNetworkPath(wanted.DatenPath)) {
            throw AppError(NetworkPathMessage(wanted.DatenPath));
        }
        // A server is asked before anything is written: an address with a
        // password is refused there and never reaches the file.
        if (IsServerLocation(place)) {
            OpenStore(place);
        } else if (HasNoTableYet(place)) {
            if (!dialogs.AskYesNo(QStringLiteral("Neue Tabelle"),
                                  QStringLiteral("Im Ordner %1 gibt es keine Tabelle DATEN.DB. "
                                                 "Dort eine neue, leere anlegen?")
                                      .arg(Native(place)))) {
                throw AppError(QStringLiteral("Die Einstellungen wurden nicht gespeichert: im "
                                              "Ordner %1 gibt es keine Tabelle DATEN.DB.")
                                   .arg(Native(place)));
            }
            CreateStore(place);
        }
    }

    // The user's own file, else the system's as the start of it.
    const bool own_exists = QFileInfo::exists(own);
    const QString base = own_exists ? own : file_in_use;
    QString text = base.isEmpty() ? QString() : ReadSettingsText(base);
    const IniEncoding encoding = base.isEmpty() ? IniEncoding::Utf8 : SettingsFileEncoding(base);
    if (own_exists && !text.startsWith(kWrittenByProgram) &&
        !dialogs.AskYesNo(QStringLiteral("Einstellungen ändern"),
                          QStringLiteral("Die Einstellungsdatei %1 wurde von Hand (oder von einem "
                                         "anderen Programm) geschrieben. Die geänderten Werte "
                                         "dort eintragen? Kommentare und alle anderen Einträge "
                                         "bleiben, wie sie sind.")
                              .arg(Native(own)))) {
        return std::nullopt;
    }
    // Only what changed is written: a key the user never set stays unset.
    const auto put = [&](const QString& section, const QString& key, const QString& before,
                         const QString& after) {
        if (before != after) {
            text = WithIniValue(text, section, key, after);
        }
    };
    put(QStringLiteral("Configuration"), QStringLiteral("DatenPath"), current.DatenPath,
        wanted.DatenPath);
    put(QStringLiteral("Drucker"), QStringLiteral("Druckerschnitt"), current.Druckerschnitt,
        wanted.Druckerschnitt);
    put(QStringLiteral("Drucker"), QStringLiteral("Nadeln"), QString::number(current.Nadeln),
        QString::number(wanted.Nadeln));
    put(QStringLiteral("Drucker"), QStringLiteral("VolleZeile"), FullLineName(current.VolleZeile),
        FullLineName(wanted.VolleZeile));
    put(QStringLiteral("Drucker"), QStringLiteral("VersatzRechts"),
        QString::number(current.VersatzRechts), QString::number(wanted.VersatzRechts));
    put(QStringLiteral("Drucker"), QStringLiteral("VersatzUnten"),
        QString::number(current.VersatzUnten), QString::number(wanted.VersatzUnten));
    put(QStringLiteral("SEPA"), QStringLiteral("Auftraggeber"), current.SepaAuftraggeber,
        wanted.SepaAuftraggeber);
    put(QStringLiteral("SEPA"), QStringLiteral("DateiJeBlock"), YesNo(current.SepaDateiJeBlock),
        YesNo(wanted.SepaDateiJeBlock));
    put(QStringLiteral("SEPA"), QStringLiteral("Sammelbuchung"), YesNo(current.SepaSammelbuchung),
        YesNo(wanted.SepaSammelbuchung));
    put(QStringLiteral("Datenbank"), QStringLiteral("Zertifikat"), current.DatenbankZertifikat,
        wanted.DatenbankZertifikat);
    if (!text.startsWith(kWrittenByProgram)) {
        text.prepend(kWrittenByProgram +
                     (text.contains(u'\r') ? QStringLiteral("\r\n") : QStringLiteral("\n")));
    }
    WriteSettingsText(own, text, encoding);
    SettingsChange change;
    change.file = own;
    change.settings = LoadSettingsFile(own);
    change.table_moved =
        TableDirectory(change.settings.DatenPath) != TableDirectory(current.DatenPath);
    return change;
}

QString UserSettingsFilePath() {
    return QDir(SettingsSearchFolders().constFirst()).filePath(kSettingsFileName);
}
