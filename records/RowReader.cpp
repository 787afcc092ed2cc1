/*
 * Reads rows of DATEN by stepping SQLite statements on the handle taken out of Qt's open
 * connection. The constructor prepares the key scan once and keeps the start of the SQL for
 * ReadRows; ScanFields and ReadRows each prepare a statement of their own and finalize it on
 * leaving. Each loop steps until the code is no longer SQLITE_ROW, and an ending other than
 * SQLITE_DONE goes through Fail as an AppError.
 */
#include "RowReader.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include "AppError.h"
#include "StoreFile.h"

namespace {

// The text is fetched before its length, so that the byte count is that of the UTF-8 form. A NULL
// column gives a null QString, an empty text an empty one.
QString ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

// Resets a statement when the reading is done, on every path, so that no
// read lock is held between commands.
struct ResetOnExit {
    sqlite3_stmt* statement;
    ~ResetOnExit() { sqlite3_reset(statement); }
};

// Finalizes a statement made for one read, on every path.
struct FinalizeOnExit {
    sqlite3_stmt* statement;
    ~FinalizeOnExit() { sqlite3_finalize(statement); }
};

// ", "Name1", "Name2" ...: the quoted column names of these fields.
QString QuotedColumns(const std::vector<PaymentField>& fields) {
    QString columns;
    for (const PaymentField field : fields) {
        columns += QStringLiteral(", \"%1\"").arg(FieldNames()[static_cast<int>(field)]);
    }
    return columns;
}

std::vector<PaymentField> AllFields() {
    std::vector<PaymentField> fields;
    for (int i = 0; i < kFieldCount; ++i) {
        fields.push_back(static_cast<PaymentField>(i));
    }
    return fields;
}

}  // namespace

// The handle stays Qt's: it is borrowed here and not closed by the destructor. Destroy the reader
// before the connection closes, because scan_ still belongs to that connection.
RowReader::RowReader(const QSqlDatabase& db, const QString& path) : path_(path) {
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        handle_ = *static_cast<sqlite3* const*>(handle.constData());
    }
    if (!handle_) {
        throw AppError(QStringLiteral("Die Tabelle %1 kann nicht geöffnet werden.").arg(path));
    }
    scan_ = Prepare(QStringLiteral("SELECT rowid, Ident, Emp_Name FROM DATEN"));
    row_sql_prefix_ = QStringLiteral("SELECT rowid%1 FROM DATEN WHERE rowid IN (")
                          .arg(QuotedColumns(AllFields()));
}

RowReader::~RowReader() {
    sqlite3_finalize(scan_);
}

// The caller owns the returned statement and must finalize it.
sqlite3_stmt* RowReader::Prepare(const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int code = sqlite3_prepare_v2(handle_, utf8.constData(), static_cast<int>(utf8.size()),
                                        &statement, nullptr);
    if (code != SQLITE_OK) {
        Fail(code);
    }
    return statement;
}

void RowReader::Fail(int code) {
    throw AppError(StoreErrorMessage(code, QString::fromUtf8(sqlite3_errmsg(handle_)), path_));
}

// visit must not call ScanKeys again, as both would step the one shared statement. There is no
// ORDER BY, so do not count on an order of the rows.
void RowReader::ScanKeys(const std::function<void(qint64, QString, QString)>& visit) {
    ResetOnExit reset{scan_};
    int code;
    while ((code = sqlite3_step(scan_)) == SQLITE_ROW) {
        visit(sqlite3_column_int64(scan_, 0), ColumnText(scan_, 1), ColumnText(scan_, 2));
    }
    if (code != SQLITE_DONE) {
        Fail(code);
    }
}

void RowReader::ScanFields(const std::vector<PaymentField>& fields,
                           const std::function<void(qint64, const QString*)>& visit) {
    // A rowid table is stored in row id order: sorting costs nothing.
    sqlite3_stmt* statement = Prepare(
        QStringLiteral("SELECT rowid%1 FROM DATEN ORDER BY rowid").arg(QuotedColumns(fields)));
    FinalizeOnExit finalize{statement};
    // One buffer serves all rows: the pointer given to visit holds good during that call, with the
    // values in the order of fields.
    std::vector<QString> values(fields.size());
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        for (size_t i = 0; i < fields.size(); ++i) {
            values[i] = ColumnText(statement, static_cast<int>(i) + 1);
        }
        visit(sqlite3_column_int64(statement, 0), values.data());
    }
    if (code != SQLITE_DONE) {
        Fail(code);
    }
}

std::vector<PaymentRecord> RowReader::ReadRows(const std::vector<qint64>& rowids) {
    std::vector<PaymentRecord> records(rowids.size());
    if (rowids.empty()) {
        return records;
    }
    // One statement for all rows: SQLite seeks them in row id order on one
    // cursor. The list holds only row ids taken from the store itself.
    QString sql = row_sql_prefix_;
    // Maps a row id to its place in the result, since SQLite need not answer in the order asked.
    // For {7, 3} the index is 7 to 0 and 3 to 1, so row 3 lands in records[1] even if it comes
    // first. Pass each row id once, because the index keeps one place per id.
    QHash<qint64, size_t> index;
    index.reserve(static_cast<qsizetype>(rowids.size()));
    for (size_t r = 0; r < rowids.size(); ++r) {
        if (r > 0) {
            sql += u',';
        }
        sql += QString::number(rowids[r]);
        index.insert(rowids[r], r);
    }
    sql += u')';
    sqlite3_stmt* statement = Prepare(sql);
    FinalizeOnExit finalize{statement};
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        PaymentRecord& record = records[index.value(sqlite3_column_int64(statement, 0))];
        for (int i = 0; i < kFieldCount; ++i) {
            record.values[i] = ColumnText(statement, i + 1);
        }
    }
    if (code != SQLITE_DONE) {
        Fail(code);
    }
    return records;
}
