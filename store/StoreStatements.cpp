/*
 * Builds column lists for SQL from FieldNames; the quotes are needed for the hyphen in Kunden-Ref.
 */
#include "StoreStatements.h"

#include <QStringList>

QString StoreColumnList() {
    QStringList columns;
    for (const QString& name : FieldNames()) {
        columns << u'"' + name + u'"';
    }
    return columns.join(QStringLiteral(", "));
}

// No fields give an empty string, leaving the row id alone.
QString QuotedColumnsAfterRowId(const std::vector<PaymentField>& fields) {
    QString columns;
    for (const PaymentField field : fields) {
        columns += QStringLiteral(", \"%1\"").arg(FieldNames()[static_cast<int>(field)]);
    }
    return columns;
}
