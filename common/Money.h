#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// An amount of euros in whole cents: what orders, SEPA files, GiroCodes and
// the journal's texts carry. Every amount read or written goes through here.
struct Money {
    qint64 cents = 0;

    // As the form and the table write it: "1234,56".
    QString FormText() const;
    // As SEPA files and GiroCodes write it: "1234.56".
    QString DecimalText() const;
    // As the user reads it in messages: "1.234,56 EUR".
    QString Shown() const;

    friend bool operator==(const Money&, const Money&) = default;
};

// The most a single transfer may carry: 999.999.999,99 EUR.
inline constexpr qint64 kMostCents = 99'999'999'999;

// The form's own amount rule, which the printed form relies on byte for
// byte. Where the decimal number rule fails in text (1-based; running out of
// text fails at length + 1), or nothing when text is a number: leading
// spaces, an optional sign, digits, optionally "." and digits, optionally an
// exponent "E"/"e" with optional sign and at least one digit.
std::optional<int> NumberRuleFailure(const QByteArray& text);

// Where the amount text of a form (Windows-1252 bytes) is unfit to print, or
// nothing when it prints correctly. An empty amount is fit: that form has no
// second section. Otherwise the euro part (all but the last three characters)
// must pass the number rule, the third-last character must be "," or "." and
// the last two must be digits; the first failing position is named.
std::optional<int> AmountFailure(const QByteArray& betrag);

// For the amount edit as it is typed: what the form's rule needs, in German
// with an example, when text would not print; empty when it prints (or is
// empty). Never refuses anything: printing still warns as it always did.
QString AmountProblem(const QString& betrag);

// The strict rule, for money that leaves as a transfer (SEPA files, codes):
// an order's amount read as the form prints it. It passes the form's rule,
// has whole euros (points only as thousands separators, as in "1.234,56")
// and no sign or exponent, and lies between 0,01 and 999.999.999,99 EUR.
// Otherwise nothing, and reason says why.
std::optional<Money> OrderAmount(const QString& betrag, QString* reason);

// A GiroCode's amount, "EUR1234.5": at most two decimals, 0.01 to
// 999999999.99. Otherwise nothing.
std::optional<Money> CodeAmount(const QString& text);

// An amount as XML writes it (xs:decimal, "12.5", "-1234.560"), in whole
// cents: an optional "-", 1 to 15 digits, optionally "." and digits, of
// which those past the second must be zeros. Otherwise nothing, and reason
// (when given) says why in German, naming text.
std::optional<qint64> DecimalCents(const QString& text, QString* reason = nullptr);

// A stored amount text as the user reads it: "1.234,56 EUR" when it is a
// plain amount ("1234,56", "1234.56"), else the text as it stands with " EUR".
QString ShownAmount(const QString& betrag);
