#pragma once

#include <QString>
#include <QStringList>

#include "JournalEntry.h"

// The table DRUCKPROTOKOLL as both stores keep it: its columns, the
// statements that make it and an entry as a row of texts.

// The journal's columns, in the order of JournalEntry. The last, Art, came
// later: a journal made before lacks it, and its entries tell their kind by
// their Ziel.
extern const QStringList kJournalColumns;
inline const QString kJournalKindColumn = QStringLiteral("Art");

// The statements that make the journal, for an engine whose row id type is
// spelled rowid_type; key_column, when given, defines the journal's own row
// number (an engine without row ids needs one). The index serves the
// question before an order goes out again.
QStringList JournalSchemaSql(const QString& rowid_type, const QString& key_column = {});

// Quoted column names joined by ", "; without_kind leaves Art out (a
// journal that lacks it).
QString JournalColumnList(bool with_kind = true);
// The same to read with: NULL stands where Art is missing.
QString JournalSelectList(bool with_kind = true);

// The entry's values as text, in column order (Art left out without_kind).
QStringList JournalValues(const JournalEntry& e, bool with_kind = true);

// An entry from its values in column order, followed by the store's own
// number of the row.
JournalEntry JournalEntryFrom(const QStringList& values);
