// The journal and the bank's answers: listed, open ones found, statements read.

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "AppError.h"
#include "Clock.h"
#include "CommandGroups.h"
#include "CommandLine.h"
#include "CommandLineDialogs.h"
#include "CountText.h"
#include "DemoTable.h"
#include "GiroCodeImage.h"
#include "GiroCodeOutput.h"
#include "InvoiceCodes.h"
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
#include "SepaOrder.h"
#include "SepaOrdersOfDay.h"
#include "Settings.h"
#include "StatementCommand.h"
#include "Store.h"
#include "StoreFile.h"
#include "StoreJournal.h"
#include "WholeFile.h"

namespace {

// Runs in two stages: the options are checked first and a wrong one ends in WrongCall before the
// store is opened; then the whole journal is read, joined with the bank's answers and narrowed
// down. An empty result is no failure, the exit code is 0 either way.
int ShowJournal(const QStringList& args, const QCommandLineParser& options) {
    // dates[0] is --von and dates[1] is --bis. An option that was not given leaves its slot
    // without a value, which JournalListing takes as an open end.
    std::optional<QDate> dates[2];
    const QString names[2] = {QStringLiteral("von"), QStringLiteral("bis")};
    for (int i = 0; i < 2; ++i) {
        if (!options.isSet(names[i])) {
            continue;
        }
        const QString text = options.value(names[i]);
        // Both German forms, as every date of the command line.
        const QDate date = OrderDate(text);
        // An invalid date must stop here: stored in dates it would count as a given limit, not as
        // an open end.
        if (!date.isValid()) {
            return WrongCall(QStringLiteral("--%1 erwartet ein Datum wie 15.12.26 oder 15.12.2026, "
                                            "nicht „%2“.")
                                 .arg(names[i], QuotedText(text)));
        }
        dates[i] = date;
    }
    // The default of 3 is also stated in the help text of JournalCommands. --tage is checked even
    // without --offen, but only the filter for open entries uses it.
    int bank_days = 3;
    if (options.isSet(QStringLiteral("tage"))) {
        bool ok = false;
        bank_days = options.value(QStringLiteral("tage")).toInt(&ok);
        // toInt clears ok for an empty text, for "3x" and for a number too large for an int. 0 and
        // 250 are both still accepted.
        if (!ok || bank_days < 0 || bank_days > 250) {
            return WrongCall(QStringLiteral("--tage erwartet eine Zahl von Bankarbeitstagen wie 3, "
                                            "nicht „%1“.")
                                 .arg(QuotedText(options.value(QStringLiteral("tage")))));
        }
    }
    std::unique_ptr<Store> store = OpenStore(LocationOrOffice(args));
    std::vector<JournalEntry> entries = store->JournalEntries(std::nullopt);
    // The bank's answers are filled into the entries in place, before the filter and the listing
    // work on them.
    store->AddFates(entries);
    if (options.isSet(QStringLiteral("offen"))) {
        // The filter for open entries comes before --von and --bis, which JournalListing applies.
        // The message below therefore speaks of the whole journal, not of the chosen dates.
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

// Splits the words into an optional table and the statements, checks every file name, and only
// then opens the store. The summary is printed whether or not something was refused.
int ReadStatements(const QStringList& args, const QCommandLineParser& options) {
    // The first word names the table when it is a folder or a server's address.
    QStringList files = args;
    QStringList location;
    // A single word is left among the files, so there is always something to read. "daten
    // auszug.xml" gives the folder daten and one file; "daten" alone stays a file name and is
    // turned down below as a folder.
    if (files.size() > 1 && (IsServerLocation(files[0]) || QFileInfo(files[0]).isDir())) {
        location << files.takeFirst();
    }
    // A mistyped word is neither a statement nor a table: nothing is read
    // or applied, least of all against the table of Ueberw.Ini.
    for (const QString& file : files) {
        const QFileInfo info(file);
        // A missing path is no folder either, so this test comes first to give the fitting
        // message. The loop ends before the store is opened: a typo in the last name stops the
        // first files as well.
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
    // Err() is handed to the waiting and to the dialogs, which leaves Out() for the result text.
    store->SetWait(CommandLineStoreWait(Err()), kCommandLinePatienceMs);
    // The two false values are the places where Sepa passes --ohne-fehlerhafte and --nochmals;
    // kontoauszug has no such options.
    CommandLineDialogs dialogs(Err(), false, false);
    dialogs.ConfirmAll(options.isSet(QStringLiteral("bestaetigen")));
    const StatementResult result = StatementCommand(dialogs, *store).Run(files);
    Out() << StatementResultText(result) << "\n";
    // Refusals turn the exit code to 1, so a script notices them without reading the text.
    return result.refusals.isEmpty() ? 0 : 1;
}

}  // namespace

// Each entry is filled by position: name, help, least and greatest number of words, the message
// for a wrong call, switches, options with a value, handler. Option names must match those the
// handler asks for, since QCommandLineParser answers isSet for an undeclared name with false and a
// warning.
std::vector<Command> JournalCommands() {
    return {
        {QStringLiteral("protokoll"),
         QStringLiteral(
             "  ueberweis-db protokoll [VERZEICHNIS] [--von TT.MM.JJJJ] [--bis TT.MM.JJJJ] "
             "[--csv]\n"
             "                                    listet das Druckprotokoll, die neuesten Drucke "
             "zuerst\n"
             "                                    (ohne Verzeichnis: die Tabelle aus Ueberw.Ini)\n"
             "  ueberweis-db protokoll … --offen [--tage N]\n"
             "                                    nur was hinausging und nach N Bankarbeitstagen "
             "(Vorgabe 3)\n"
             "                                    noch nicht als gebucht gemeldet ist\n"),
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
         QStringLiteral("  ueberweis-db kontoauszug [VERZEICHNIS] DATEI… [--bestaetigen]\n"
                        "                                    liest Kontoauszüge (camt.052/053/054) "
                        "und Statusberichte\n"
                        "                                    (pain.002) der Bank, als XML oder "
                        "ZIP, und vermerkt im\n"
                        "                                    Druckprotokoll, was gebucht, "
                        "abgelehnt oder zurückgekommen ist;\n"
                        "                                    gedruckte Formulare werden nur mit "
                        "--bestaetigen zugeordnet\n"),
         1,
         100000,
         QStringLiteral("kontoauszug erwartet einen oder mehrere Kontoauszüge oder "
                        "Statusberichte (XML oder ZIP), davor höchstens ein Verzeichnis, etwa: "
                        "ueberweis-db kontoauszug auszuege.zip"),
         {QStringLiteral("bestaetigen")},
         {},
         ReadStatements},
    };
}
