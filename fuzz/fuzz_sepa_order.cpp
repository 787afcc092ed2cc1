// Any record through the SEPA mapping: either a reason, or a transfer whose
// file passes the ISO 20022 schema with exactly its amount.

#include <QDateTime>

#include <cstdlib>

#include "FuzzInput.h"
#include "Money.h"
#include "SepaDocument.h"
#include "SepaSchema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    PaymentRecord record;
    for (QString& value : record.values) {
        value = input.NextText();
    }
    const QDate today(2026, 12, 15);
    const SepaOrder order = MapSepaOrder(record, 1, today);
    if (!order.transfer) {
        if (order.refusal.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    const QByteArray xml = SepaDocument({{*order.transfer}}, {}, QDateTime(today, QTime(10, 42)),
                                        QStringLiteral("UEBERW-FUZZ"));
    if (!SepaSchemaProblem(xml).isEmpty() || order.transfer->execution < today ||
        !xml.contains("<InstdAmt Ccy=\"EUR\">" +
                      Money{order.transfer->cents}.DecimalText().toUtf8())) {
        std::abort();
    }
    return 0;
}
