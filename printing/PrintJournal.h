#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "AppError.h"
#include "Dialogs.h"
#include "Journal.h"
#include "PaymentRecord.h"
#include "PrintQueue.h"

// Where a form went, as the journal's Ziel says it: "Druckwarteschlange NAME"
// for a queue of the print service, "Netzwerkdrucker HOST:PORT" for a
// printer on the network, the whole path for a device or file.
QString JournalDestination(const PrintTarget& target);

// Where a SEPA file went, as the journal's Ziel says it: "SEPA-Datei PATH".
QString SepaDestination(const QString& path);
// True for an entry of an order that went into a SEPA file.
bool IsSepaEntry(const JournalEntry& entry);

// The SHA-256 of bytes in hex, as the journal keeps it.
QString Sha256Hex(const QByteArray& bytes);

// The journal entry for record (row rowid in the store) that went whole to
// destination as bytes with the SHA-256 sha256: now, this user on this host.
JournalEntry MakeJournalEntry(const PaymentRecord& record, qint64 rowid, const QString& destination,
                              const QString& sha256);

// The part of an entry that all orders of one output share: now, this user
// on this host, destination and the SHA-256 of what went there.
JournalEntry OutputEntry(const QString& destination, const QString& sha256);
// output made the entry of record (row rowid).
JournalEntry EntryFor(const PaymentRecord& record, qint64 rowid, JournalEntry output);

QString JournalFailureMessage(const QString& not_done, const QString& reason);
// Runs step, a read or write of the journal before an output. A journal
// that fails holds the output back: its error is raised again as "<not
// done>, denn das Druckprotokoll ließ sich nicht lesen oder schreiben: …".
template <class Step>
auto JournalStep(const QString& not_done, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const AppError& error) {
        throw AppError(JournalFailureMessage(not_done, error.Message()));
    }
}

// The question before an order the journal holds goes out again, last being
// its newest entry, again what is asked: "Diese Anordnung (Ident 17,
// 1.234,56 EUR, Datum 15.12.26) wurde am 15.12.2026 um 10:42 bereits
// gedruckt. Nochmals drucken?" An entry begun and never reported done says
// "möglicherweise gedruckt (der Druck wurde nicht zu Ende gemeldet)"; one of
// a SEPA file "bereits als SEPA-Datei ausgegeben".
QString AlreadyOutQuestion(const PaymentRecord& record, const JournalEntry& last,
                           const QString& again);
// The same before printing: "… Nochmals drucken?"
QString ReprintQuestion(const PaymentRecord& record, const JournalEntry& last);
// The question's caption: "Bereits gedruckt" or "Bereits als SEPA-Datei ausgegeben".
QString AlreadyOutCaption(const JournalEntry& last);

// The prints of the order with ident, newest first, as the journal list
// shows them (or says there are none).
ListRequest PrintsList(const QString& ident, const std::vector<JournalEntry>& prints);
