/*
 * Builds an INSERT with one placeholder per field, prepares it once and runs it anew for each
 * record.
 */
#include "RecordInserter.h"

#include "StoreStatements.h"

namespace {

QString InsertSql() {
    QString placeholders;
    for (int i = 0; i < kFieldCount; ++i) {
        placeholders += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    // StoreColumnList() must name the columns in the order of record.values, because values are
    // matched by position alone.
    return QStringLiteral("INSERT INTO DATEN (%1) VALUES (%2)")
        .arg(StoreColumnList(), placeholders);
}

}  // namespace

RecordInserter::RecordInserter(SqliteDb& db) : insert_(db.Prepare(InsertSql())) {}

void RecordInserter::Insert(const PaymentRecord& record) {
    for (int i = 0; i < kFieldCount; ++i) {
        // SQLite counts parameters from 1, the array from 0.
        insert_.Bind(i + 1, record.values[i]);
    }
    insert_.Run();
}
