// ueberweis-db: looks after the payment table outside the window.
//   ueberweis-db create DIR   makes a new, empty table DIR/DATEN.DB
//   ueberweis-db demo DIR     makes a table with a dozen made-up payees
//   ueberweis-db import OLD.DB DIR [--codepage N] [--fehlende-felder-leer]
//                             takes the old program's Paradox table over
//   ueberweis-db copy DIR URI moves DIR/DATEN.DB to a PostgreSQL server
//   ueberweis-db einrichten URI
//                             adds what a table made on the server by hand
//                             lacks (row id, columns, change trigger, journal)
//   ueberweis-db einrichten URI --freigabe [aus]
//                             switches the release by a second person on (off)
//   ueberweis-db rolle URI LOGIN erfassen|freigeben|ausgeben
//                             grants a login its group role
//   ueberweis-db freigeben URI --ident N | --datum TT.MM.JJ [--ja]
//                             lists the orders waiting for release, releases them
//   ueberweis-db protokoll [DIR] [--von TT.MM.JJJJ] [--bis TT.MM.JJJJ] [--csv]
//                          [--offen [--tage N]]
//                             lists the print journal (without DIR: the
//                             office's table from Ueberw.Ini)
//   ueberweis-db kontoauszug [DIR] FILE… [--bestaetigen]
//                             reads the bank's statements and status
//                             reports and notes each output's fate
//   ueberweis-db sepa [DIR] --datum TT.MM.JJ [--ausfuehrung TT.MM.JJJJ]
//                     [--datei-je-block] [--sammelbuchung ja|nein]
//                     [--ohne-fehlerhafte] [--nochmals] FILE.xml
//                             writes the orders of that date into a SEPA
//                             credit-transfer file for the bank
//   ueberweis-db rechnung-lesen INVOICE [DIR] [--nur-zeigen] [--konto IBAN]
//                               [--nochmals]
//                             reads an e-invoice (or an invoice's GiroCode)
//                             into a new order
//   ueberweis-db girocode-lesen INVOICE [DIR] [--nur-zeigen]
//                             reads an invoice's GiroCode into a new order
//   ueberweis-db girocode [DIR] --ident N [--nochmals] FILE.png|FILE.svg
//                             writes an order's GiroCode as a picture: an
//                             output like a print, journaled and released
//   ueberweis-db justierseite [--datei FILE]
//                             prints the calibration page
// Where DIR stands, a "postgresql://" address names the table on a server.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "AppError.h"
#include "Clock.h"
#include "CommandLineDialogs.h"
#include "CountText.h"
#include "DemoTable.h"
#include "GiroCodeOutput.h"
#include "InvoiceCodes.h"
#include "GiroCodeImage.h"
#include "InvoiceCommand.h"
#include "InvoiceFile.h"
#include "JournalListing.h"
#include "OpenEntries.h"
#include "ParadoxImport.h"
#include "PaymentTable.h"
#include "PgRelease.h"
#include "PgStore.h"
#include "PrintCommand.h"
#include "PrintJournal.h"
#include "QuotedText.h"
#include "ReleaseCommand.h"
#include "SepaCommand.h"
#include "SepaCurrentOrder.h"
#include "SepaOrdersOfDay.h"
#include "Settings.h"
#include "StatementCommand.h"
#include "Store.h"
#include "StoreFile.h"
#include "StoreJournal.h"
#include "WholeFile.h"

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
        << "  ueberweis-db einrichten postgresql://SERVER/DATENBANK --freigabe [aus]\n"
        << "                                    schaltet die Freigabe durch eine zweite Person "
           "ein (oder aus)\n"
        << "  ueberweis-db rolle postgresql://SERVER/DATENBANK ANMELDUNG "
           "erfassen|freigeben|ausgeben\n"
        << "                                    gibt einer Anmeldung eine Rolle\n"
        << "  ueberweis-db freigeben postgresql://SERVER/DATENBANK --ident N | --datum TT.MM.JJ "
           "[--ja]\n"
        << "                                    zeigt, was auf Freigabe wartet, und gibt es mit "
           "--ja frei\n"
        << "  ueberweis-db protokoll [VERZEICHNIS] [--von TT.MM.JJJJ] [--bis TT.MM.JJJJ] "
           "[--csv]\n"
        << "                                    listet das Druckprotokoll, die neuesten Drucke "
           "zuerst\n"
        << "                                    (ohne Verzeichnis: die Tabelle aus "
           "Ueberw.Ini)\n"
        << "  ueberweis-db protokoll … --offen [--tage N]\n"
        << "                                    nur was hinausging und nach N "
           "Bankarbeitstagen (Vorgabe 3)\n"
        << "                                    noch nicht als gebucht gemeldet ist\n"
        << "  ueberweis-db kontoauszug [VERZEICHNIS] DATEI… [--bestaetigen]\n"
        << "                                    liest Kontoauszüge (camt.052/053/054) und "
           "Statusberichte\n"
        << "                                    (pain.002) der Bank, als XML oder ZIP, und "
           "vermerkt im\n"
        << "                                    Druckprotokoll, was gebucht, abgelehnt oder "
           "zurückgekommen ist;\n"
        << "                                    gedruckte Formulare werden nur mit "
           "--bestaetigen zugeordnet\n"
        << "  ueberweis-db sepa [VERZEICHNIS] --datum TT.MM.JJ [--ausfuehrung TT.MM.JJJJ]\n"
        << "                    [--datei-je-block] [--sammelbuchung ja|nein]\n"
        << "                    [--ohne-fehlerhafte] [--nochmals] DATEI.xml\n"
        << "                                    schreibt die Anordnungen mit diesem Datum und "
           "einem Betrag\n"
        << "                                    in eine SEPA-Überweisungsdatei für die Bank; "
           "Anordnungen,\n"
        << "                                    die nicht passen, nur mit --ohne-fehlerhafte "
           "weggelassen,\n"
        << "                                    schon gedruckte oder ausgegebene nur mit "
           "--nochmals\n"
        << "  ueberweis-db rechnung-lesen RECHNUNG [VERZEICHNIS] [--nur-zeigen] [--konto IBAN] "
           "[--nochmals]\n"
        << "                                    liest eine E-Rechnung (XRechnung, ZUGFeRD, "
           "Factur-X; XML\n"
        << "                                    oder PDF) oder den GiroCode einer Rechnung und "
           "fügt "
           "die\n"
        << "                                    Überweisung als neue Anordnung ein; eine schon "
           "erfasste\n"
        << "                                    Rechnung nur mit --nochmals\n"
        << "  ueberweis-db girocode-lesen RECHNUNG [VERZEICHNIS] [--nur-zeigen]\n"
        << "                                    liest den GiroCode einer Rechnung (PDF, PNG, JPEG) "
           "und fügt\n"
        << "                                    die Überweisung als neue Anordnung ein\n"
        << "  ueberweis-db girocode [VERZEICHNIS] --ident N [--nochmals] DATEI.png|DATEI.svg\n"
        << "                                    schreibt den GiroCode einer Anordnung als Bild; "
           "er ist eine\n"
        << "                                    Ausgabe wie ein Druck (Druckprotokoll, Freigabe), "
           "eine schon\n"
        << "                                    ausgegebene Anordnung nur mit --nochmals\n"
        << "  ueberweis-db justierseite [--datei DATEI]\n"
        << "                                    druckt die Justierseite auf den Drucker aus "
           "Ueberw.Ini\n"
        << "                                    (Lage der Felder, Millimeterlineal, VersatzRechts "
           "und VersatzUnten)\n"
        << "Statt eines Verzeichnisses darf bei create, import, protokoll, kontoauszug, sepa und "
           "den "
           "GiroCode-Befehlen und rechnung-lesen auch die "
           "Anschrift einer\n"
        << "Datenbank auf einem PostgreSQL-Server stehen (postgresql://SERVER/DATENBANK);\n"
        << "das Kennwort steht dann in ~/.pgpass.\n"
        << "  ueberweis-db --help                 zeigt diese Hilfe\n"
        << "  ueberweis-db --version              zeigt die Version\n";
    out.flush();
}

QString CopyUsage() {
    return QStringLiteral(
        "copy erwartet das Verzeichnis der Tabelle und die Anschrift des Servers, etwa: "
        "ueberweis-db copy ~/überweis postgresql://server/ueberweis");
}

QString CompleteUsage() {
    return QStringLiteral(
        "einrichten erwartet die Anschrift einer Datenbank auf einem Server, etwa: "
        "ueberweis-db einrichten postgresql://server/ueberweis");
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

// A value option, and what its value is when it is missing.
struct ValueOption {
    QString name;
    QString value_name;
    QString missing;  // "die Nummer der Codepage, etwa 850"
};

// One sub-command: its words, its options, and what it does with them.
struct Command {
    QString name;
    int least_args = 0;
    int most_args = 0;
    QString wrong_args;  // said when the number of arguments is off
    QStringList flags;
    std::vector<ValueOption> values;
    std::function<int(const QStringList& args, const QCommandLineParser& options)> run;
};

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
        PrintUsage(Out());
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

int Create(const QStringList& args, const QCommandLineParser&) {
    const QString& directory = args[0];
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

int Demo(const QStringList& args, const QCommandLineParser&) {
    CreateDemoTable(args[0]);
    Out() << "Beispieltabelle angelegt: " << QDir::toNativeSeparators(StoreFilePath(args[0]))
          << "\n";
    return 0;
}

int Import(const QStringList& args, const QCommandLineParser& options) {
    std::optional<int> codepage;
    if (options.isSet(QStringLiteral("codepage"))) {
        const QString text = options.value(QStringLiteral("codepage"));
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value <= 0) {
            return WrongCall(QStringLiteral("--codepage erwartet die Nummer einer Codepage, etwa "
                                            "850, nicht „%1“.")
                                 .arg(QuotedText(text)));
        }
        codepage = value;
    }
    const bool allow_missing = options.isSet(QStringLiteral("fehlende-felder-leer"));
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

int ShowJournal(const QStringList& args, const QCommandLineParser& options) {
    std::optional<QDate> dates[2];
    const QString names[2] = {QStringLiteral("von"), QStringLiteral("bis")};
    for (int i = 0; i < 2; ++i) {
        if (!options.isSet(names[i])) {
            continue;
        }
        const QString text = options.value(names[i]);
        const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid()) {
            return WrongCall(QStringLiteral("--%1 erwartet ein Datum wie 15.12.2026, nicht „%2“.")
                                 .arg(names[i], QuotedText(text)));
        }
        dates[i] = date;
    }
    int bank_days = 3;
    if (options.isSet(QStringLiteral("tage"))) {
        bool ok = false;
        bank_days = options.value(QStringLiteral("tage")).toInt(&ok);
        if (!ok || bank_days < 0 || bank_days > 250) {
            return WrongCall(QStringLiteral("--tage erwartet eine Zahl von Bankarbeitstagen wie 3, "
                                            "nicht „%1“.")
                                 .arg(QuotedText(options.value(QStringLiteral("tage")))));
        }
    }
    std::unique_ptr<Store> store = OpenStore(LocationOrOffice(args));
    std::vector<JournalEntry> entries = store->JournalEntries(std::nullopt);
    store->AddFates(entries);
    if (options.isSet(QStringLiteral("offen"))) {
        entries = OpenEntries(entries, Clock::Current().Today(), bank_days);
        if (entries.empty()) {
            Out() << QStringLiteral(
                         "Nichts offen: alles, was vor mehr als %1 hinausging, ist "
                         "laut Bank gebucht, abgelehnt oder zurückgekommen.\n")
                         .arg(bank_days == 1
                                  ? QStringLiteral("einem Bankarbeitstag")
                                  : QStringLiteral("%1 Bankarbeitstagen").arg(bank_days));
            return 0;
        }
    }
    Out() << JournalListing(entries, dates[0], dates[1], options.isSet(QStringLiteral("csv")));
    return 0;
}

int ReadStatements(const QStringList& args, const QCommandLineParser& options) {
    // The first word names the table when it is a folder or a server's address.
    QStringList files = args;
    QStringList location;
    if (files.size() > 1 && (IsServerLocation(files[0]) || QFileInfo(files[0]).isDir())) {
        location << files.takeFirst();
    }
    // A mistyped word is neither a statement nor a table: nothing is read
    // or applied, least of all against the table of Ueberw.Ini.
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.exists()) {
            throw AppError(QStringLiteral("„%1“ gibt es nicht, weder als Ordner noch als Datei. Es "
                                          "wurde nichts gelesen.")
                               .arg(QuotedText(QDir::toNativeSeparators(file))));
        }
        if (info.isDir()) {
            throw AppError(QStringLiteral("„%1“ ist ein Ordner, kein Kontoauszug; der Ordner der "
                                          "Tabelle steht vor den Dateien. Es wurde nichts gelesen.")
                               .arg(QuotedText(QDir::toNativeSeparators(file))));
        }
    }
    std::unique_ptr<Store> store = OpenStore(LocationOrOffice(location));
    store->SetWait(CommandLineStoreWait(Err()), kCommandLinePatienceMs);
    CommandLineDialogs dialogs(Err(), false, false);
    dialogs.ConfirmAll(options.isSet(QStringLiteral("bestaetigen")));
    const StatementResult result = StatementCommand(dialogs, *store).Run(files);
    Out() << StatementResultText(result) << "\n";
    return result.refusals.isEmpty() ? 0 : 1;
}

int Complete(const QStringList& args, const QCommandLineParser& options) {
    const bool release = options.isSet(QStringLiteral("freigabe"));
    if (args.size() == 2 && (!release || args[1] != u"aus")) {
        return WrongCall(CompleteUsage());
    }
    if (!IsServerLocation(args[0])) {
        if (release) {
            throw AppError(QStringLiteral(
                "Die Freigabe durch eine zweite Person gibt es nur für eine Tabelle auf einem "
                "Datenbankserver: eine Tabellendatei gehört einer Person, die alles darf, was "
                "die Datei erlaubt."));
        }
        return WrongCall(CompleteUsage());
    }
    if (release && args.size() == 2) {
        SwitchServerRelease(args[0], false);
        Out() << "Die Freigabe durch eine zweite Person ist auf " << ShownServerLocation(args[0])
              << " ausgeschaltet; jede Anordnung geht wieder ohne Freigabe hinaus.\n";
        return 0;
    }
    const QString added = CompleteServerStore(args[0]);
    if (added.isEmpty()) {
        Out() << "Die Tabelle DATEN auf " << ShownServerLocation(args[0])
              << " hat alles, was das Programm braucht.\n";
    } else {
        Out() << "Ergänzt auf " << ShownServerLocation(args[0]) << ": " << added << ".\n";
    }
    if (release) {
        SwitchServerRelease(args[0], true);
        Out() << "Die Freigabe durch eine zweite Person ist auf " << ShownServerLocation(args[0])
              << " eingeschaltet. Keine Anordnung geht hinaus, bevor eine zweite Person sie "
                 "freigegeben hat (auch keine, die schon wartet). „ueberweis-db rolle“ gibt "
                 "den Anmeldungen ihre Rollen.\n";
    }
    return 0;
}

int GrantRole(const QStringList& args, const QCommandLineParser&) {
    if (!IsServerLocation(args[0])) {
        return WrongCall(
            QStringLiteral("rolle erwartet die Anschrift einer Datenbank auf einem "
                           "Server, etwa: ueberweis-db rolle "
                           "postgresql://server/ueberweis anna erfassen"));
    }
    GrantServerRole(args[0], args[1], args[2]);
    Out() << "Die Anmeldung " << args[1] << " hat auf " << ShownServerLocation(args[0])
          << " jetzt die Rolle „" << args[2] << "“.\n";
    return 0;
}

// The orders of one ident, or of one date, as freigeben finds them.
std::vector<std::pair<PaymentRecord, qint64>> OrdersToRelease(Store& store,
                                                              const QCommandLineParser& options) {
    std::vector<std::pair<PaymentRecord, qint64>> orders;
    if (options.isSet(QStringLiteral("datum"))) {
        const QDate date = OrderDate(options.value(QStringLiteral("datum")));
        if (!date.isValid()) {
            throw AppError(QStringLiteral("--datum erwartet ein Datum wie 15.12.26, nicht „%1“.")
                               .arg(QuotedText(options.value(QStringLiteral("datum")))));
        }
        return SepaOrdersOfDay(store, date);
    }
    const QString ident = options.value(QStringLiteral("ident")).trimmed();
    std::vector<qint64> rowids;
    store.ScanFields({PaymentField::Ident}, [&](qint64 rowid, const QString* values) {
        if (values[0].trimmed() == ident) {
            rowids.push_back(rowid);
        }
    });
    const std::vector<PaymentRecord> records = store.ReadRows(rowids);
    for (size_t i = 0; i < rowids.size(); ++i) {
        orders.push_back({records[i], rowids[i]});
    }
    return orders;
}

int ReleaseOrders(const QStringList& args, const QCommandLineParser& options) {
    if (options.isSet(QStringLiteral("ident")) == options.isSet(QStringLiteral("datum"))) {
        return WrongCall(
            QStringLiteral("freigeben erwartet --ident N oder --datum TT.MM.JJ, etwa: "
                           "ueberweis-db freigeben postgresql://server/ueberweis "
                           "--datum 16.12.26"));
    }
    if (!IsServerLocation(args[0])) {
        throw AppError(QStringLiteral(
            "Die Freigabe durch eine zweite Person gibt es nur für eine Tabelle auf einem "
            "Datenbankserver."));
    }
    std::unique_ptr<Store> store = OpenStore(args[0]);
    store->SetWait(CommandLineStoreWait(Err()), kCommandLinePatienceMs);
    const std::vector<std::pair<PaymentRecord, qint64>> orders = OrdersToRelease(*store, options);
    std::vector<qint64> rowids;
    for (const auto& order : orders) {
        rowids.push_back(order.second);
    }
    const std::vector<ReleaseState> states = store->ReleaseStates(rowids);
    if (!states.empty() && !states.front().required) {
        throw AppError(QStringLiteral("Die Tabelle auf %1 verlangt keine Freigabe; "
                                      "„ueberweis-db einrichten %1 --freigabe“ schaltet sie ein.")
                           .arg(ShownServerLocation(args[0])));
    }
    const bool yes = options.isSet(QStringLiteral("ja"));
    int waiting = 0;
    int released = 0;
    int failed = 0;
    for (size_t i = 0; i < orders.size(); ++i) {
        const auto& [record, rowid] = orders[i];
        if (states[i].AllowsOutput()) {
            continue;
        }
        ++waiting;
        Out() << "Ident " << record[PaymentField::Ident].trimmed() << ":\n  "
              << ReleaseSummary(record, states[i]).replace(u'\n', QStringLiteral("\n  ")) << "\n";
        if (!yes) {
            continue;
        }
        try {
            store->Release(rowid, ReleaseFingerprint(record));
            Out() << "  → freigegeben.\n";
            ++released;
        } catch (const AppError& error) {
            Err() << "ueberweis-db: Ident " << record[PaymentField::Ident].trimmed() << ": "
                  << error.Message() << "\n";
            ++failed;
        }
    }
    if (waiting == 0) {
        Out() << "Keine Anordnung wartet auf Freigabe.\n";
    } else if (!yes) {
        Out() << waiting << (waiting == 1 ? " Anordnung wartet" : " Anordnungen warten")
              << " auf Freigabe; mit --ja werden sie freigegeben.\n";
    } else {
        Out() << "Freigegeben: " << released << " von " << waiting << ".\n";
    }
    return failed == 0 ? 0 : 1;
}

int Copy(const QStringList& args, const QCommandLineParser&) {
    if (IsServerLocation(args[0]) || !IsServerLocation(args[1])) {
        return WrongCall(CopyUsage());
    }
    std::unique_ptr<Store> source = OpenSqliteStore(args[0]);
    const qint64 copied = CopyToServerStore(*source, args[1]);
    Out() << RecordCount(copied) << " übertragen nach " << ShownServerLocation(args[1]) << "\n";
    return 0;
}

int Sepa(const QStringList& args, const QCommandLineParser& options) {
    if (!options.isSet(QStringLiteral("datum"))) {
        return WrongCall(
            QStringLiteral("sepa erwartet --datum TT.MM.JJ, das Datum der "
                           "Anordnungen, etwa: ueberweis-db sepa --datum 15.12.26 "
                           "ueberweisungen.xml"));
    }
    const QDate date = OrderDate(options.value(QStringLiteral("datum")));
    if (!date.isValid()) {
        return WrongCall(QStringLiteral("--datum erwartet ein Datum wie 15.12.26, nicht „%1“.")
                             .arg(QuotedText(options.value(QStringLiteral("datum")))));
    }
    const QDate today = Clock::Current().Today();
    SepaRequest request;
    if (options.isSet(QStringLiteral("ausfuehrung"))) {
        const QString text = options.value(QStringLiteral("ausfuehrung"));
        request.execution = OrderDate(text);
        if (!request.execution->isValid() || *request.execution < today) {
            return WrongCall(
                QStringLiteral("--ausfuehrung erwartet ein Datum ab heute wie %1, "
                               "nicht „%2“.")
                    .arg(today.toString(QStringLiteral("dd.MM.yyyy")), QuotedText(text)));
        }
    }
    const Settings settings = LoadSettingsFile(FindSettingsFile());
    request.options = SepaOptionsFrom(settings);
    request.file_per_block =
        settings.SepaDateiJeBlock || options.isSet(QStringLiteral("datei-je-block"));
    if (options.isSet(QStringLiteral("sammelbuchung"))) {
        const QString choice = options.value(QStringLiteral("sammelbuchung")).toLower();
        if (choice != u"ja" && choice != u"nein") {
            return WrongCall(QStringLiteral("--sammelbuchung erwartet ja oder nein, nicht „%1“.")
                                 .arg(QuotedText(choice)));
        }
        request.options.batch_booking = choice == u"ja";
    }
    request.path = args.constLast();
    const QString location = LocationOrOffice(args.mid(0, args.size() - 1));

    std::unique_ptr<Store> store = OpenStore(location);
    store->SetWait(CommandLineStoreWait(Err()), kCommandLinePatienceMs);
    request.orders = SepaOrdersOfDay(*store, date);
    CommandLineDialogs dialogs(Err(), options.isSet(QStringLiteral("ohne-fehlerhafte")),
                               options.isSet(QStringLiteral("nochmals")));
    StoreJournal journal(*store);
    SepaCommand command(dialogs, journal);
    const std::optional<SepaResult> result = command.Run(request, Clock::Current().Now());
    if (!result) {
        throw AppError(QStringLiteral("Keine SEPA-Datei geschrieben."));
    }
    Out() << SepaResultText(*result) << "\n";
    return 0;
}

int ReadGiroCode(const QStringList& args, const QCommandLineParser& options) {
    const InvoiceCodes found = GiroCodesIn(args[0]);
    for (const QString& refusal : found.refusals) {
        Err() << "ueberweis-db: " << refusal << "\n";
    }
    if (found.codes.empty()) {
        throw AppError(QStringLiteral("Auf %1 ist kein GiroCode zu finden, der sich übernehmen "
                                      "lässt.")
                           .arg(QDir::toNativeSeparators(args[0])));
    }
    const bool only_show = options.isSet(QStringLiteral("nur-zeigen"));
    std::unique_ptr<PaymentTable> table;
    if (!only_show) {
        table = std::make_unique<PaymentTable>();
        table->Open(LocationOrOffice(args.mid(1)));
    }
    for (const GiroCode& code : found.codes) {
        Out() << GiroCodeDescription(code) << "\n";
        if (table) {
            InsertGiroCodeOrder(*table, code);
            table->CommitAndReload();
            Out() << "Als neue Anordnung eingefügt (Datum " << TodayText()
                  << "); Kontoinhaber, Konto und Ident fehlen noch.\n";
        }
        Out() << "\n";
    }
    return 0;
}

int ReadInvoice(const QStringList& args, const QCommandLineParser& options) {
    const InvoiceReport read = ReadInvoiceFile(args[0]);
    const bool only_show = options.isSet(QStringLiteral("nur-zeigen"));
    std::unique_ptr<PaymentTable> table;
    if (!only_show) {
        table = std::make_unique<PaymentTable>();
        table->Open(LocationOrOffice(args.mid(1)));
    }
    CommandLineDialogs dialogs(Err(), false, false);
    InvoiceAnswers answers;
    answers.account_iban = options.value(QStringLiteral("konto"));
    answers.again = options.isSet(QStringLiteral("nochmals"));
    const std::optional<InvoiceOrder> made = OrderFromInvoiceFile(
        dialogs, table ? &table->TableStore() : nullptr, args[0], read, answers);
    if (!made) {
        throw AppError(read.invoice && read.invoice->accounts.size() > 1 &&
                               answers.account_iban.isEmpty()
                           ? QStringLiteral("Nichts eingefügt. Mit --konto IBAN wird das Konto "
                                            "gewählt.")
                           : QStringLiteral("Nichts eingefügt."));
    }
    Out() << made->description << "\n";
    if (table) {
        InsertOrder(*table, made->order);
        table->CommitAndReload();
        Out() << "Als neue Anordnung eingefügt (Datum " << TodayText()
              << "); Kontoinhaber, Konto und Ident fehlen noch.\n";
    }
    return 0;
}

int WriteGiroCode(const QStringList& args, const QCommandLineParser& options) {
    if (!options.isSet(QStringLiteral("ident"))) {
        return WrongCall(
            QStringLiteral("girocode erwartet --ident N, die Ident der Anordnung, "
                           "etwa: ueberweis-db girocode --ident 17 code.png"));
    }
    const QString file = args.constLast();
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix != u"png" && suffix != u"svg") {
        return WrongCall(QStringLiteral("girocode schreibt eine Datei .png oder .svg, nicht „%1“.")
                             .arg(QuotedText(file)));
    }
    PaymentTable table;
    table.Open(LocationOrOffice(args.mid(0, args.size() - 1)));
    table.SelectIndex(QStringLiteral("IIdent"));
    const QString ident = options.value(QStringLiteral("ident"));
    if (!table.FindKeyExact(ident)) {
        throw AppError(QStringLiteral("Keine Anordnung mit der Ident %1.").arg(QuotedText(ident)));
    }
    const QString path = QFileInfo(file).absoluteFilePath();
    CommandLineDialogs dialogs(Err(), false, options.isSet(QStringLiteral("nochmals")));
    QByteArray written;
    if (!PutOutGiroCode(dialogs, table.OutputJournal(), table.Current(), table.CurrentRowId(),
                        GiroCodeFile(path), [&](const QByteArray& payload) {
                            WriteFileWhole(file, suffix == u"svg" ? QrCodeSvg(payload)
                                                                  : QrCodePng(payload, 8));
                            written = payload;
                        })) {
        throw AppError(QStringLiteral("Kein GiroCode geschrieben."));
    }
    Out() << "GiroCode der Anordnung " << QuotedText(ident)
          << " geschrieben: " << QDir::toNativeSeparators(path) << "\n"
          << QString::fromUtf8(written) << "\n";
    return 0;
}

int CalibrationPage(const QStringList&, const QCommandLineParser& options) {
    PrintTarget target = PrinterFrom(LoadSettingsFile(FindSettingsFile()));
    if (options.isSet(QStringLiteral("datei"))) {
        const FormOffset offset = target.offset;
        target = PrintTarget(options.value(QStringLiteral("datei")));
        target.offset = offset;
    }
    CommandLineDialogs dialogs(Err(), false, false);
    PrintCalibrationPage(dialogs, target);
    Out() << "Justierseite gedruckt auf " << JournalDestination(target)
          << " (VersatzRechts=" << target.offset.right << ", VersatzUnten=" << target.offset.down
          << ").\n";
    return 0;
}

std::vector<Command> Commands() {
    const QString one_directory = QStringLiteral("%1 erwartet genau ein Verzeichnis.");
    return {
        {QStringLiteral("create"),
         1,
         1,
         one_directory.arg(QStringLiteral("create")),
         {},
         {},
         Create},
        {QStringLiteral("demo"), 1, 1, one_directory.arg(QStringLiteral("demo")), {}, {}, Demo},
        {QStringLiteral("import"),
         2,
         2,
         QStringLiteral("import erwartet die alte Tabelle und das Verzeichnis der neuen, etwa: "
                        "ueberweis-db import DATEN-alt.DB ~/überweis"),
         {QStringLiteral("fehlende-felder-leer")},
         {{QStringLiteral("codepage"), QStringLiteral("N"),
           QStringLiteral("die Nummer der Codepage, etwa 850")}},
         Import},
        {QStringLiteral("copy"), 2, 2, CopyUsage(), {}, {}, Copy},
        {QStringLiteral("einrichten"),
         1,
         2,
         CompleteUsage(),
         {QStringLiteral("freigabe")},
         {},
         Complete},
        {QStringLiteral("rolle"),
         3,
         3,
         QStringLiteral("rolle erwartet die Anschrift, die Anmeldung und erfassen, freigeben oder "
                        "ausgeben, etwa: ueberweis-db rolle postgresql://server/ueberweis anna "
                        "erfassen"),
         {},
         {},
         GrantRole},
        {QStringLiteral("freigeben"),
         1,
         1,
         QStringLiteral("freigeben erwartet die Anschrift einer Datenbank auf einem Server, dazu "
                        "--ident N oder --datum TT.MM.JJ und --ja."),
         {QStringLiteral("ja")},
         {{QStringLiteral("ident"), QStringLiteral("N"), QStringLiteral("die Ident der Anordnung")},
          {QStringLiteral("datum"), QStringLiteral("TT.MM.JJ"),
           QStringLiteral("ein Datum wie 15.12.26")}},
         ReleaseOrders},
        {QStringLiteral("protokoll"),
         0,
         1,
         QStringLiteral("protokoll erwartet höchstens ein Verzeichnis, dazu --von, --bis, "
                        "--offen, --tage und --csv."),
         {QStringLiteral("csv"), QStringLiteral("offen")},
         {{QStringLiteral("von"), QStringLiteral("TT.MM.JJJJ"),
           QStringLiteral("ein Datum wie 15.12.2026")},
          {QStringLiteral("bis"), QStringLiteral("TT.MM.JJJJ"),
           QStringLiteral("ein Datum wie 15.12.2026")},
          {QStringLiteral("tage"), QStringLiteral("N"),
           QStringLiteral("die Zahl der Bankarbeitstage, etwa 3")}},
         ShowJournal},
        {QStringLiteral("kontoauszug"),
         1,
         100000,
         QStringLiteral("kontoauszug erwartet einen oder mehrere Kontoauszüge oder "
                        "Statusberichte (XML oder ZIP), davor höchstens ein Verzeichnis, etwa: "
                        "ueberweis-db kontoauszug auszuege.zip"),
         {QStringLiteral("bestaetigen")},
         {},
         ReadStatements},
        {QStringLiteral("sepa"),
         1,
         2,
         QStringLiteral("sepa erwartet höchstens ein Verzeichnis und den Namen der Datei, etwa: "
                        "ueberweis-db sepa --datum 15.12.26 ueberweisungen.xml"),
         {QStringLiteral("datei-je-block"), QStringLiteral("ohne-fehlerhafte"),
          QStringLiteral("nochmals")},
         {{QStringLiteral("datum"), QStringLiteral("TT.MM.JJ"),
           QStringLiteral("ein Datum wie 15.12.26")},
          {QStringLiteral("ausfuehrung"), QStringLiteral("TT.MM.JJJJ"),
           QStringLiteral("ein Datum wie 16.12.2026")},
          {QStringLiteral("sammelbuchung"), QStringLiteral("ja|nein"),
           QStringLiteral("ja oder nein")}},
         Sepa},
        {QStringLiteral("rechnung-lesen"),
         1,
         2,
         QStringLiteral("rechnung-lesen erwartet eine Rechnung (XML, PDF, PNG oder JPEG) und "
                        "höchstens ein Verzeichnis, etwa: ueberweis-db rechnung-lesen "
                        "rechnung.xml"),
         {QStringLiteral("nur-zeigen"), QStringLiteral("nochmals")},
         {{QStringLiteral("konto"), QStringLiteral("IBAN"),
           QStringLiteral("das Konto, auf das überwiesen wird")}},
         ReadInvoice},
        {QStringLiteral("girocode-lesen"),
         1,
         2,
         QStringLiteral("girocode-lesen erwartet eine Rechnung (PDF, PNG oder JPEG) und "
                        "höchstens ein Verzeichnis, etwa: ueberweis-db girocode-lesen "
                        "rechnung.pdf"),
         {QStringLiteral("nur-zeigen")},
         {},
         ReadGiroCode},
        {QStringLiteral("girocode"),
         1,
         2,
         QStringLiteral("girocode erwartet höchstens ein Verzeichnis und den Namen der Datei, "
                        "etwa: ueberweis-db girocode --ident 17 code.png"),
         {QStringLiteral("nochmals")},
         {{QStringLiteral("ident"), QStringLiteral("N"),
           QStringLiteral("die Ident der Anordnung")}},
         WriteGiroCode},
        {QStringLiteral("justierseite"),
         0,
         0,
         QStringLiteral("justierseite erwartet kein Verzeichnis; --datei DATEI schreibt sie in "
                        "eine Datei statt zum Drucker."),
         {},
         {{QStringLiteral("datei"), QStringLiteral("DATEI"), QStringLiteral("der Name der Datei")}},
         CalibrationPage},
    };
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The command's own words are parsed by the command: everything after
    // its name is left as it stands here.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(HelpOption());
    parser.addOption(version);
    if (!parser.parse(app.arguments())) {
        return WrongCall(QStringLiteral("Unbekannte Angabe „%1“.")
                             .arg(QuotedText(Written(parser.unknownOptionNames().value(0)))));
    }
    const QStringList words = parser.positionalArguments();
    if (parser.isSet(HelpOption()) || words.value(0) == QStringLiteral("help")) {
        PrintUsage(Out());
        return 0;
    }
    if (parser.isSet(version)) {
        Out() << "ueberweis-db " << UEBERWEIS_VERSION << "\n";
        Out().flush();
        return 0;
    }
    if (words.isEmpty()) {
        Err() << "ueberweis-db: Es fehlt ein Befehl.\n";
        PrintUsage(Err());
        return 2;
    }
    // The certificate authority for a server on the network, from the
    // office's settings; without them, libpq's own file.
    try {
        const QString settings_file = FindSettingsFile();
        if (!settings_file.isEmpty()) {
            SetServerAuthorityFile(LoadSettingsFile(settings_file).DatenbankZertifikat);
        }
    } catch (const AppError&) {
        // A command that needs the settings says what is wrong with them.
    }
    for (const Command& command : Commands()) {
        if (command.name == words[0]) {
            try {
                return RunCommand(command, words.mid(1));
            } catch (const AppError& error) {
                Err() << "ueberweis-db: " << error.Message() << "\n";
                return 1;
            }
        }
    }
    // A slip of the keyboard is named with what was meant.
    QString meant;
    int closest = 3;
    for (const Command& command : Commands()) {
        const int distance = EditDistance(words[0].toLower(), command.name);
        if (distance < closest) {
            closest = distance;
            meant = command.name;
        }
    }
    return WrongCall(meant.isEmpty()
                         ? QStringLiteral("Unbekannter Befehl „%1“.").arg(QuotedText(words[0]))
                         : QStringLiteral("Unbekannter Befehl „%1“. Meinten Sie „%2“?")
                               .arg(QuotedText(words[0]), meant));
}
