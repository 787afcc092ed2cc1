#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "PaymentRecord.h"

// One form sent to the printer, as the print journal DRUCKPROTOKOLL keeps it:
// a plain table beside DATEN in the same store, which DATEN itself knows
// nothing of. The entry is made before the output is opened and marked done
// once the output took the form whole: an entry still "begonnen" is a form
// that possibly went out.
struct JournalEntry {
    QString time_utc;    // "2026-12-15T09:42:07Z"
    QString time_local;  // "15.12.2026 10:42:07"
    qint64 rowid = 0;    // the record's row id in DATEN
    QString ident;
    QString name;  // Emp_Name
    QString betrag;
    QString leer;
    QString destination;  // the device, file or print queue the form went to
    QString user;
    QString host;
    QString sha256;        // of the bytes sent, in hex
    bool finished = true;  // Stand: "fertig", or "begonnen" while the form goes out
    qint64 number = 0;     // the journal's own number for the entry, once it is stored
};

inline const QString kJournalBegun = QStringLiteral("begonnen");
inline const QString kJournalFinished = QStringLiteral("fertig");

// The print journal as a command uses it. An entry is made (and committed)
// before a form goes out, returning its number; marked done when the form
// went out whole; removed when nothing went out. Failures raise AppError.
class Journal {
  public:
    virtual ~Journal() = default;
    virtual qint64 BeginPrint(const JournalEntry& entry) = 0;
    virtual void FinishPrint(qint64 number) = 0;
    virtual void ForgetPrint(qint64 number) = 0;
    // The newest print of an order with this Ident, Betrag and Leer.
    virtual std::optional<JournalEntry> LastPrintOf(const PaymentRecord& record) = 0;
    // The same for many entries at once (the orders of one SEPA file): all or none.
    virtual std::vector<qint64> BeginPrints(const std::vector<JournalEntry>& entries) {
        std::vector<qint64> numbers;
        for (const JournalEntry& entry : entries) {
            numbers.push_back(BeginPrint(entry));
        }
        return numbers;
    }
    virtual void FinishPrints(const std::vector<qint64>& numbers) {
        for (qint64 number : numbers) {
            FinishPrint(number);
        }
    }
    virtual void ForgetPrints(const std::vector<qint64>& numbers) {
        for (qint64 number : numbers) {
            ForgetPrint(number);
        }
    }
    // Begins the entries only while the newest entry of each one's order is
    // still the one the user was asked about (newest_seen: its number, 0 for
    // none), check and entries in one step that no other workstation can
    // come between. Nothing, and nothing begun, when another output of one
    // of the orders came in meanwhile.
    virtual std::optional<std::vector<qint64>> BeginPrintsIfNewest(
        const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) = 0;
};

// The entries as the journal takes them first: "begonnen".
inline std::vector<JournalEntry> Begun(std::vector<JournalEntry> entries) {
    for (JournalEntry& entry : entries) {
        entry.finished = false;
    }
    return entries;
}

// When a print was made, as the lists show it: a print never reported done
// says so.
inline QString ShownPrintTime(const JournalEntry& e) {
    return e.finished ? e.time_local : e.time_local + QStringLiteral(" (nicht zu Ende gemeldet)");
}

// The journal's columns, in the order of JournalEntry.
inline const QStringList kJournalColumns = {
    QStringLiteral("Zeit_UTC"), QStringLiteral("Zeit_Lokal"), QStringLiteral("DatenRowId"),
    QStringLiteral("Ident"),    QStringLiteral("Emp_Name"),   QStringLiteral("Betrag"),
    QStringLiteral("Leer"),     QStringLiteral("Ziel"),       QStringLiteral("Benutzer"),
    QStringLiteral("Rechner"),  QStringLiteral("SHA256"),     QStringLiteral("Stand"),
};

// The statements that make the journal, for an engine whose row id type is
// spelled rowid_type; key_column, when given, defines the journal's own row
// number (an engine without row ids needs one). The index serves the
// reprint question.
inline QStringList JournalSchemaSql(const QString& rowid_type, const QString& key_column = {}) {
    QStringList columns;
    if (!key_column.isEmpty()) {
        columns << key_column;
    }
    for (const QString& name : kJournalColumns) {
        columns << QStringLiteral("\"%1\" %2")
                       .arg(name, name == QStringLiteral("DatenRowId") ? rowid_type
                                                                       : QStringLiteral("TEXT"));
    }
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS \"DRUCKPROTOKOLL\" (%1)")
                .arg(columns.join(QStringLiteral(", "))),
            QStringLiteral("CREATE INDEX IF NOT EXISTS \"DRUCKPROTOKOLL_Anordnung\" ON "
                           "\"DRUCKPROTOKOLL\" (\"Ident\", \"Betrag\", \"Leer\")")};
}

// Quoted column names joined by ", ".
inline QString JournalColumnList() {
    QStringList quoted;
    for (const QString& name : kJournalColumns) {
        quoted << u'"' + name + u'"';
    }
    return quoted.join(QStringLiteral(", "));
}

// The entry's values as text, in column order.
inline QStringList JournalValues(const JournalEntry& e) {
    return {e.time_utc, e.time_local,  QString::number(e.rowid),
            e.ident,    e.name,        e.betrag,
            e.leer,     e.destination, e.user,
            e.host,     e.sha256,      e.finished ? kJournalFinished : kJournalBegun};
}

inline JournalEntry JournalEntryFrom(const QStringList& values) {
    JournalEntry e;
    e.time_utc = values.value(0);
    e.time_local = values.value(1);
    e.rowid = values.value(2).toLongLong();
    e.ident = values.value(3);
    e.name = values.value(4);
    e.betrag = values.value(5);
    e.leer = values.value(6);
    e.destination = values.value(7);
    e.user = values.value(8);
    e.host = values.value(9);
    e.sha256 = values.value(10);
    // Journals from before the column was there hold only finished prints.
    e.finished = values.value(11) != kJournalBegun;
    // Read after the columns: the store's own number of the row.
    e.number = values.value(kJournalColumns.size()).toLongLong();
    return e;
}
