#pragma once

#include <QByteArray>
#include <QString>

class PaymentTable;
struct PaymentRecord;

inline const QString kListFileName = QStringLiteral("Liste.txt");

// One line of the list, in printer bytes without its line end: name (56
// columns), bank code (10), account (13) and ident, separated by " | ".
QByteArray ListLine(const PaymentRecord& record);

// Writes every record of table, in its current ordering, to the list file at
// path, one line each; an empty table still gives one line. Afterwards the
// last record is current. The file is written whole or not at all (see
// WriteFileWhole); failures raise AppError ("E/A-Fehler %d").
void ListExport(PaymentTable& table, const QString& path = kListFileName);
