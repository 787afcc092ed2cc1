#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "BankFate.h"

// The order an entry is of, as the journal tells orders apart: the same
// Ident, Betrag and Leer (date) are the same order; so is the same row of
// the table (rowid, 0 where none is known) with the same date, or put out
// again on the day it went out, whatever was changed in it meanwhile.
struct JournalOrder {
    QString ident;
    QString betrag;
    QString leer;
    qint64 rowid = 0;
    // Not to tell orders apart, but to say what changed since an output:
    // the payee's name and IBAN as the order has them now.
    QString name;
    QString iban;
};

// What went out for an entry, or what else the journal notes.
enum class OutputKind {
    Print,          // a form to a printer, a queue or a file
    SepaFile,       // a transfer in a SEPA file for the bank
    GiroCode,       // a GiroCode shown on the screen or written to a file
    ReleaseSwitch,  // not an output: the release by a second person switched on or off
};

// Whether money may have left by an entry of this kind.
inline bool IsOutput(OutputKind kind) {
    return kind != OutputKind::ReleaseSwitch;
}

// One output of an order, as the journal DRUCKPROTOKOLL keeps it: a plain
// table beside DATEN in the same store, which DATEN itself knows nothing of.
// The entry is made before the output is opened and marked done once the
// output took it whole: an entry still "begonnen" is an output that
// possibly went out.
struct JournalEntry {
    QString time_utc;    // "2026-12-15T09:42:07Z"
    QString time_local;  // "15.12.2026 10:42:07"
    qint64 rowid = 0;    // the record's row id in DATEN
    QString ident;
    QString name;  // Emp_Name
    QString betrag;
    QString leer;
    QString destination;  // the device, file or print queue it went to
    QString user;
    QString host;
    QString sha256;        // of the bytes sent, in hex
    bool finished = true;  // Stand: "fertig", or "begonnen" while it goes out
    qint64 number = 0;     // the journal's own number for the entry, once it is stored
    OutputKind kind = OutputKind::Print;
    // A transfer's ids in its SEPA file, by which the bank's statements and
    // status reports name it: its InstrId, and its block's PmtInfId.
    QString instruction_id;
    QString payment_info_id;
    // Where the money was to go, as it went out: the payee's IBAN, and a
    // transfer's EndToEndId (by which statements name it too).
    QString creditor_iban;
    QString end_to_end_id;
    // Who released the order, where the table demands a second person's
    // release (the server writes it, from the order).
    QString released_by;
    // The order's reference and purpose as it went out: they name the
    // invoice paid, which is not to be paid again.
    QString purpose;
    // How a new bank account of a payee paid before to another one was
    // confirmed before this output: "bestätigt von anna am 18.12.2026
    // 10:42: Rückruf unter 04131 123" (empty: none was needed).
    QString account_confirmation;
    // What the bank said became of it, when it said anything (not a column
    // of the journal: the store adds it from BANKMELDUNGEN).
    std::optional<BankNote> fate;
    // The bank's newest check of the payee's name on it (a NameChecked
    // note), when it made one.
    std::optional<BankNote> name_check;

    JournalOrder Order() const { return {ident, betrag, leer, rowid, name, creditor_iban}; }
};

// The local day of an entry as its Zeit_Lokal begins: "15.12.2026".
QString JournalDay(const QDateTime& time);
// The day an entry's output went out, on this workstation's clock (from
// its UTC time).
QDate OutputDay(const JournalEntry& entry);
// Whether entry, an output, is one of order, by the rule of JournalOrder;
// today is the JournalDay of now. The stores ask the same in their SQL.
bool IsOutputOf(const JournalEntry& entry, const JournalOrder& order, const QString& today);

inline const QString kJournalBegun = QStringLiteral("begonnen");
inline const QString kJournalFinished = QStringLiteral("fertig");

// The entries as the journal takes them first: "begonnen".
std::vector<JournalEntry> Begun(std::vector<JournalEntry> entries);

// When an output was made, as the lists show it: one never reported done
// says so.
QString ShownPrintTime(const JournalEntry& e);
