/*
 * Condenses the fields a release covers into one hash; Emp_Inst is left out, so changing it alone
 * keeps a release valid for the same fingerprint.
 */
#include "ReleasedFields.h"

#include <QCryptographicHash>
#include <QStringList>

const std::vector<PaymentField>& ReleasedFields() {
    static const std::vector<PaymentField> fields = {
        PaymentField::Emp_Name, PaymentField::Emp_Konto,  PaymentField::Emp_Bankleitz,
        PaymentField::Betrag,   PaymentField::Kunden_Ref, PaymentField::Zweck,
        PaymentField::Inhaber,  PaymentField::Konto,      PaymentField::Leer,
        PaymentField::Ident,
    };
    return fields;
}

QString ReleaseFingerprint(const PaymentRecord& record) {
    QStringList values;
    for (const PaymentField field : ReleasedFields()) {
        values << record[field];
    }
    // The separator keeps neighbours apart: "12", "3" hashes differently from "1", "23".
    return QString::fromLatin1(
        QCryptographicHash::hash(values.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256)
            .toHex());
}
