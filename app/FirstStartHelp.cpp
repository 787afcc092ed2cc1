/*
 * Builds the German advice for a start without a table. FirstStartHelp first says which settings
 * file was read or where one was looked for, then adds a command line put together from
 * CompanionProgram and the folder as quoted by ShellWord.
 */
#include "FirstStartHelp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "Settings.h"

QString ShellWord(const QString& word) {
    // With Unicode properties \w also covers umlauts, so /daten/Büro stays bare. A space, a "~" or
    // an empty word leads to quoting.
    static const QRegularExpression plain(QStringLiteral("^[\\w/.,:+@%=-]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (plain.match(word).hasMatch()) {
        return word;
    }
    QString quoted = word;
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
    // added and the word opened again: a'b becomes 'a'\''b'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

QString CompanionProgram() {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {here.filePath(QStringLiteral("ueberweis-db")),
                                     here.filePath(QStringLiteral("../tools/ueberweis-db"))}) {
        if (QFileInfo(candidate).isExecutable()) {
            return QDir::cleanPath(candidate);
        }
    }
    // Neither place has an executable file, so finding the bare name is left to the shell.
    return QStringLiteral("ueberweis-db");
}

QString FirstStartHelp(const QString& settings_file, const QString& daten_path,
                       const QString& table_directory) {
    QString where;
    if (settings_file.isEmpty()) {
        where =
            QStringLiteral(
                "Die Einstellungsdatei %1 wurde nicht gefunden (gesucht in %2), "
                "daher gilt DatenPath=%3.")
                .arg(kSettingsFileName,
                     QDir::toNativeSeparators(SettingsSearchFolders().join(QStringLiteral(", "))),
                     daten_path);
    } else {
        where = QStringLiteral("Die Einstellungsdatei %1 nennt DatenPath=%2.")
                    .arg(QDir::toNativeSeparators(settings_file), daten_path);
    }
    // The arguments go into the new sentence only, before it joins where, so a "%1" in a path
    // named there is left alone.
    return where +
           QStringLiteral(
               " Eine neue, leere Tabelle legt dieser Befehl an: „%1 create %2“. "
               "Eine andere Tabelle wählt DatenPath im Abschnitt [Configuration] "
               "der Einstellungsdatei.")
               .arg(CompanionProgram(), ShellWord(QDir::toNativeSeparators(table_directory)));
}
