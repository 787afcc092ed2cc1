#pragma once

#include <QString>
#include <QStringList>

// One form printed whole, as the print journal DRUCKPROTOKOLL keeps it: a
// plain table beside DATEN in the same store, which DATEN itself knows
// nothing of.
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
    QString sha256;  // of the bytes sent, in hex
};

// The journal's columns, in the order of JournalEntry.
inline const QStringList kJournalColumns = {
    QStringLiteral("Zeit_UTC"), QStringLiteral("Zeit_Lokal"), QStringLiteral("DatenRowId"),
    QStringLiteral("Ident"),    QStringLiteral("Emp_Name"),   QStringLiteral("Betrag"),
    QStringLiteral("Leer"),     QStringLiteral("Ziel"),       QStringLiteral("Benutzer"),
    QStringLiteral("Rechner"),  QStringLiteral("SHA256"),
};

// The statements that make the journal, for an engine whose types are
// spelled rowid_type and text_type; the index serves the reprint question.
inline QStringList JournalSchemaSql(const QString& rowid_type) {
    QStringList columns;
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
            e.host,     e.sha256};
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
    return e;
}
