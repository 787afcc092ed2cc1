/*
 * Turns amount texts into whole cents and back, with separate rules for forms, transfers, codes
 * and XML. For a form, AmountFailure sets the last three characters aside and leaves the rest to
 * NumberRuleFailure, which reports 1-based positions. OrderAmount applies that rule first and then
 * SplitAmount, which wants plain euros and cents. CodeAmount and DecimalCents read texts with a
 * decimal point and do without the form's rule. Cents are put together from digit strings in
 * integer arithmetic, so nothing is rounded.
 */
#include "Money.h"

#include <algorithm>

#include <QRegularExpression>
#include <QStringView>

#include "QuotedText.h"
#include "Text.h"
#include "Windows1252.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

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
    // Four characters are the least that hold a euro digit, the separator and two cents. The
    // separator is found by counting from the end, so in "1.234,56" the first point is left to the
    // euro part "1.234".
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
    // A grouped amount has to end in a full group: "1.23,45" fails here with since_point at 2,
    // while "1234,56" has no point and skips that test.
    return !whole->isEmpty() && (!grouped || since_point == 3);
}

// Euros with points between the thousands: "1.234".
QString GroupedEuros(QString euros) {
    while (euros.size() > 1 && euros.startsWith(u'0')) {
        euros.remove(0, 1);
    }
    // Works from the right, so an inserted point does not shift the places still to come:
    // "1234567" gets its points at 4 and then at 1, giving "1.234.567".
    for (qsizetype at = euros.size() - 3; at > 0; at -= 3) {
        euros.insert(at, u'.');
    }
    return euros;
}

QString TwoDigits(qint64 cents) {
    return QStringLiteral("%1").arg(cents % 100, 2, 10, QChar(u'0'));
}

}  // namespace

QString Money::FormText() const {
    return QString::number(cents / 100) + u',' + TwoDigits(cents);
}

QString Money::DecimalText() const {
    return QString::number(cents / 100) + u'.' + TwoDigits(cents);
}

QString Money::Shown() const {
    return GroupedEuros(QString::number(cents / 100)) + u',' + TwoDigits(cents) +
           QStringLiteral(" EUR");
}

std::optional<int> NumberRuleFailure(const QByteArray& text) {
    const int n = static_cast<int>(text.size());
    if (n == 0) {
        return 1;
    }
    int i = 0;  // 0-based; positions reported are i + 1
    while (i < n && text[i] == ' ') {
        ++i;
    }
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    if (i == n) {
        return n + 1;
    }
    while (i < n && IsDigit(text[i])) {
        ++i;
    }
    if (i == n) {
        return std::nullopt;
    }
    // The return above leaves i < n, so text[i] is in range. Only one point is read: "1.234"
    // passes as a number with decimals, "1.234.567" fails at position 6.
    if (text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
        }
        if (i == n) {
            return std::nullopt;
        }
    }
    if (text[i] == 'E' || text[i] == 'e') {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (i == n || !IsDigit(text[i])) {
            return i + 1;
        }
        while (i < n && IsDigit(text[i])) {
            ++i;
        }
        if (i == n) {
            return std::nullopt;
        }
    }
    return i + 1;
}

std::optional<int> AmountFailure(const QByteArray& betrag) {
    const int n = static_cast<int>(betrag.size());
    if (n == 0) {
        return std::nullopt;
    }
    // For "12,50" the part checked is "12". As it starts at the first character, a failure
    // position in it holds for the whole text unchanged.
    if (auto failure = NumberRuleFailure(Substring(betrag, 1, n - 3))) {
        return failure;
    }
    // The euro part passed, so the text has at least four characters.
    if (betrag[n - 3] != ',' && betrag[n - 3] != '.') {
        return n - 2;
    }
    for (int i = n - 2; i < n; ++i) {
        if (!IsDigit(betrag[i])) {
            return i + 1;
        }
    }
    return std::nullopt;
}

std::optional<Money> OrderAmount(const QString& betrag, QString* reason) {
    const QString trimmed = betrag.trimmed();
    if (trimmed.isEmpty()) {
        *reason = QStringLiteral("kein Betrag");
        return std::nullopt;
    }
    // Checked untrimmed, so that positions count from the start of the text as given. Leading
    // spaces pass the rule, but a trailing one shifts the last three characters: "12,50 " fails at
    // position 3.
    if (const std::optional<int> position = AmountFailure(ToWindows1252(betrag))) {
        *reason = QStringLiteral("Betrag „%1“ ist kein Betrag (Fehler an Stelle %2)")
                      .arg(QuotedText(betrag))
                      .arg(*position);
        return std::nullopt;
    }
    // What the form prints as euros: digits, the points grouping thousands.
    QString whole;
    int cents_part = 0;
    // The form's rule also lets through "-12,50", "1E3,00" and "1.5,00"; SplitAmount turns them
    // away, since a transfer needs one plain reading.
    if (!SplitAmount(trimmed, &whole, &cents_part)) {
        *reason = QStringLiteral(
                      "Betrag „%1“ ist für eine Überweisung nicht eindeutig (erlaubt: "
                      "1234,56 oder 1.234,56)")
                      .arg(QuotedText(betrag));
        return std::nullopt;
    }
    while (whole.size() > 1 && whole.startsWith(u'0')) {
        whole.remove(0, 1);
    }
    if (whole.size() > 9) {
        *reason =
            QStringLiteral("Betrag „%1“ ist größer als 999.999.999,99 EUR").arg(QuotedText(betrag));
        return std::nullopt;
    }
    const qint64 cents = whole.toLongLong() * 100 + cents_part;
    // Nine digits of euros and two of cents make at most 99999999999, exactly kMostCents, so only
    // zero can fail here; that is why the message names just the lower bound.
    if (cents < 1 || cents > kMostCents) {
        *reason = QStringLiteral("Betrag „%1“ ist kleiner als 0,01 EUR").arg(QuotedText(betrag));
        return std::nullopt;
    }
    return Money{cents};
}

std::optional<Money> CodeAmount(const QString& text) {
    if (!text.startsWith(QStringLiteral("EUR")) || text.size() < 4) {
        return std::nullopt;
    }
    const QString number = text.mid(3);
    const qsizetype point = number.indexOf(u'.');
    const QString whole = point < 0 ? number : number.left(point);
    const QString fraction = point < 0 ? QString() : number.mid(point + 1);
    // Leading zeros count towards the nine digits here, unlike in OrderAmount. A point needs a
    // digit on both sides, so "EUR12." and "EUR.5" are refused.
    if (whole.isEmpty() || whole.size() > 9 || fraction.size() > 2 ||
        (point >= 0 && fraction.isEmpty())) {
        return std::nullopt;
    }
    for (const QChar c : whole + fraction) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
    }
    // Padding on the right makes a single decimal tenths: "EUR12.5" gives 1200 + 50 = 1250 cents,
    // where a bare 5 would count as five cents. An absent fraction becomes "00".
    const qint64 cents = whole.toLongLong() * 100 + fraction.leftJustified(2, u'0').toLongLong();
    if (cents < 1 || cents > kMostCents) {
        return std::nullopt;
    }
    return Money{cents};
}

QString ShownAmount(const QString& betrag) {
    static const QRegularExpression amount(QStringLiteral("^\\s*(\\d+)[,.](\\d\\d)\\s*$"));
    const auto match = amount.match(betrag);
    if (!match.hasMatch()) {
        return betrag.trimmed() + QStringLiteral(" EUR");
    }
    return GroupedEuros(match.captured(1)) + u',' + match.captured(2) + QStringLiteral(" EUR");
}

QString AmountProblem(const QString& betrag) {
    if (!AmountFailure(ToWindows1252(betrag))) {
        return {};
    }
    return QStringLiteral("Betrag mit Komma und zwei Nachkommastellen, z. B. 12,50");
}

std::optional<qint64> DecimalCents(const QString& text, QString* reason) {
    // Both values go in with one arg() call, so a "%2" inside the quoted text is not taken for a
    // place to fill.
    const auto refuse = [&](const char* why) -> std::optional<qint64> {
        if (reason) {
            *reason =
                QStringLiteral("Der Betrag „%1“ %2.").arg(QuotedText(text), QLatin1String(why));
        }
        return std::nullopt;
    };
    const bool negative = text.startsWith(u'-');
    const QString number = negative ? text.mid(1) : text;
    const qsizetype point = number.indexOf(u'.');
    const QString whole = point < 0 ? number : number.left(point);
    const QString part = point < 0 ? QString() : number.mid(point + 1);
    const auto digits = [](const QString& s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (whole.isEmpty() || whole.size() > 15 || !digits(whole) || !digits(part) ||
        (point >= 0 && part.isEmpty())) {
        return refuse("ist keine Zahl");
    }
    if (part.size() > 2 && part.mid(2).count(u'0') != part.size() - 2) {
        return refuse("hat mehr als zwei Nachkommastellen");
    }
    // Fifteen digits times 100 stay well within qint64. For "-1234.560" the padded part "56000" is
    // cut to "56", giving 123456, and the sign is put back last.
    const qint64 cents =
        whole.toLongLong() * 100 + (part + QStringLiteral("00")).left(2).toLongLong();
    return negative ? -cents : cents;
}
