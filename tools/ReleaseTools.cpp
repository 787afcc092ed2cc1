// The release by a second person on a server: roles given, orders released.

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
#include "KnownAccounts.h"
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

// Carries out two commands against a payment table on a database server: one hands a login a role,
// the other lists orders and releases those still held back. ReleaseCommands describes both to the
// dispatcher, which calls the handler with the words after the command name. For a release,
// OrdersToRelease collects pairs of record and row id, the store supplies a state for each, and
// one loop shows, checks and, with --ja, releases them in turn. Records, row ids and states are
// matched by index, so their order must stay the same from the query to the loop.
int GrantRole(const QStringList& args, const QCommandLineParser&) {
    if (!IsServerLocation(args[0])) {
        return WrongCall(
            QStringLiteral("rolle erwartet die Anschrift einer Datenbank auf einem "
                           "Server, etwa: ueberweis-db rolle "
                           "postgresql://server/ueberweis anna erfassen"));
    }
    // The success line below is reached only when this call returns; an exception from it leaves
    // the function before anything is printed.
    GrantServerRole(args[0], args[1], args[2]);
    Out() << "Die Anmeldung " << args[1] << " hat auf " << ShownServerLocation(args[0])
          << " jetzt die Rolle „" << args[2] << "“.\n";
    return 0;
}

// The orders of one ident, or of one date, as freigeben finds them.
std::vector<std::pair<PaymentRecord, qint64>> OrdersToRelease(Store& store,
                                                              const QCommandLineParser& options) {
    // Each pair keeps the record next to its row id: the record is shown and fingerprinted later,
    // the row id tells the store which row to release.
    std::vector<std::pair<PaymentRecord, qint64>> orders;
    if (options.isSet(QStringLiteral("datum"))) {
        const QDate date = OrderDate(options.value(QStringLiteral("datum")));
        // OrderDate reports unreadable text through an invalid date, so it has to be tested before
        // the lookup. The message quotes the text as typed.
        if (!date.isValid()) {
            throw AppError(
                QStringLiteral("--datum erwartet ein Datum wie 15.12.26 oder 15.12.2026, "
                               "nicht „%1“.")
                    .arg(QuotedText(options.value(QStringLiteral("datum")))));
        }
        return SepaOrdersOfDay(store, date);
    }
    // Both sides of the comparison are trimmed, so padding in the stored field or around the typed
    // value does not prevent a match: a stored "17  " is found by --ident 17.
    const QString ident = options.value(QStringLiteral("ident")).trimmed();
    std::vector<qint64> rowids;
    // Only the Ident field is asked for, which is why it stands at values[0]. The scan notes row
    // ids alone and does not stop at the first hit, so several rows with the same ident are all
    // collected; the full records are read afterwards.
    store.ScanFields({PaymentField::Ident}, [&](qint64 rowid, const QString* values) {
        if (values[0].trimmed() == ident) {
            rowids.push_back(rowid);
        }
    });
    const std::vector<PaymentRecord> records = store.ReadRows(rowids);
    // Joins records and row ids by position. This relies on ReadRows giving one record per row id
    // in the order asked; a gap or another order would tie a record to the wrong row.
    for (size_t i = 0; i < rowids.size(); ++i) {
        orders.push_back({records[i], rowids[i]});
    }
    return orders;
}

// Shows the orders that may not go out yet and, with --ja, releases them one at a time. The exit
// code is 1 as soon as one release was refused or failed, even if others succeeded; a mere listing
// ends with 0.
int ReleaseOrders(const QStringList& args, const QCommandLineParser& options) {
    // Equal answers mean that both options were given or neither, so this one comparison demands
    // exactly one of them.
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
    // Set before the first read, so that the queries below already run with the command line's way
    // of waiting.
    store->SetWait(CommandLineStoreWait(Err()), kCommandLinePatienceMs);
    const std::vector<std::pair<PaymentRecord, qint64>> orders = OrdersToRelease(*store, options);
    std::vector<qint64> rowids;
    for (const auto& order : orders) {
        rowids.push_back(order.second);
    }
    // The states run parallel to orders: states[i] belongs to orders[i] in the loop below.
    const std::vector<ReleaseState> states = store->ReleaseStates(rowids);
    // Whether release is required is taken from the first state and applied to the whole table.
    // With no matching order there is no state to ask, and the run goes on to the message that
    // nothing is waiting.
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
        // Orders that may already go out are passed over before the count, so waiting covers only
        // those still held back.
        if (states[i].AllowsOutput()) {
            continue;
        }
        ++waiting;
        StoreJournal journal(*store);
        // Compares the order's payee name and account with what the journal holds. The result
        // decides both the warning in the listing and whether --konto-bestaetigt is needed.
        const AccountNews news =
            AccountNewsOf(journal, record[PaymentField::Emp_Name], record[PaymentField::Emp_Konto]);
        Out() << "Ident " << record[PaymentField::Ident].trimmed() << ":\n  ";
        if (news.NewForKnownPayee()) {
            // The change first: the releasing person confirms it.
            Out() << "Achtung: " << NewAccountQuestion(news) << "\n  ";
        }
        // The summary can have several lines; each further one is indented by two spaces so that
        // it stays under its Ident heading.
        Out() << ReleaseSummary(record, states[i]).replace(u'\n', QStringLiteral("\n  ")) << "\n";
        // Without --ja the loop ends here for each order, so nothing is released and failed stays
        // 0.
        if (!yes) {
            continue;
        }
        // simplified() strips the ends and collapses inner white space, so a confirmation made
        // only of blanks counts as missing.
        const QString how = options.value(QStringLiteral("konto-bestaetigt")).simplified();
        // A changed account of a known payee is refused without a confirmation. The order counts
        // as failed, but the loop carries on with the remaining ones.
        if (news.NewForKnownPayee() && how.isEmpty()) {
            Err() << "ueberweis-db: Ident " << record[PaymentField::Ident].trimmed() << ": "
                  << NewAccountReason(news)
                  << " – nicht freigegeben; mit --konto-bestaetigt \"WIE\" (wer hat sie auf "
                     "welchem Weg bestätigt) wird sie freigegeben.\n";
            ++failed;
            continue;
        }
        try {
            // The fingerprint is taken from the same record that was just printed, so the release
            // refers to what the person saw. The confirmation text is handed over only for a
            // changed account; with --datum one text may accompany many orders, and the others get
            // an empty string.
            store->Release(rowid, ReleaseFingerprint(record),
                           news.NewForKnownPayee() ? how : QString());
            Out() << "  → freigegeben.\n";
            ++released;
        } catch (const AppError& error) {
            // Caught inside the loop, so one failing order does not stop the rest. Orders released
            // earlier in the run stay counted as released.
            Err() << "ueberweis-db: Ident " << record[PaymentField::Ident].trimmed() << ": "
                  << error.Message() << "\n";
            ++failed;
        }
    }
    // Three outcomes: nothing waiting, a listing only, or a release run. Example: of three orders
    // one may already go out, one is released and one is refused; waiting is 2, released 1, failed
    // 1, the line reads "Freigegeben: 1 von 2." and the exit code is 1.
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

}  // namespace

// Each entry gives, in this order, the name, the help text, the least and greatest number of
// arguments, the message for a wrong call, the plain switches, the options with a value, and the
// handler. The handlers index args without testing its size, so the counts here must fit the
// indexes they use.
std::vector<Command> ReleaseCommands() {
    return {
        {QStringLiteral("rolle"),
         QStringLiteral("  ueberweis-db rolle postgresql://SERVER/DATENBANK ANMELDUNG "
                        "erfassen|freigeben|ausgeben\n"
                        "                                    gibt einer Anmeldung eine Rolle\n"),
         3,
         3,
         QStringLiteral("rolle erwartet die Anschrift, die Anmeldung und erfassen, freigeben oder "
                        "ausgeben, etwa: ueberweis-db rolle postgresql://server/ueberweis anna "
                        "erfassen"),
         {},
         {},
         GrantRole},
        {QStringLiteral("freigeben"),
         QStringLiteral("  ueberweis-db freigeben postgresql://SERVER/DATENBANK --ident N | "
                        "--datum TT.MM.JJ [--ja]\n"
                        "                        [--konto-bestaetigt WIE]\n"
                        "                                    zeigt, was auf Freigabe wartet, und "
                        "gibt es mit --ja frei;\n"
                        "                                    eine neue Bankverbindung eines schon "
                        "bezahlten Empfängers\n"
                        "                                    nur mit --konto-bestaetigt \"WIE\"\n"),
         1,
         1,
         QStringLiteral("freigeben erwartet die Anschrift einer Datenbank auf einem Server, dazu "
                        "--ident N oder --datum TT.MM.JJ und --ja."),
         {QStringLiteral("ja")},
         {{QStringLiteral("ident"), QStringLiteral("N"), QStringLiteral("die Ident der Anordnung")},
          {QStringLiteral("datum"), QStringLiteral("TT.MM.JJ"),
           QStringLiteral("ein Datum wie 15.12.26")},
          {QStringLiteral("konto-bestaetigt"), QStringLiteral("WIE"),
           QStringLiteral("wer die neue Bankverbindung auf welchem Weg bestätigt hat")}},
         ReleaseOrders},
    };
}
