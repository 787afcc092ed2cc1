#pragma once

#include <QString>

#include <vector>

#include "Journal.h"
#include "PaidAccount.h"

// What the journal knows of an order's payee and account: the accounts the
// payee was paid to before, and the payees the account was paid to. An
// output makes an account known unless the bank rejected it or sent it
// back; a booking on the bank's statement makes it confirmed.
struct AccountNews {
    QString name;                             // the order's payee, as written there
    QString account;                          // the order's account, compact
    bool known = false;                       // this account was paid to this payee before
    std::vector<PaidAccount> payee_accounts;  // the payee's other known accounts
    std::vector<PaidAccount> account_payees;  // payees of other names paid to this account

    // The fraud the office is to be warned of: a payee paid before gets a
    // new account.
    bool NewForKnownPayee() const { return !known && !payee_accounts.empty(); }
    // Anything worth a note beside the account.
    bool Noteworthy() const { return NewForKnownPayee() || !account_payees.empty(); }
};

// One look-up in journal for the order's payee name and account. Nothing
// is known of an order without a name or an account.
AccountNews AccountNewsOf(Journal& journal, const QString& name, const QString& account);

// The question before an output to a new account of a known payee:
// „Neue Bankverbindung für „Stadtwerke Lüneburg“: bisher DE12 …, 7
// Zahlungen, zuletzt am 03.11.2026. Wurde die neue Bankverbindung auf einem
// bekannten Weg bestätigt (z. B. Rückruf unter der bekannten Nummer)?"
QString NewAccountQuestion(const AccountNews& news);

// What the window says beside the account (its tooltip), empty when there
// is nothing to say: the payee's known accounts, how often and when last
// paid; or the other payees the account was paid to.
QString AccountNewsNote(const AccountNews& news);

// Short, for lists and the command line: "neue Bankverbindung DE98 …
// (bisher DE12 3456 …)".
QString NewAccountReason(const AccountNews& news);

// An IBAN as people read it, in groups of four: "DE12 3456 7890 …".
QString ShownAccount(const QString& compact);
