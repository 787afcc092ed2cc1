#pragma once

#include <QString>

#include "JournalEntry.h"
#include "PaymentRecord.h"

// A record's side of the journal.

// The order record (row rowid of the table, 0 where it has none yet) is, as
// the journal tells orders apart.
JournalOrder OrderOf(const PaymentRecord& record, qint64 rowid = 0);

// output made the entry of record (row rowid).
JournalEntry EntryFor(const PaymentRecord& record, qint64 rowid, JournalEntry output);

// The entry of a form of record (row rowid) that went whole to destination
// as bytes with the SHA-256 sha256: now, this user on this host.
JournalEntry MakeJournalEntry(const PaymentRecord& record, qint64 rowid, const QString& destination,
                              const QString& sha256);
