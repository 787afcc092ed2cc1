/*
 * Builds the statement that writes records into DATEN. Column list, placeholders and bound values
 * all follow the field order, which is what matches a value to its column.
 */
#include "StoreStatements.h"

#include <QSqlError>
#include <QStringList>
#include <QVariant>

#include "AppError.h"
#include "StoreFile.h"

QString StoreColumnList() {
    QStringList columns;
    for (const QString& name : FieldNames()) {
        columns << u'"' + name + u'"';
    }
    return columns.join(QStringLiteral(", "));
}

void BindRecordValues(QSqlQuery& query, const PaymentRecord& record) {
    // Qt binds a null QString as NULL, hence the empty text in its place. Values are bound by
    // position, so the query needs one placeholder per field.
    for (const QString& value : record.values) {
        query.addBindValue(value.isNull() ? QStringLiteral("") : value);
    }
}

RecordInserter::RecordInserter(const QSqlDatabase& db) : query_(db) {
    QString placeholders;
    for (int i = 0; i < kFieldCount; ++i) {
        placeholders += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    query_.prepare(
        QStringLiteral("INSERT INTO DATEN (%1) VALUES (%2)").arg(StoreColumnList(), placeholders));
}

void RecordInserter::Insert(const PaymentRecord& record, const QString& path) {
    BindRecordValues(query_, record);
    if (!query_.exec()) {
        throw AppError(StoreErrorMessage(query_.lastError(), path));
    }
}

// Meaningful after an Insert that succeeded.
qint64 RecordInserter::LastRowId() const {
    return query_.lastInsertId().toLongLong();
}
