/*
 * Converts amount texts to whole cents and back, in integers throughout, so no rounding can creep
 * in. SepaCents narrows the text step by step: empty, the print's amount check, the split by
 * SplitAmount, then the size; the first step that fails sets the reason. BetragFromCents and
 * SepaAmountText go the other way and differ only in comma and point.
 */
#include "SepaAmount.h"

#include "AmountCheck.h"
#include "QuotedText.h"
#include "Windows1252.h"

namespace {

constexpr qint64 kMostCents = 99'999'999'999;

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// "+1.234,56" as whole "1234" and cents 56: an optional plus, digits (or
// groups of three after a first of one to three, joined by points), a comma
// or point, two digits.
bool SplitAmount(QStringView text, QString* whole, int* cents) {
    if (text.startsWith(u'+')) {
        text = text.mid(1);
    }
    const qsizetype n = text.size();
    // The length test comes first so that the indexes counted from the end exist. It also demands
    // a euro digit: "5,00" goes on, ",50" does not. "1.234" fails here because its third character
    // from the end is "2", so it is never taken for 1,23.
    if (n < 4 || (text[n - 3] != u',' && text[n - 3] != u'.') || !IsDigit(text[n - 2]) ||
        !IsDigit(text[n - 1])) {
        return false;
    }
    *cents = text[n - 2].digitValue() * 10 + text[n - 1].digitValue();
    const QStringView euros = text.first(n - 3);
    const bool grouped = euros.contains(u'.');
    qsizetype since_point = 0;
    whole->clear();
    for (qsizetype i = 0; i < euros.size(); ++i) {
        if (euros[i] == u'.') {
            // The first group has one to three digits, every later one three.
            if (since_point == 0 || since_point > 3 || (whole->size() > 3 && since_point != 3)) {
                return false;
            }
            since_point = 0;
        } else if (IsDigit(euros[i])) {
            *whole += euros[i];
            ++since_point;
        } else {
            return false;
        }
    }
    // With points present the last group must be full: "1.234" ends with since_point 3, "1.23"
    // with 2 and is refused. Without points any number of digits passes here.
    return !whole->isEmpty() && (!grouped || since_point == 3);
}

}  // namespace

std::optional<qint64> SepaCents(const QString& betrag, QString* reason) {
    const QString trimmed = betrag.trimmed();
    if (trimmed.isEmpty()) {
        *reason = QStringLiteral("kein Betrag");
        return std::nullopt;
    }
    // The untrimmed text is checked, so the position in the message counts leading blanks too.
    if (const std::optional<int> position = AmountFailure(ToWindows1252(betrag))) {
        *reason = QStringLiteral("Betrag „%1“ ist kein Betrag (Fehler an Stelle %2)")
                      .arg(QuotedText(betrag))
                      .arg(*position);
        return std::nullopt;
    }
    // What the form prints as euros: digits, the points grouping thousands.
    QString whole;
    int cents_part = 0;
    if (!SplitAmount(trimmed, &whole, &cents_part)) {
        *reason = QStringLiteral(
                      "Betrag „%1“ ist für eine Überweisung nicht eindeutig (erlaubt: "
                      "1234,56 oder 1.234,56)")
                      .arg(QuotedText(betrag));
        return std::nullopt;
    }
    // Leading zeros must not count against the nine digits below: "0001234" becomes "1234". The
    // last digit stays, so "0,50" keeps its "0".
    while (whole.size() > 1 && whole.startsWith(u'0')) {
        whole.remove(0, 1);
    }
    // Testing the length before the conversion keeps toLongLong and the multiplication far from
    // overflow.
    if (whole.size() > 9) {
        *reason =
            QStringLiteral("Betrag „%1“ ist größer als 999.999.999,99 EUR").arg(QuotedText(betrag));
        return std::nullopt;
    }
    const qint64 cents = whole.toLongLong() * 100 + cents_part;
    // Nine digits and two for the cents reach kMostCents at most, so only "0,00" fails here; that
    // is why the message speaks of too small an amount.
    if (cents < 1 || cents > kMostCents) {
        *reason = QStringLiteral("Betrag „%1“ ist kleiner als 0,01 EUR").arg(QuotedText(betrag));
        return std::nullopt;
    }
    return cents;
}

// The cents are padded to two digits: 123405 gives "1234,05". Expects an amount that is not
// negative.
QString BetragFromCents(qint64 cents) {
    return QStringLiteral("%1,%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}

QString SepaAmountText(qint64 cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}
