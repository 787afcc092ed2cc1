// ueberweis-db: looks after the payment table outside the window.
//   ueberweis-db create DIR   makes a new, empty table DIR/DATEN.DB
//   ueberweis-db demo DIR     makes a table with a dozen made-up payees
//   ueberweis-db import OLD.DB DIR [--codepage N] [--fehlende-felder-leer]
//                             takes the old program's Paradox table over
//   ueberweis-db copy DIR URI moves DIR/DATEN.DB to a PostgreSQL server
//   ueberweis-db einrichten URI
//                             adds what a table made on the server by hand
//                             lacks (row id, columns, change trigger, journal)
//   ueberweis-db protokoll [DIR] [--von TT.MM.JJJJ] [--bis TT.MM.JJJJ] [--csv]
//                             lists the print journal (without DIR: the
//                             office's table from Ueberw.Ini)
// Where DIR stands, a "postgresql://" address names the table on a server.

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <optional>

#include "AppError.h"
#include "CountText.h"
#include "DemoTable.h"
#include "JournalListing.h"
#include "ParadoxImport.h"
#include "PgStore.h"
#include "Settings.h"
#include "Store.h"
#include "StoreFile.h"

namespace {

QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

void PrintUsage(QTextStream& out) {
    out << "Aufruf:\n"
        << "  ueberweis-db create VERZEICHNIS   legt eine neue, leere Tabelle DATEN.DB an\n"
        << "  ueberweis-db demo VERZEICHNIS     legt eine Tabelle mit Beispieldaten an\n"
        << "  ueberweis-db import ALT.DB VERZEICHNIS [--codepage N] [--fehlende-felder-leer]\n"
        << "                                    übernimmt die Paradox-Tabelle des alten "
           "Programms\n"
        << "  ueberweis-db copy VERZEICHNIS postgresql://SERVER/DATENBANK\n"
        << "                                    bringt die Tabelle DATEN.DB auf einen "
           "PostgreSQL-Server\n"
        << "  ueberweis-db einrichten postgresql://SERVER/DATENBANK\n"
        << "                                    ergänzt eine von Hand angelegte Tabelle DATEN "
           "auf dem Server\n"
        << "                                    (Spalte RowId, fehlende Spalten, "
           "Änderungs-Trigger, Druckprotokoll)\n"
        << "  ueberweis-db protokoll [VERZEICHNIS] [--von TT.MM.JJJJ] [--bis TT.MM.JJJJ] "
           "[--csv]\n"
        << "                                    listet das Druckprotokoll, die neuesten Drucke "
           "zuerst\n"
        << "                                    (ohne Verzeichnis: die Tabelle aus "
           "Ueberw.Ini)\n"
        << "Statt eines Verzeichnisses darf bei create und import auch die Anschrift einer\n"
        << "Datenbank auf einem PostgreSQL-Server stehen (postgresql://SERVER/DATENBANK);\n"
        << "das Kennwort steht dann in ~/.pgpass.\n"
        << "  ueberweis-db --help                 zeigt diese Hilfe\n"
        << "  ueberweis-db --version              zeigt die Version\n";
    out.flush();
}

// A call whose words are off: say what is wrong, then how it goes.
int WrongCall(const QString& what) {
    Err() << "ueberweis-db: " << what << "\n";
    PrintUsage(Err());
    return 2;
}

int Create(const QString& directory) {
    if (IsServerLocation(directory)) {
        CreateServerStore(directory);
        Out() << "Neue Tabelle DATEN angelegt auf " << ShownServerLocation(directory) << "\n";
        return 0;
    }
    CreateStore(directory);
    Out() << "Neue Tabelle angelegt: " << QDir::toNativeSeparators(StoreFilePath(directory))
          << "\n";
    return 0;
}

int Import(QStringList args) {
    std::optional<int> codepage;
    const bool allow_missing = args.removeAll(QStringLiteral("--fehlende-felder-leer")) > 0;
    const qsizetype option = args.indexOf(QStringLiteral("--codepage"));
    if (option >= 0) {
        if (option + 1 >= args.size()) {
            return WrongCall(
                QStringLiteral("Nach --codepage fehlt die Nummer der Codepage, "
                               "etwa 850."));
        }
        bool ok = false;
        const int value = args[option + 1].toInt(&ok);
        if (!ok || value <= 0) {
            return WrongCall(QStringLiteral("--codepage erwartet die Nummer einer Codepage, etwa "
                                            "850, nicht „%1“.")
                                 .arg(args[option + 1]));
        }
        codepage = value;
        args.remove(option, 2);
    }
    if (args.size() != 2) {
        return WrongCall(
            QStringLiteral("import erwartet die alte Tabelle und das Verzeichnis der "
                           "neuen, etwa: ueberweis-db import DATEN-alt.DB "
                           "~/überweis"));
    }
    // To a server by way of a table file of its own, which is then copied.
    const bool to_server = IsServerLocation(args[1]);
    QTemporaryDir staging;
    const QString target = to_server ? staging.path() : args[1];
    if (to_server && !staging.isValid()) {
        throw AppError(QStringLiteral("Für die Übernahme fehlt ein Zwischenverzeichnis."));
    }
    ImportResult result = ImportParadoxTable(args[0], target, codepage, allow_missing);
    if (to_server) {
        std::unique_ptr<Store> staged = OpenSqliteStore(target);
        result.written = static_cast<int>(CopyToServerStore(*staged, args[1]));
    }
    Out() << "Codepage: " << result.codepage << "\n";
    for (const QString& field : result.skipped_fields) {
        Out() << "Feld " << field << " der alten Tabelle wird nicht übernommen.\n";
    }
    for (const QString& field : result.missing_fields) {
        Out() << "Feld " << field << " fehlt in der alten Tabelle und bleibt leer.\n";
    }
    Out() << "Gelesen: " << RecordCount(result.read) << "\n"
          << "Geschrieben: " << RecordCount(result.written) << " in "
          << (to_server ? ShownServerLocation(args[1])
                        : QDir::toNativeSeparators(StoreFilePath(args[1])))
          << "\n";
    return 0;
}

int ShowJournal(QStringList args) {
    const bool csv = args.removeAll(QStringLiteral("--csv")) > 0;
    std::optional<QDate> dates[2];
    const QString options[2] = {QStringLiteral("--von"), QStringLiteral("--bis")};
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = args.indexOf(options[i]);
        if (at < 0) {
            continue;
        }
        const QDate date = QDate::fromString(args.value(at + 1), QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid()) {
            return WrongCall(QStringLiteral("%1 erwartet ein Datum wie 15.12.2026, nicht „%2“.")
                                 .arg(options[i], args.value(at + 1)));
        }
        dates[i] = date;
        args.remove(at, 2);
    }
    if (args.size() > 1 || (!args.isEmpty() && args[0].startsWith(QStringLiteral("--")))) {
        return WrongCall(
            QStringLiteral("protokoll erwartet höchstens ein Verzeichnis, dazu "
                           "--von, --bis und --csv."));
    }
    const QString location =
        args.isEmpty() ? TableDirectory(LoadSettingsFile(FindSettingsFile()).DatenPath) : args[0];
    std::unique_ptr<Store> store = OpenStore(location);
    Out() << JournalListing(store->JournalEntries(std::nullopt), dates[0], dates[1], csv);
    return 0;
}

int Complete(const QStringList& args) {
    if (args.size() != 1 || !IsServerLocation(args[0])) {
        return WrongCall(
            QStringLiteral("einrichten erwartet die Anschrift einer Datenbank auf einem Server, "
                           "etwa: ueberweis-db einrichten postgresql://server/ueberweis"));
    }
    const QString added = CompleteServerStore(args[0]);
    if (added.isEmpty()) {
        Out() << "Die Tabelle DATEN auf " << ShownServerLocation(args[0])
              << " hat alles, was das Programm braucht.\n";
    } else {
        Out() << "Ergänzt auf " << ShownServerLocation(args[0]) << ": " << added << ".\n";
    }
    return 0;
}

int Copy(const QStringList& args) {
    if (args.size() != 2 || IsServerLocation(args[0]) || !IsServerLocation(args[1])) {
        return WrongCall(
            QStringLiteral("copy erwartet das Verzeichnis der Tabelle und die "
                           "Anschrift des Servers, etwa: ueberweis-db copy "
                           "~/überweis postgresql://server/ueberweis"));
    }
    std::unique_ptr<Store> source = OpenSqliteStore(args[0]);
    const qint64 copied = CopyToServerStore(*source, args[1]);
    Out() << RecordCount(copied) << " übertragen nach " << ShownServerLocation(args[1]) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 1 &&
        (args[0] == QStringLiteral("--help") || args[0] == QStringLiteral("-h") ||
         args[0] == QStringLiteral("help"))) {
        PrintUsage(Out());
        return 0;
    }
    if (args.size() == 1 &&
        (args[0] == QStringLiteral("--version") || args[0] == QStringLiteral("-v"))) {
        Out() << "ueberweis-db " << UEBERWEIS_VERSION << "\n";
        Out().flush();
        return 0;
    }
    try {
        if (args.size() == 2 && args[0] == QStringLiteral("create")) {
            return Create(args[1]);
        }
        if (!args.isEmpty() && args[0] == QStringLiteral("protokoll")) {
            return ShowJournal(args.mid(1));
        }
        if (!args.isEmpty() && args[0] == QStringLiteral("einrichten")) {
            return Complete(args.mid(1));
        }
        if (!args.isEmpty() && args[0] == QStringLiteral("copy")) {
            return Copy(args.mid(1));
        }
        if (!args.isEmpty() && args[0] == QStringLiteral("import")) {
            return Import(args.mid(1));
        }
        if (args.size() == 2 && args[0] == QStringLiteral("demo")) {
            CreateDemoTable(args[1]);
            Out() << "Beispieltabelle angelegt: "
                  << QDir::toNativeSeparators(StoreFilePath(args[1])) << "\n";
            return 0;
        }
        if (args.isEmpty()) {
            return WrongCall(QStringLiteral("Es fehlt ein Befehl."));
        }
        if (args[0] == QStringLiteral("create") || args[0] == QStringLiteral("demo")) {
            return WrongCall(QStringLiteral("%1 erwartet genau ein Verzeichnis.").arg(args[0]));
        }
        return WrongCall(QStringLiteral("Unbekannter Befehl „%1“.").arg(args[0]));
    } catch (const AppError& error) {
        Err() << "ueberweis-db: " << error.Message() << "\n";
        return 1;
    }
}
