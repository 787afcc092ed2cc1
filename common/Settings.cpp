#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "IniFile.h"
#include "RegularFile.h"
#include "SettingsKeys.h"

QStringList SettingsSearchFolders() {
    QStringList folders;
    const QString config_home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (QDir::isAbsolutePath(config_home)) {
        folders << config_home;
    } else {
        folders << QDir::homePath() + QStringLiteral("/.config");
    }
    QStringList system_dirs;
    for (const QString& dir :
         qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir)) {
            system_dirs << dir;
        }
    }
    if (system_dirs.isEmpty()) {
        system_dirs << QStringLiteral("/etc/xdg");
    }
    return folders + system_dirs;
}

QString FindSettingsFile() {
    for (const QString& folder : SettingsSearchFolders()) {
        const QDir dir(folder);
        // Whatever is there under that name counts, so that a folder or a
        // FIFO is named as what it is instead of being passed over.
        if (QFileInfo::exists(dir.filePath(kSettingsFileName))) {
            return dir.filePath(kSettingsFileName);
        }
        // A file copied from Windows may be spelt in other case.
        for (const QString& entry :
             dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (entry.compare(kSettingsFileName, Qt::CaseInsensitive) == 0) {
                return dir.filePath(entry);
            }
        }
    }
    return {};
}

QString ReadSettingsText(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    return DecodeIniBytes(
        ReadRegularFile(path, kMostSettingsBytes, QStringLiteral("Die Einstellungsdatei")));
}

std::optional<FullLine> FullLineNamed(const QString& name) {
    const QString lower = name.toLower();
    if (lower == u"umbruch") {
        return FullLine::Wrap;
    }
    if (lower == u"vorschub") {
        return FullLine::Feed;
    }
    if (lower == u"abschneiden") {
        return FullLine::Drop;
    }
    return std::nullopt;
}

Settings LoadSettingsFile(const QString& path) {
    Settings settings;
    const QString text = ReadSettingsText(path);
    for (const SettingsKey& key : SettingsKeys()) {
        if (const auto value = IniValue(text, key.section, key.key)) {
            key.read(settings, *value);
        }
    }
    return settings;
}

Settings LoadSettings() {
    return LoadSettingsFile(FindSettingsFile());
}

namespace {

// The folders of a Windows path below its drive's root, as Windows resolves
// them: ".." at the root stays at the root.
QStringList BelowDriveRoot(QString rest) {
    // Plain character work, no regular expressions: a value read from a
    // damaged file may not even be valid UTF-16.
    rest.replace(u'\\', u'/');
    QStringList folders;
    for (const QString& part : rest.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("..")) {
            if (!folders.isEmpty()) {
                folders.removeLast();
            }
        } else if (part != QStringLiteral(".")) {
            folders << part;
        }
    }
    return folders;
}

bool StartsWithDrive(const QString& path) {
    if (path.size() < 2 || path[1] != u':') {
        return false;
    }
    const char16_t letter = path[0].unicode();
    return (letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z');
}

}  // namespace

bool IsWindowsNetworkPath(const QString& daten_path) {
    return daten_path.startsWith(QStringLiteral("\\\\")) ||
           daten_path.startsWith(QStringLiteral("//"));
}

QString NetworkPathMessage(const QString& daten_path) {
    return QStringLiteral(
               "DatenPath nennt die Windows-Netzwerkfreigabe %1. Unter Linux muss "
               "die Freigabe zuerst eingebunden sein (etwa unter /mnt/daten); dann "
               "bitte in %2 DatenPath auf diesen Linux-Pfad setzen.")
        .arg(daten_path, kSettingsFileName);
}

QString TableDirectory(const QString& daten_path) {
    if (daten_path.isEmpty()) {
        return QDir::currentPath();
    }
    // "X:\dir", and "X:dir", which Windows reads below the drive's folder
    // (here: its root), both lie in the home folder and never above it.
    if (StartsWithDrive(daten_path)) {
        const QStringList folders = BelowDriveRoot(daten_path.mid(2));
        return folders.isEmpty() ? QDir::homePath() : QDir::homePath() + u'/' + folders.join(u'/');
    }
    if (daten_path.contains(u'\\')) {
        // A relative Windows path such as "daten\neu".
        QString path = daten_path;
        path.replace(u'\\', u'/');
        return QDir::cleanPath(path);
    }
    return daten_path;
}

QString PrinterDevice(const QString& druckerschnitt) {
    // "PRN" is Windows' name for the first parallel port.
    static const QRegularExpression port(QStringLiteral("^(?:lpt([1-3])|prn):?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto match = port.match(druckerschnitt);
    if (match.hasMatch()) {
        const int number = match.captured(1).isEmpty() ? 1 : match.captured(1).toInt();
        return QStringLiteral("/dev/lp%1").arg(number - 1);
    }
    return druckerschnitt;
}

QString ShownSettingsFile() {
    const QString found = FindSettingsFile();
    return QDir::toNativeSeparators(
        found.isEmpty() ? QDir(SettingsSearchFolders().constFirst()).filePath(kSettingsFileName)
                        : found);
}
