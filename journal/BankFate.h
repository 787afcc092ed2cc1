#pragma once

#include <QString>

#include <optional>
#include <vector>

// What the bank says became of an output, from its statements and status
// reports, in the order in which one word outranks another: a transfer the
// bank carried out may still be booked, and a booked one still come back.
enum class FateKind {
    // "Namensprüfung": the bank's check of the payee's name against the
    // account (Verification of Payee), no fate of the money: never decisive.
    NameChecked = 0,
    Executed = 1,  // "ausgeführt": a status report says it was carried out
    Booked = 2,    // "gebucht": a statement shows it booked
    Rejected = 3,  // "abgelehnt": the bank refused it
    Returned = 4,  // "zurückgekommen": the payee's bank sent it back
};

// One word of the bank on one journal entry, as BANKMELDUNGEN keeps it.
struct BankNote {
    QString key;        // the statement entry or report it comes from: read once only
    qint64 number = 0;  // the journal entry's number
    FateKind kind = FateKind::Booked;
    QString date;    // the booking or report date, "2026-12-17"
    QString reason;  // the ISO reason code of a rejection or return
    QString source;  // the file and the bank's reference, for the reader
    QString read_utc;
    QString user;
};

// The bank's word on the payee's name (a NameChecked note's reason holds
// its code, then a space and the name the bank holds, if it gave one).
enum class NameCheck { Match, CloseMatch, NoMatch, NotPossible };
// The result a code of the bank's report names: RCVC, RVMC, RVNM, RVNA.
std::optional<NameCheck> NameCheckOfCode(const QString& code);
struct NameCheckNote {
    NameCheck result = NameCheck::Match;
    QString bank_name;  // the name the bank holds, for a close match
};
std::optional<NameCheckNote> NameCheckOf(const BankNote& note);
// The reason a NameChecked note keeps: "RVMC Stadtwerke Lüneburg GmbH".
QString NameCheckReason(const QString& code, const QString& bank_name);
// As the lists and questions say it: "Name passt", "Name passt fast – die
// Bank kennt „…“", "Name passt nicht", "Name nicht prüfbar".
QString ShownNameCheck(const NameCheckNote& check);
// The newest name check among notes, if any.
std::optional<BankNote> NewestNameCheck(const std::vector<BankNote>& notes);

// "gebucht", "abgelehnt", …
QString FateText(FateKind kind);
// The kind a FateText names, if any.
std::optional<FateKind> FateFromText(const QString& text);

// The word that counts among an entry's notes: the highest kind, of those
// the latest date.
std::optional<BankNote> DecisiveNote(const std::vector<BankNote>& notes);

// The state as the lists show it: "gebucht 17.12.2026", "abgelehnt
// 18.12.2026: Konto erloschen (AC04)".
QString ShownFate(const BankNote& note);
// A note's date as the user reads it: "17.12.2026".
QString ShownFateDate(const BankNote& note);
// An ISO day ("2026-12-17") as the user reads it; anything else as it stands.
QString ShownIsoDay(const QString& iso);
