#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include "PaymentRecord.h"

// The eleven columns of DATEN, quoted, in field order.
QString StoreColumnList();

// Binds the fields as text, in field order. A null text would be stored as
// NULL, so it goes in as the empty text it stands for: empty, never NULL.
void BindRecordValues(QSqlQuery& query, const PaymentRecord& record);

// Inserts records into DATEN of one connection, one prepared statement for all.
class RecordInserter {
  public:
    explicit RecordInserter(const QSqlDatabase& db);
    // Raises AppError naming path (the store as the user knows it).
    void Insert(const PaymentRecord& record, const QString& path);
    qint64 LastRowId() const;
    void Finish() { query_.finish(); }

  private:
    QSqlQuery query_;
};
