// Invoices in: e-invoices and invoices' GiroCodes read into new orders.

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "AccountConfirmation.h"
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

// Makes at most one order from an invoice. RunCommand has already checked for one or two words, so
// args[0] is there; the second, if given, names the store.
int ReadInvoice(const QStringList& args, const QCommandLineParser& options) {
    const InvoiceReport read = ReadInvoiceFile(args[0]);
    const bool only_show = options.isSet(QStringLiteral("nur-zeigen"));
    // Stays null with --nur-zeigen, and the steps below take a null table to mean that nothing is
    // to be written. In that case no store is looked up or opened either.
    std::unique_ptr<PaymentTable> table;
    if (!only_show) {
        table = std::make_unique<PaymentTable>();
        // mid(1) drops the invoice: from "rechnung.xml" alone an empty list is left and
        // LocationOrOffice takes the office's table, from "rechnung.xml daten" it is "daten".
        table->Open(LocationOrOffice(args.mid(1)));
    }
    // Both switches are off and no confirmation is set, so a yes-or-no question that reaches these
    // dialogs is answered No. What the user allowed by option travels in answers instead.
    CommandLineDialogs dialogs(Err(), false, false);
    InvoiceAnswers answers;
    // Without --konto this is an empty string, which the failure message below tests to see
    // whether an account was chosen.
    answers.account_iban = options.value(QStringLiteral("konto"));
    answers.again = options.isSet(QStringLiteral("nochmals"));
    answers.new_account = options.isSet(QStringLiteral("neues-konto"));
    // The store is passed as a pointer because there is none when the invoice is only shown.
    const std::optional<InvoiceOrder> made = OrderFromInvoiceFile(
        dialogs, table ? &table->TableStore() : nullptr, args[0], read, answers);
    if (!made) {
        // The hint at --konto appears only where it helps: an invoice was read, it names at least
        // two accounts, and none was chosen. read.invoice is tested first because it may be empty.
        // With a single account, or after --konto was given, the plain sentence is used.
        throw AppError(read.invoice && read.invoice->accounts.size() > 1 &&
                               answers.account_iban.isEmpty()
                           ? QStringLiteral("Nichts eingefügt. Mit --konto IBAN wird das Konto "
                                            "gewählt.")
                           : QStringLiteral("Nichts eingefügt."));
    }
    // Written ahead of the insertion and outside the test for a table, so --nur-zeigen shows the
    // same description.
    Out() << made->description << "\n";
    if (table) {
        InsertOrder(*table, made->order);
        // The success line comes after the commit, so an exception thrown while inserting or
        // committing leaves it unsaid.
        table->CommitAndReload();
        Out() << "Als neue Anordnung eingefügt (Datum " << TodayText()
              << "); Kontoinhaber, Konto und Ident fehlen noch.\n";
    }
    return 0;
}

// Unlike ReadInvoice, this may make several orders from one document: each GiroCode found on it is
// described and inserted by itself.
int ReadGiroCode(const QStringList& args, const QCommandLineParser& options) {
    const InvoiceCodes found = GiroCodesIn(args[0]);
    // A refused code does not end the command. The reasons go to standard error, and the codes
    // that could be read are still handled; only when none is left does the command fail.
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
    CommandLineDialogs dialogs(Err(), false, false);
    for (const GiroCode& code : found.codes) {
        Out() << GiroCodeDescription(code) << "\n";
        if (table) {
            // The account is checked against the table's output journal, so the check needs an
            // open table and falls away with --nur-zeigen. The order built here serves the check
            // only; the insertion below starts from the code again. It has to come before
            // InsertGiroCodeOrder, so that a refused account never reaches the table.
            if (!AcceptInvoiceAccount(dialogs, table->OutputJournal(),
                                      OrderFromGiroCode(code, TodayText()),
                                      options.isSet(QStringLiteral("neues-konto")))) {
                throw AppError(
                    QStringLiteral("Nichts eingefügt: eine neue Bankverbindung eines "
                                   "schon bezahlten Empfängers nur mit "
                                   "--neues-konto."));
            }
            InsertGiroCodeOrder(*table, code);
            table->CommitAndReload();
            Out() << "Als neue Anordnung eingefügt (Datum " << TodayText()
                  << "); Kontoinhaber, Konto und Ident fehlen noch.\n";
        }
        Out() << "\n";
    }
    return 0;
}

}  // namespace

// The values follow the order of the fields in Command; 1 and 2 are the least and most arguments.
// An option that a handler reads has to be listed here too, since RunCommand makes only listed
// ones known to the parser: girocode-lesen lists neither --nochmals nor --konto and so refuses
// both. The last text of a value option completes a sentence, as in "Nach --konto fehlt das Konto,
// auf das überwiesen wird."
std::vector<Command> InvoiceCommands() {
    return {
        {QStringLiteral("rechnung-lesen"),
         QStringLiteral(
             "  ueberweis-db rechnung-lesen RECHNUNG [VERZEICHNIS] [--nur-zeigen] "
             "[--konto IBAN] [--nochmals] [--neues-konto]\n"
             "                                    liest eine E-Rechnung (XRechnung, "
             "ZUGFeRD, Factur-X; XML\n"
             "                                    oder PDF) oder den GiroCode einer "
             "Rechnung und fügt die\n"
             "                                    Überweisung als neue Anordnung ein; "
             "eine schon erfasste\n"
             "                                    Rechnung nur mit --nochmals, eine neue "
             "Bankverbindung eines\n"
             "                                    schon bezahlten Empfängers nur mit "
             "--neues-konto\n"),
         1,
         2,
         QStringLiteral("rechnung-lesen erwartet eine Rechnung (XML, PDF, PNG oder JPEG) und "
                        "höchstens ein Verzeichnis, etwa: ueberweis-db rechnung-lesen "
                        "rechnung.xml"),
         {QStringLiteral("nur-zeigen"), QStringLiteral("nochmals"), QStringLiteral("neues-konto")},
         {{QStringLiteral("konto"), QStringLiteral("IBAN"),
           QStringLiteral("das Konto, auf das überwiesen wird")}},
         ReadInvoice},
        {QStringLiteral("girocode-lesen"),
         QStringLiteral(
             "  ueberweis-db girocode-lesen RECHNUNG [VERZEICHNIS] [--nur-zeigen] [--neues-konto]\n"
             "                                    liest den GiroCode einer Rechnung (PDF, PNG, "
             "JPEG) und fügt\n"
             "                                    die Überweisung als neue Anordnung ein; eine "
             "neue Bankverbindung\n"
             "                                    eines schon bezahlten Empfängers nur mit "
             "--neues-konto\n"),
         1,
         2,
         QStringLiteral("girocode-lesen erwartet eine Rechnung (PDF, PNG oder JPEG) und "
                        "höchstens ein Verzeichnis, etwa: ueberweis-db girocode-lesen "
                        "rechnung.pdf"),
         {QStringLiteral("nur-zeigen"), QStringLiteral("neues-konto")},
         {},
         ReadGiroCode},
    };
}
