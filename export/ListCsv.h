#pragma once

#include <QByteArray>
#include <QString>

class PaymentTable;
struct PaymentRecord;

inline const QString kListCsvFileName = QStringLiteral("Liste.csv");

// One CSV line of a record without its line end: all eleven fields whole,
// in the table's field order, separated by ";". A field holding ";", a
// quote or a line break is put in quotes, its quotes doubled.
QByteArray CsvLine(const PaymentRecord& record);

// Writes every record of table, in its current ordering, to path as a list a
// spreadsheet opens with a double click: UTF-8 with a byte-order mark, a
// header line of the field names, lines ending in CR LF. Afterwards the last
// record is current. Failures raise AppError ("E/A-Fehler %d").
void ListCsvExport(PaymentTable& table, const QString& path = kListCsvFileName);
