/*
 * Picks the payment orders of one day in a scan of two columns, then reads the chosen rows whole
 * and pairs each with its row id.
 */
#include "SepaOrdersOfDay.h"

#include "AppError.h"
#include "SepaOrder.h"

std::vector<std::pair<PaymentRecord, qint64>> SepaOrdersOfDay(Store& store, QDate date) {
    std::vector<qint64> rowids;
    store.ScanFields({PaymentField::Leer, PaymentField::Betrag},
                     [&](qint64 rowid, const QString* values) {
                         // The values come in the order the fields were asked for. An amount of
                         // blanks alone counts as none.
                         if (OrderDate(values[0]) == date && !values[1].trimmed().isEmpty()) {
                             rowids.push_back(rowid);
                         }
                     });
    if (rowids.empty()) {
        throw AppError(QStringLiteral("Keine Anordnung mit dem Datum %1 und einem Betrag.")
                           .arg(date.toString(QStringLiteral("dd.MM.yy"))));
    }
    const std::vector<PaymentRecord> records = store.ReadRows(rowids);
    std::vector<std::pair<PaymentRecord, qint64>> orders;
    orders.reserve(rowids.size());
    for (size_t i = 0; i < rowids.size(); ++i) {
        // Pairs by position, so ReadRows must give one record per row id, in the order of rowids.
        orders.push_back({records[i], rowids[i]});
    }
    return orders;
}
