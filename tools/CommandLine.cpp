#include "CommandLine.h"

#include <QCommandLineParser>

#include <algorithm>

#include "CommandGroups.h"
#include "QuotedText.h"
#include "Settings.h"
#include "Store.h"

QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

// A call whose words are off: say what is wrong, then how it goes.
// A wrong call: what is wrong, and where the whole usage is.
int WrongCall(const QString& what) {
    Err() << "ueberweis-db: " << what << "\n"
          << "Alle Befehle und Angaben zeigt: ueberweis-db --help\n";
    return 2;
}

// How many single letters must change to turn a into b.
int EditDistance(const QString& a, const QString& b) {
    std::vector<int> row(static_cast<size_t>(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j) {
        row[j] = static_cast<int>(j);
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[static_cast<size_t>(j)];
            row[static_cast<size_t>(j)] = std::min({above + 1, row[static_cast<size_t>(j - 1)] + 1,
                                                    diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// An option as it was written: "--csv", "-x".
QString Written(const QString& name) {
    return (name.size() > 1 ? QStringLiteral("--") : QStringLiteral("-")) + name;
}

QCommandLineOption HelpOption() {
    return QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
}

// Parses the words after the command's name and runs it. Usage errors
// return 2 with the reason and the usage, as the whole program does.
int RunCommand(const Command& command, const QStringList& words) {
    QCommandLineParser parser;
    parser.addOption(HelpOption());
    for (const QString& flag : command.flags) {
        parser.addOption(QCommandLineOption(flag));
    }
    for (const ValueOption& value : command.values) {
        parser.addOption(QCommandLineOption(value.name, QString(), value.value_name));
    }
    if (!parser.parse(QStringList{QStringLiteral("ueberweis-db")} + words)) {
        if (!parser.unknownOptionNames().isEmpty()) {
            return WrongCall(
                QStringLiteral("%1 kennt die Angabe „%2“ nicht.")
                    .arg(command.name,
                         QuotedText(Written(parser.unknownOptionNames().constFirst()))));
        }
        // The only other failure: a value option at the very end.
        for (const ValueOption& value : command.values) {
            if (words.constLast() == QStringLiteral("--") + value.name) {
                return WrongCall(
                    QStringLiteral("Nach --%1 fehlt %2.").arg(value.name, value.missing));
            }
        }
        return WrongCall(parser.errorText());
    }
    if (parser.isSet(HelpOption())) {
        PrintUsage(Out(), AllCommands());
        return 0;
    }
    const QStringList args = parser.positionalArguments();
    if (args.size() < command.least_args) {
        return WrongCall(
            QStringLiteral("Für %1 fehlt eine Angabe. %2").arg(command.name, command.wrong_args));
    }
    if (args.size() > command.most_args) {
        return WrongCall(QStringLiteral("Für %1 sind es zu viele Angaben. %2")
                             .arg(command.name, command.wrong_args));
    }
    // An address that leaves its connection unverified is said once.
    for (const QString& arg : args) {
        const QString warning = UnverifiedConnectionWarning(arg);
        if (!warning.isEmpty()) {
            Err() << "ueberweis-db: Warnung: " << warning << "\n";
            Err().flush();
        }
    }
    return command.run(args, parser);
}

// The store a command works on: the one named, or the office's from Ueberw.Ini.
QString LocationOrOffice(const QStringList& named) {
    if (!named.isEmpty()) {
        return named[0];
    }
    const QString office = TableDirectory(LoadSettingsFile(FindSettingsFile()).DatenPath);
    const QString warning = UnverifiedConnectionWarning(office);
    if (!warning.isEmpty()) {
        Err() << "ueberweis-db: Warnung: " << warning << "\n";
        Err().flush();
    }
    return office;
}

void PrintUsage(QTextStream& out, const std::vector<Command>& commands) {
    out << "Aufruf:\n";
    for (const Command& command : commands) {
        out << command.usage;
    }
    out << "Statt eines Verzeichnisses darf bei create, import, protokoll, kontoauszug, sepa und "
           "den GiroCode-Befehlen und rechnung-lesen auch die Anschrift einer\n"
        << "Datenbank auf einem PostgreSQL-Server stehen (postgresql://SERVER/DATENBANK);\n"
        << "das Kennwort steht dann in ~/.pgpass.\n"
        << "  ueberweis-db --help                 zeigt diese Hilfe\n"
        << "  ueberweis-db --version              zeigt die Version\n";
    out.flush();
}
