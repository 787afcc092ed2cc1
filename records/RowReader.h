#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "PaymentRecord.h"

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// Reads rows of the table DATEN straight through SQLite's C interface, on the
// connection that Qt SQL opened: reading every key at start and walking the
// whole table must not pay Qt's cost per value.
class RowReader {
  public:
    RowReader(const QSqlDatabase& db, const QString& path);
    ~RowReader();
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    // Calls visit with the row id, Ident and Emp_Name of every row.
    void ScanKeys(const std::function<void(qint64, QString, QString)>& visit);
    // Calls visit with the row id and the values of these fields of every
    // row, by ascending row id, the file's own order: one sequential pass.
    void ScanFields(const std::vector<PaymentField>& fields,
                    const std::function<void(qint64, const QString*)>& visit);
    // These rows, in this order, all read by one statement (one lock of the
    // file instead of one per row); a row that is gone reads as empty.
    std::vector<PaymentRecord> ReadRows(const std::vector<qint64>& rowids);

  private:
    sqlite3_stmt* Prepare(const QString& sql);
    [[noreturn]] void Fail(int code);

    QString path_;
    sqlite3* handle_ = nullptr;
    sqlite3_stmt* scan_ = nullptr;
    QString row_sql_prefix_;
};
