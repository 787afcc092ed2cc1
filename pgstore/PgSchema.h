#pragma once

// The server's tables as the program needs them: made, checked and
// completed (einrichten).

#include <QString>
#include <QStringList>

#include "PgConnection.h"

// A name as an identifier in SQL: "Name".
QString Quoted(const QString& name);

// The names of a table's columns on the server.
QStringList ColumnsOf(PgConnection& connection, const QString& table);

// The journal's own row number: the server's tables have no row ids.
extern const QString kJournalKeyColumn;

// The journal's columns the table on the server lacks (a journal made by an
// older version).
QStringList MissingJournalColumns(PgConnection& connection);

// "die Spalte Stand", "die Spalten Stand, Nr"
QString ColumnsText(const QStringList& columns);

// The journal's trigger that keeps it append-only for every login but the
// table's owner: an output's entry is only finished ("begonnen" to
// "fertig") or, while still "begonnen", removed when nothing went out.
QStringList JournalGuardSql();

// Makes DATEN with its trigger and the journal; raises when DATEN is there.
void MakeTable(PgConnection& connection);

// What a table DATEN on the server lacks of what the program needs.
struct ServerTableGaps {
    bool row_id = false;
    QStringList columns;
    bool trigger = false;

    bool Any() const { return row_id || !columns.isEmpty() || trigger; }
    // "die Spalte RowId, die Spalten Zweck, Konto und der Änderungs-Trigger"
    QString Text() const;
};
ServerTableGaps FindGaps(PgConnection& connection);
