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

#include "AppError.h"
#include "CommandGroups.h"
#include "CommandLine.h"
#include "QuotedText.h"
#include "Settings.h"
#include "Store.h"

std::vector<Command> AllCommands() {
    std::vector<Command> all;
    for (auto group :
         {TableCommands, ReleaseCommands, JournalCommands, InvoiceCommands, OutputCommands}) {
        for (Command& command : group()) {
            all.push_back(std::move(command));
        }
    }
    return all;
}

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
        PrintUsage(Out(), AllCommands());
        return 0;
    }
    if (parser.isSet(version)) {
        Out() << "ueberweis-db " << UEBERWEIS_VERSION << "\n";
        Out().flush();
        return 0;
    }
    if (words.isEmpty()) {
        Err() << "ueberweis-db: Es fehlt ein Befehl.\n";
        PrintUsage(Err(), AllCommands());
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
    for (const Command& command : AllCommands()) {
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
    for (const Command& command : AllCommands()) {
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
