#pragma once

#include <QString>

#include <optional>

// The amount of an order in cents, read as the form prints it: it passes the
// print's amount check, has whole euros (points only as thousands
// separators, as in "1.234,56") and no sign or exponent, and lies between
// 0,01 and 999.999.999,99 EUR. Otherwise nothing, and reason says why.
std::optional<qint64> SepaCents(const QString& betrag, QString* reason);

// Cents as the form's amount text: "1234,56".
QString BetragFromCents(qint64 cents);

// Cents as a SEPA file writes them: "1234.56".
QString SepaAmountText(qint64 cents);
