// The table itself: made new, filled with made-up payees, taken over from the old program,
// moved to a server, completed on a server (and its release switched).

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
#include "SepaOrdersOfDay.h"
#include "Settings.h"
#include "StatementCommand.h"
#include "Store.h"
#include "StoreFile.h"
#include "StoreJournal.h"
#include "WholeFile.h"

namespace {

// Runs the commands that create, fill, import, copy and complete a payment table, either as a file
// in a directory or on a database server. TableCommands lists them for the dispatcher; each
// handler checks the kind of location where it matters, leaves the work to a store function and
// then prints what was done. Import and Copy share the same last step, CopyToServerStore, which
// reads from an opened SQLite store. Complete also turns the release by a second person on or off.
// Failures come as exceptions, so a success line appears only after the work has returned.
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

// Works on a directory: the message builds the file's path from the argument in the same way as
// the file branch of Create.
int Demo(const QStringList& args, const QCommandLineParser&) {
    CreateDemoTable(args[0]);
    Out() << "Beispieltabelle angelegt: " << QDir::toNativeSeparators(StoreFilePath(args[0]))
          << "\n";
    return 0;
}

// Takes over an old table in one or two stages. For a directory the import writes straight to the
// target; for a server it writes a temporary table file first and copies that across. The closing
// report says what was skipped, left empty, read and written.
int Import(const QStringList& args, const QCommandLineParser& options) {
    // Stays empty when the option is not given, which is different from any number; the importer
    // receives it as it is, and the codepage named in its result is printed below.
    std::optional<int> codepage;
    if (options.isSet(QStringLiteral("codepage"))) {
        const QString text = options.value(QStringLiteral("codepage"));
        bool ok = false;
        const int value = text.toInt(&ok);
        // toInt clears ok for text that is not a whole number, and zero or negative values are
        // refused as well: "850" passes, "cp850", "0" and "-1" do not.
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
    // Declared at function level because the directory must outlive both the import and the copy;
    // its destructor removes it with its contents on every way out, exceptions included. It is
    // created even when the target is a directory and is then simply not used.
    QTemporaryDir staging;
    const QString target = to_server ? staging.path() : args[1];
    // A temporary directory that could not be made matters only on the way to a server, so an
    // import into a directory goes on without it.
    if (to_server && !staging.isValid()) {
        throw AppError(QStringLiteral("Für die Übernahme fehlt ein Zwischenverzeichnis."));
    }
    ImportResult result = ImportParadoxTable(args[0], target, codepage, allow_missing);
    if (to_server) {
        // The staged store lives only in this block and is closed before the temporary directory
        // around it is removed.
        std::unique_ptr<Store> staged = OpenSqliteStore(target);
        // Replaces the count of the intermediate file with that of the copy, so that the
        // "Geschrieben" line speaks of the server.
        result.written = static_cast<int>(CopyToServerStore(*staged, args[1]));
    }
    Out() << "Codepage: " << result.codepage << "\n";
    // Two opposite differences are reported: fields the old table has but the new one does not
    // take, and fields the old table lacks, which stay empty.
    for (const QString& field : result.skipped_fields) {
        Out() << "Feld " << field << " der alten Tabelle wird nicht übernommen.\n";
    }
    for (const QString& field : result.missing_fields) {
        Out() << "Feld " << field << " fehlt in der alten Tabelle und bleibt leer.\n";
    }
    // Read and written are printed side by side so that a difference between them shows. The place
    // named is the final target, not the temporary directory.
    Out() << "Gelesen: " << RecordCount(result.read) << "\n"
          << "Geschrieben: " << RecordCount(result.written) << " in "
          << (to_server ? ShownServerLocation(args[1])
                        : QDir::toNativeSeparators(StoreFilePath(args[1])))
          << "\n";
    return 0;
}

// Kept as a function because the text is used twice: in the command table for a wrong number of
// arguments, and in Copy for locations of the wrong kind.
QString CopyUsage() {
    return QStringLiteral(
        "copy erwartet das Verzeichnis der Tabelle und die Anschrift des Servers, etwa: "
        "ueberweis-db copy ~/überweis postgresql://server/ueberweis");
}

// Shared by the command table and by both wrong-call exits of Complete, so the wording stays the
// same.
QString CompleteUsage() {
    return QStringLiteral(
        "einrichten erwartet die Anschrift einer Datenbank auf einem Server, etwa: "
        "ueberweis-db einrichten postgresql://server/ueberweis");
}

// Handles three forms: the address alone completes the table, --freigabe completes it and then
// switches release on, and --freigabe with "aus" only switches it off. The checks run from the
// form of the call to the kind of location, before anything on the server is touched.
int Complete(const QStringList& args, const QCommandLineParser& options) {
    const bool release = options.isSet(QStringLiteral("freigabe"));
    // A second argument is accepted only as the exact word "aus" together with --freigabe. So "URI
    // aus" without the switch is refused, and so is "URI an --freigabe"; otherwise a mistyped
    // "aus" would turn the release on.
    if (args.size() == 2 && (!release || args[1] != u"aus")) {
        return WrongCall(CompleteUsage());
    }
    if (!IsServerLocation(args[0])) {
        // With --freigabe the call is well formed but cannot apply to a table file, so the reason
        // is given; without it the usage text is enough.
        if (release) {
            throw AppError(QStringLiteral(
                "Die Freigabe durch eine zweite Person gibt es nur für eine Tabelle auf einem "
                "Datenbankserver: eine Tabellendatei gehört einer Person, die alles darf, was "
                "die Datei erlaubt."));
        }
        return WrongCall(CompleteUsage());
    }
    // Switching off returns before CompleteServerStore, so this form adds nothing to the table.
    if (release && args.size() == 2) {
        SwitchServerRelease(args[0], false);
        Out() << "Die Freigabe durch eine zweite Person ist auf " << ShownServerLocation(args[0])
              << " ausgeschaltet; jede Anordnung geht wieder ohne Freigabe hinaus.\n";
        return 0;
    }
    // Returns a text naming what was added; an empty one means that nothing was lacking. It runs
    // before release is switched on, so the switch meets a completed table, and if it throws,
    // release stays as it was.
    const QString added = CompleteServerStore(args[0]);
    if (added.isEmpty()) {
        Out() << "Die Tabelle DATEN auf " << ShownServerLocation(args[0])
              << " hat alles, was das Programm braucht.\n";
    } else {
        Out() << "Ergänzt auf " << ShownServerLocation(args[0]) << ": " << added << ".\n";
    }
    // "aus" has already returned above, so at this point the switch can only mean on.
    if (release) {
        SwitchServerRelease(args[0], true);
        Out() << "Die Freigabe durch eine zweite Person ist auf " << ShownServerLocation(args[0])
              << " eingeschaltet. Keine Anordnung geht hinaus, bevor eine zweite Person sie "
                 "freigegeben hat (auch keine, die schon wartet). „ueberweis-db rolle“ gibt "
                 "den Anmeldungen ihre Rollen.\n";
    }
    return 0;
}

// Copies in one direction only, from a table file to a server. Nothing here removes or changes the
// source table.
int Copy(const QStringList& args, const QCommandLineParser&) {
    // Refuses the other three combinations: server to server, server to directory, and directory
    // to directory.
    if (IsServerLocation(args[0]) || !IsServerLocation(args[1])) {
        return WrongCall(CopyUsage());
    }
    std::unique_ptr<Store> source = OpenSqliteStore(args[0]);
    const qint64 copied = CopyToServerStore(*source, args[1]);
    Out() << RecordCount(copied) << " übertragen nach " << ShownServerLocation(args[1]) << "\n";
    return 0;
}

}  // namespace

// The argument counts cover the plain words, not the options, so import stays at two even with
// --codepage 850. Only einrichten allows a range, one to two, for its optional "aus"; Complete
// therefore checks args.size() itself, while the other handlers rely on the fixed counts.
std::vector<Command> TableCommands() {
    // Template for the commands that take a single directory; arg() puts the command's name in
    // place of %1.
    const QString one_directory = QStringLiteral("%1 erwartet genau ein Verzeichnis.");
    return {
        {QStringLiteral("create"),
         QStringLiteral(
             "  ueberweis-db create VERZEICHNIS   legt eine neue, leere Tabelle DATEN.DB an\n"),
         1,
         1,
         one_directory.arg(QStringLiteral("create")),
         {},
         {},
         Create},
        {QStringLiteral("demo"),
         QStringLiteral(
             "  ueberweis-db demo VERZEICHNIS     legt eine Tabelle mit Beispieldaten an\n"),
         1,
         1,
         one_directory.arg(QStringLiteral("demo")),
         {},
         {},
         Demo},
        {QStringLiteral("import"),
         QStringLiteral(
             "  ueberweis-db import ALT.DB VERZEICHNIS [--codepage N] [--fehlende-felder-leer]\n"
             "                                    übernimmt die Paradox-Tabelle des alten "
             "Programms\n"),
         2,
         2,
         QStringLiteral("import erwartet die alte Tabelle und das Verzeichnis der neuen, etwa: "
                        "ueberweis-db import DATEN-alt.DB ~/überweis"),
         {QStringLiteral("fehlende-felder-leer")},
         {{QStringLiteral("codepage"), QStringLiteral("N"),
           QStringLiteral("die Nummer der Codepage, etwa 850")}},
         Import},
        {QStringLiteral("copy"),
         QStringLiteral("  ueberweis-db copy VERZEICHNIS postgresql://SERVER/DATENBANK\n"
                        "                                    bringt die Tabelle DATEN.DB auf einen "
                        "PostgreSQL-Server\n"),
         2,
         2,
         CopyUsage(),
         {},
         {},
         Copy},
        {QStringLiteral("einrichten"),
         QStringLiteral("  ueberweis-db einrichten postgresql://SERVER/DATENBANK\n"
                        "                                    ergänzt eine von Hand angelegte "
                        "Tabelle DATEN auf dem Server\n"
                        "                                    (Spalte RowId, fehlende Spalten, "
                        "Änderungs-Trigger, Druckprotokoll)\n"
                        "  ueberweis-db einrichten postgresql://SERVER/DATENBANK --freigabe [aus]\n"
                        "                                    schaltet die Freigabe durch eine "
                        "zweite Person ein (oder aus)\n"),
         1,
         2,
         CompleteUsage(),
         {QStringLiteral("freigabe")},
         {},
         Complete},
    };
}
