#pragma once

#include <QString>

#include <array>

// The eleven fields of a payment order, in the table's field order.
enum class PaymentField {
    Emp_Name,
    Emp_Konto,
    Emp_Bankleitz,
    Emp_Inst,
    Betrag,
    Kunden_Ref,
    Zweck,
    Inhaber,
    Konto,
    Leer,
    Ident,
};

inline constexpr int kFieldCount = 11;

// The field names exactly as the table spells them ("Kunden-Ref" with its hyphen).
const std::array<QString, kFieldCount>& FieldNames();

// The field of that exact name, or -1.
int FieldIndex(const QString& name);

// One row: every field as text.
struct PaymentRecord {
    std::array<QString, kFieldCount> values;

    const QString& operator[](PaymentField field) const { return values[static_cast<int>(field)]; }
    QString& operator[](PaymentField field) { return values[static_cast<int>(field)]; }

    bool operator==(const PaymentRecord&) const = default;
};
