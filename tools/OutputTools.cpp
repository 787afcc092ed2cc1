// Money out: SEPA files of a day, an order's GiroCode, and the calibration page.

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

// Checks each option before the store is opened, then gathers everything in one SepaRequest and
// leaves the decisions to SepaCommand. A wrong call returns through WrongCall; a run that writes
// no file ends in an AppError.
int Sepa(const QStringList& args, const QCommandLineParser& options) {
    if (!options.isSet(QStringLiteral("datum"))) {
        return WrongCall(
            QStringLiteral("sepa erwartet --datum TT.MM.JJ, das Datum der "
                           "Anordnungen, etwa: ueberweis-db sepa --datum 15.12.26 "
                           "ueberweisungen.xml"));
    }
    const QDate date = OrderDate(options.value(QStringLiteral("datum")));
    if (!date.isValid()) {
        return WrongCall(QStringLiteral("--datum erwartet ein Datum wie 15.12.26 oder 15.12.2026, "
                                        "nicht „%1“.")
                             .arg(QuotedText(options.value(QStringLiteral("datum")))));
    }
    // Taken once, so that the comparison and the example date in the message agree even around
    // midnight.
    const QDate today = Clock::Current().Today();
    SepaRequest request;
    if (options.isSet(QStringLiteral("ausfuehrung"))) {
        const QString text = options.value(QStringLiteral("ausfuehrung"));
        request.execution = OrderDate(text);
        // Today itself is accepted: on 15.12.2026 the date 15.12.2026 passes and 14.12.2026 is
        // refused. Without the option request.execution keeps its initial value.
        if (!request.execution->isValid() || *request.execution < today) {
            return WrongCall(
                QStringLiteral("--ausfuehrung erwartet ein Datum ab heute wie %1, "
                               "nicht „%2“.")
                    .arg(today.toString(QStringLiteral("dd.MM.yyyy")), QuotedText(text)));
        }
    }
    const Settings settings = LoadSettingsFile(FindSettingsFile());
    // The settings come first because this replaces all the options at once; a choice from the
    // command line set earlier would be lost.
    request.options = SepaOptionsFrom(settings);
    // The switch can only turn this on. When the settings ask for one file per block, no option of
    // this command takes it back.
    request.file_per_block =
        settings.SepaDateiJeBlock || options.isSet(QStringLiteral("datei-je-block"));
    if (options.isSet(QStringLiteral("sammelbuchung"))) {
        // Lower case lets "JA" and "Nein" pass too. Unlike --datei-je-block this option has two
        // values, so it can overrule the settings in both directions.
        const QString choice = options.value(QStringLiteral("sammelbuchung")).toLower();
        if (choice != u"ja" && choice != u"nein") {
            return WrongCall(QStringLiteral("--sammelbuchung erwartet ja oder nein, nicht „%1“.")
                                 .arg(QuotedText(choice)));
        }
        request.options.batch_booking = choice == u"ja";
    }
    // The last word is the file to write, the one before it, if any, the table. constLast needs at
    // least one word, which the lower limit of 1 in OutputCommands provides. With "daten aus.xml"
    // the path is aus.xml and mid(0, 1) leaves daten; with "aus.xml" alone mid(0, 0) leaves an
    // empty list.
    request.path = args.constLast();
    const QString location = LocationOrOffice(args.mid(0, args.size() - 1));

    std::unique_ptr<Store> store = OpenStore(location);
    store->SetWait(CommandLineStoreWait(Err()), kCommandLinePatienceMs);
    request.orders = SepaOrdersOfDay(*store, date);
    // Nobody is asked at a prompt here: the switches of the call are handed over in advance as the
    // answers.
    CommandLineDialogs dialogs(Err(), options.isSet(QStringLiteral("ohne-fehlerhafte")),
                               options.isSet(QStringLiteral("nochmals")));
    dialogs.ConfirmNewAccounts(options.value(QStringLiteral("konto-bestaetigt")));
    // Declared after the store, as the command is after the dialogs and the journal, so each
    // object is destroyed before those it was built from.
    StoreJournal journal(*store);
    SepaCommand command(dialogs, journal);
    const std::optional<SepaResult> result = command.Run(request, Clock::Current().Now());
    // An empty result means that no file was written. It becomes an error, so that the call does
    // not end with 0 as if there were a file for the bank.
    if (!result) {
        throw AppError(QStringLiteral("Keine SEPA-Datei geschrieben."));
    }
    Out() << SepaResultText(*result) << "\n";
    return 0;
}

// Looks up one order by its Ident and puts its GiroCode out through PutOutGiroCode, which gets the
// journal and the row along with the order. The image is written by the callback handed to it, not
// here directly.
int WriteGiroCode(const QStringList& args, const QCommandLineParser& options) {
    if (!options.isSet(QStringLiteral("ident"))) {
        return WrongCall(
            QStringLiteral("girocode erwartet --ident N, die Ident der Anordnung, "
                           "etwa: ueberweis-db girocode --ident 17 code.png"));
    }
    const QString file = args.constLast();
    // The ending after the last dot picks the image format further down, "code.PNG" giving png. It
    // is checked before the table is opened, so a wrong name costs no access to the data.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix != u"png" && suffix != u"svg") {
        return WrongCall(QStringLiteral("girocode schreibt eine Datei .png oder .svg, nicht „%1“.")
                             .arg(QuotedText(file)));
    }
    PaymentTable table;
    table.Open(LocationOrOffice(args.mid(0, args.size() - 1)));
    // Must come before the search: FindKeyExact gets only the value, no field name.
    table.SelectIndex(QStringLiteral("IIdent"));
    const QString ident = options.value(QStringLiteral("ident"));
    // A hit also makes the row the current one, which Current() and CurrentRowId() read below.
    if (!table.FindKeyExact(ident)) {
        throw AppError(QStringLiteral("Keine Anordnung mit der Ident %1.").arg(QuotedText(ident)));
    }
    // The full path goes to the output target and the final message, so both name the place
    // independently of the working directory. The writing itself uses the name as typed, which
    // leads to the same file.
    const QString path = QFileInfo(file).absoluteFilePath();
    // The false is the place of --ohne-fehlerhafte: with a single order there is nothing to leave
    // out.
    CommandLineDialogs dialogs(Err(), false, options.isSet(QStringLiteral("nochmals")));
    dialogs.ConfirmNewAccounts(options.value(QStringLiteral("konto-bestaetigt")));
    // Carries the payload out of the callback to the text printed at the end.
    QByteArray written;
    if (!PutOutGiroCode(dialogs, table.OutputJournal(), table.Current(), table.CurrentRowId(),
                        GiroCodeFile(path), [&](const QByteArray& payload) {
                            // The file is written first and the payload noted after it, so an
                            // exception while writing leaves written empty. The image is made from
                            // the payload PutOutGiroCode passes in, and the same bytes are printed
                            // below.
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

// The words are ignored, as OutputCommands allows none for this command. Settings are read even
// when printing to a file, because the offset comes from them.
int CalibrationPage(const QStringList&, const QCommandLineParser& options) {
    PrintTarget target = PrinterFrom(LoadSettingsFile(FindSettingsFile()));
    if (options.isSet(QStringLiteral("datei"))) {
        // Saved before target is replaced: the new target is built from a file name alone and
        // would not know the printer's offset. The page in the file is thus shifted like the one
        // on paper.
        const FormOffset offset = target.offset;
        target = PrintTarget(options.value(QStringLiteral("datei")));
        target.offset = offset;
    }
    CommandLineDialogs dialogs(Err(), false, false);
    PrintCalibrationPage(dialogs, target);
    // The offset is repeated in the message, so the values the page was printed with can be
    // compared with what is measured on it.
    Out() << "Justierseite gedruckt auf " << JournalDestination(target)
          << " (VersatzRechts=" << target.offset.right << ", VersatzUnten=" << target.offset.down
          << ").\n";
    return 0;
}

}  // namespace

// The limits matter to the handlers: sepa and girocode take the last word as their file and so
// need at least one. --datum and --ident are declared like any other option with a value; that
// they are required is enforced in Sepa and WriteGiroCode themselves.
std::vector<Command> OutputCommands() {
    return {
        {QStringLiteral("sepa"),
         QStringLiteral(
             "  ueberweis-db sepa [VERZEICHNIS] --datum TT.MM.JJ [--ausfuehrung TT.MM.JJJJ]\n"
             "                    [--datei-je-block] [--sammelbuchung ja|nein]\n"
             "                    [--ohne-fehlerhafte] [--nochmals] [--konto-bestaetigt WIE] "
             "DATEI.xml\n"
             "                                    schreibt die Anordnungen mit diesem Datum und "
             "einem Betrag\n"
             "                                    in eine SEPA-Überweisungsdatei für die Bank; "
             "Anordnungen,\n"
             "                                    die nicht passen, nur mit --ohne-fehlerhafte "
             "weggelassen,\n"
             "                                    schon gedruckte oder ausgegebene nur mit "
             "--nochmals;\n"
             "                                    eine neue Bankverbindung eines schon bezahlten "
             "Empfängers\n"
             "                                    nur mit --konto-bestaetigt \"WIE\" (wer hat sie "
             "wie bestätigt)\n"),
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
           QStringLiteral("ja oder nein")},
          {QStringLiteral("konto-bestaetigt"), QStringLiteral("WIE"),
           QStringLiteral("wer die neue Bankverbindung auf welchem Weg bestätigt hat")}},
         Sepa},
        {QStringLiteral("girocode"),
         QStringLiteral(
             "  ueberweis-db girocode [VERZEICHNIS] --ident N [--nochmals] [--konto-bestaetigt "
             "WIE]\n"
             "                        DATEI.png|DATEI.svg\n"
             "                                    schreibt den GiroCode einer Anordnung als Bild; "
             "er ist eine\n"
             "                                    Ausgabe wie ein Druck (Druckprotokoll, "
             "Freigabe), eine schon\n"
             "                                    ausgegebene Anordnung nur mit --nochmals, eine "
             "neue\n"
             "                                    Bankverbindung nur mit --konto-bestaetigt\n"),
         1,
         2,
         QStringLiteral("girocode erwartet höchstens ein Verzeichnis und den Namen der Datei, "
                        "etwa: ueberweis-db girocode --ident 17 code.png"),
         {QStringLiteral("nochmals")},
         {{QStringLiteral("ident"), QStringLiteral("N"), QStringLiteral("die Ident der Anordnung")},
          {QStringLiteral("konto-bestaetigt"), QStringLiteral("WIE"),
           QStringLiteral("wer die neue Bankverbindung auf welchem Weg bestätigt hat")}},
         WriteGiroCode},
        {QStringLiteral("justierseite"),
         QStringLiteral("  ueberweis-db justierseite [--datei DATEI]\n"
                        "                                    druckt die Justierseite auf den "
                        "Drucker aus Ueberw.Ini\n"
                        "                                    (Lage der Felder, Millimeterlineal, "
                        "VersatzRechts und VersatzUnten)\n"),
         0,
         0,
         QStringLiteral("justierseite erwartet kein Verzeichnis; --datei DATEI schreibt sie in "
                        "eine Datei statt zum Drucker."),
         {},
         {{QStringLiteral("datei"), QStringLiteral("DATEI"), QStringLiteral("der Name der Datei")}},
         CalibrationPage},
    };
}
