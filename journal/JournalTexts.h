#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "AppError.h"
#include "Dialogs.h"
#include "JournalEntry.h"

// Where a SEPA file went, as the journal's Ziel says it: "SEPA-Datei PATH".
QString SepaDestination(const QString& path);
// What went out, as the journal's Ziel tells it: a SEPA file's Ziel starts
// with "SEPA-Datei ", anything else was a print.
OutputKind KindOfDestination(const QString& destination);

// The login the program runs under, as the journal names it.
QString JournalUserName();

// The SHA-256 of bytes in hex, as the journal keeps it.
QString Sha256Hex(const QByteArray& bytes);

// The part of an entry that all orders of one output share: now, this user
// on this host, what went out, where to, and the SHA-256 of it.
JournalEntry OutputEntry(OutputKind kind, const QString& destination, const QString& sha256);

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
QString AlreadyOutQuestion(const JournalOrder& order, const JournalEntry& last,
                           const QString& again);
// The same before printing: "… Nochmals drucken?"
QString ReprintQuestion(const JournalOrder& order, const JournalEntry& last);
// What the bank said of it comes after: "… und laut Kontoauszug am
// 17.12.2026 gebucht. Trotzdem nochmals drucken?"; a rejected or returned
// one asks "… von der Bank aber am 17.12.2026 abgelehnt: Konto erloschen
// (AC04). Neu ausgeben?".
// The question's caption: "Bereits gedruckt", "Bereits als SEPA-Datei
// ausgegeben", "Bereits gebucht", "Von der Bank abgelehnt", "Zurückgekommen".
QString AlreadyOutCaption(const JournalEntry& last);
// Whether putting the order out again is the default answer: when the bank
// refused it or sent it back, paying it again is what is wanted.
bool AgainByDefault(const JournalEntry& last);
// Asks text about last with AlreadyOutCaption; "Nein" the default, "Ja"
// when AgainByDefault. True for "Ja".
bool AskOutAgain(Dialogs& dialogs, const JournalEntry& last, const QString& text);
// An entry's state as the lists show it: empty while the bank said
// nothing, "gebucht 17.12.2026", "abgelehnt 18.12.2026: Konto erloschen
// (AC04)", or "nicht zu Ende gemeldet".
QString ShownState(const JournalEntry& entry);

// The outputs of the order with ident, newest first, as the journal list
// shows them (or says there are none).
ListRequest PrintsList(const QString& ident, const std::vector<JournalEntry>& prints);
