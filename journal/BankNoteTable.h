#pragma once

#include <QString>
#include <QStringList>

#include "BankFate.h"

// The table BANKMELDUNGEN beside the journal: what the bank's statements and
// status reports said of each entry. A statement entry or report is known by
// its key, so that reading a file again adds nothing.

inline const QString kBankNoteTable = QStringLiteral("BANKMELDUNGEN");
extern const QStringList kBankNoteColumns;

// The statements that make the table, for an engine whose integers of 64
// bits are spelled number_type.
QStringList BankNoteSchemaSql(const QString& number_type);

// Quoted column names joined by ", ".
QString BankNoteColumnList();

// A note's values as text, in column order.
QStringList BankNoteValues(const BankNote& note);
// A note from its values in column order.
BankNote BankNoteFrom(const QStringList& values);
