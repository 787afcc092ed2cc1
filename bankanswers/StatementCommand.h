#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "Dialogs.h"
#include "StatementMatch.h"
#include "Store.h"

// What reading the bank's files came to.
struct StatementResult {
    int messages = 0;  // messages read and taken
    int booked = 0;
    int rejected = 0;
    int returned = 0;
    int executed = 0;
    int name_checks = 0;  // the bank's checks of payee names (Verification of Payee)
    int known = 0;
    int other_accounts = 0;
    int left_aside = 0;
    int paper_offered = 0;
    int paper_taken = 0;
    QStringList refusals;  // "auszug.xml: Sie …", nothing taken from these
    std::vector<UnmatchedItem> unmatched;
    // The orders whose payee the bank knows by a name close to theirs (a
    // close match of its name check): the order's row, and both names.
    struct BankName {
        qint64 rowid = 0;
        QString ident;
        QString name;       // as the order went out
        QString bank_name;  // as the bank holds it
    };
    std::vector<BankName> bank_names;
};

// After a close match the bank's name may be taken into the order: asked
// for each ("Nein" the default); a "Ja" changes the stored order (where the
// table demands a release, it must then be released anew), unless it was
// changed since it went out. Returns how many were taken.
int OfferBankNames(Dialogs& dialogs, Store& store, const StatementResult& result);

// The result as the command line and the window's message say it.
QString StatementResultText(const StatementResult& result);

// Reads statements, notifications and status reports of the bank (XML or
// ZIP files holding them) and notes on the journal's entries what became of
// them: a message refused (damaged, foreign, of another account) is left
// out whole, the others go in together in one transaction, and one read
// twice adds nothing. Bookings that may be
// printed forms are taken only as the user confirms them (dialogs'
// AskChecks). Failures of the store raise AppError.
class StatementCommand {
  public:
    StatementCommand(Dialogs& dialogs, Store& store) : dialogs_(dialogs), store_(store) {}

    StatementResult Run(const QStringList& paths);

  private:
    Dialogs& dialogs_;
    Store& store_;
};
