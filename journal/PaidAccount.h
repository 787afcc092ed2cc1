#pragma once

#include <QString>

// The outputs to one account under one payee's name, as the journal keeps
// them: those that went out whole and did not come back from the bank
// (rejected or returned). They make the account known for that payee.
struct PaidAccount {
    QString account;    // the IBAN, compact
    QString payee_key;  // PayeeKey of the name it went to
    QString name;       // that name as written in one of them
    int outputs = 0;
    QString last_utc;     // the newest one's Zeit_UTC
    bool booked = false;  // a statement of the bank showed one booked: confirmed
};
