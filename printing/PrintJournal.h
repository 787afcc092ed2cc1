#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "Dialogs.h"
#include "Journal.h"
#include "PaymentRecord.h"
#include "PrintQueue.h"

// Where a form went, as the journal's Ziel says it: "Druckwarteschlange NAME"
// for a queue of the print service, the whole path for a device or file.
QString JournalDestination(const PrintTarget& target);

// The journal entry for the form of record (row rowid in the store) that
// went whole to target: now, this user on this host, the bytes' SHA-256.
JournalEntry MakeJournalEntry(const PaymentRecord& record, qint64 rowid, const PrintTarget& target,
                              const QByteArray& bytes);

// An amount as the question shows it: "1234,56" as "1.234,56 EUR". A text
// that is no plain amount is shown as it stands.
QString AmountText(const QString& betrag);

// The question before printing an order that was printed before:
// "Diese Anordnung (Ident 17, 1.234,56 EUR, Datum 15.12.26) wurde am
// 15.12.2026 um 10:42 bereits gedruckt. Nochmals drucken?" For a print that
// was begun and never reported done: "… möglicherweise gedruckt (der Druck
// wurde nicht zu Ende gemeldet). Nochmals drucken?"
QString ReprintQuestion(const PaymentRecord& record, const JournalEntry& last);

// The prints of the order with ident, newest first, as the journal list
// shows them (or says there are none).
ListRequest PrintsList(const QString& ident, const std::vector<JournalEntry>& prints);
