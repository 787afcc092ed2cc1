#pragma once

#include <QString>

#include "JournalEntry.h"
#include "PaymentRecord.h"

// A record's side of the journal.

// The order record is, as the journal tells orders apart.
JournalOrder OrderOf(const PaymentRecord& record);

// output made the entry of record (row rowid).
JournalEntry EntryFor(const PaymentRecord& record, qint64 rowid, JournalEntry output);

// The entry of a form of record (row rowid) that went whole to destination
// as bytes with the SHA-256 sha256: now, this user on this host.
JournalEntry MakeJournalEntry(const PaymentRecord& record, qint64 rowid, const QString& destination,
                              const QString& sha256);
