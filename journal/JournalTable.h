#pragma once

#include <QString>
#include <QStringList>

#include "JournalEntry.h"
#include "PaidAccount.h"

// The table DRUCKPROTOKOLL as both stores keep it: its columns, the
// statements that make it and an entry as a row of texts.

// The journal's table, as both stores name it.
inline const QString kJournalTable = QStringLiteral("DRUCKPROTOKOLL");

// sql with each {Protokoll} replaced by the journal's quoted table name, so
// that the statements of both stores name it from kJournalTable.
QString JournalSql(QString sql);

// The journal's columns, in the order of JournalEntry.
extern const QStringList kJournalColumns;
inline const QString kJournalKindColumn = QStringLiteral("Art");
inline const QString kPayeeKeyColumn = QStringLiteral("Emp_Schluessel");
// The columns that came later, last in kJournalColumns: a journal made
// before lacks them and works on without them (its entries tell their kind
// by their Ziel, and have no SEPA ids, payee IBAN or EndToEndId) until
// they are added.
extern const QStringList kLaterJournalColumns;

// The statements that make the journal, for an engine whose row id type is
// spelled rowid_type; key_column, when given, defines the journal's own row
// number (an engine without row ids needs one). The index serves the
// question before an order goes out again.
QStringList JournalSchemaSql(const QString& rowid_type, const QString& key_column = {});

// The index that finds the entries of one row of the table; a journal made
// before it was there gets it when opened (or by einrichten on a server).
QString JournalRowIndexSql();

// The indexes by which the accounts a payee was paid to, and the payees an
// account was paid to, are found (PaidAccountsSql); a journal made before
// them gets them when its later columns are added.
QStringList PaidAccountIndexSql();

// The journal's outputs to the payee key_param names or to the account
// account_param names (the store's placeholders), as PaidAccount rows:
// account, payee key, a name, how many, the newest Zeit_UTC, booked (0 or
// 1). number_column is the entries' own number as the bank notes name it;
// without the bank notes' table (notes_exist false) nothing came back yet.
QString PaidAccountsSql(const QString& key_param, const QString& account_param,
                        const QString& number_column, bool notes_exist);

// For the server's own checks of a release: whether an order to the payee
// name_sql and the account account_sql (SQL expressions) goes to an account
// new for a payee paid before, by the rule of PaidAccountsSql, with the
// tables and the name key function (PayeeKeySqlFunction) in schema.
QString NewAccountOfKnownPayeeSql(const QString& schema, const QString& name_sql,
                                  const QString& account_sql);

// How Art names each kind: "Druck", "SEPA-Datei", "GiroCode", "Freigabe".
QString KindText(OutputKind kind);
// A condition that keeps the journal's notes on the release switch out of
// a look-up of outputs (those in absent are columns the journal lacks).
QString OutputsOnlySql(const QStringList& absent = {});

// Quoted column names joined by ", ", those in absent left out (of
// kLaterJournalColumns, which a journal may lack).
QString JournalColumnList(const QStringList& absent = {});
// The same to read with: NULL stands for each column absent.
QString JournalSelectList(const QStringList& absent = {});

// The entry's values as text, in column order, those of absent columns left out.
QStringList JournalValues(const JournalEntry& e, const QStringList& absent = {});

// An entry from its values in column order, followed by the store's own
// number of the row.
JournalEntry JournalEntryFrom(const QStringList& values);
