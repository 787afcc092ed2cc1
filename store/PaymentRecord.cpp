/*
 * Maps payment fields to the table's column names and back; the list must keep the order of
 * PaymentField, whose numbers serve as indexes.
 */
#include "PaymentRecord.h"

const std::array<QString, kFieldCount>& FieldNames() {
    static const std::array<QString, kFieldCount> names = {
        QStringLiteral("Emp_Name"), QStringLiteral("Emp_Konto"), QStringLiteral("Emp_Bankleitz"),
        QStringLiteral("Emp_Inst"), QStringLiteral("Betrag"),    QStringLiteral("Kunden-Ref"),
        QStringLiteral("Zweck"),    QStringLiteral("Inhaber"),   QStringLiteral("Konto"),
        QStringLiteral("Leer"),     QStringLiteral("Ident"),
    };
    return names;
}

int FieldIndex(const QString& name) {
    const auto& names = FieldNames();
    for (int i = 0; i < kFieldCount; ++i) {
        // Only the exact spelling matches: "Kunden-Ref" gives 5, "Kunden_Ref" gives -1.
        if (names[i] == name) {
            return i;
        }
    }
    return -1;
}
