#include "SepaAmount.h"

#include <QRegularExpression>

#include "AmountCheck.h"
#include "Windows1252.h"

namespace {

constexpr qint64 kMostCents = 99'999'999'999;

}  // namespace

std::optional<qint64> SepaCents(const QString& betrag, QString* reason) {
    const QString trimmed = betrag.trimmed();
    if (trimmed.isEmpty()) {
        *reason = QStringLiteral("kein Betrag");
        return std::nullopt;
    }
    if (const std::optional<int> position = AmountFailure(ToWindows1252(betrag))) {
        *reason = QStringLiteral("Betrag „%1“ ist kein Betrag (Fehler an Stelle %2)")
                      .arg(betrag)
                      .arg(*position);
        return std::nullopt;
    }
    // What the form prints as euros: digits, the points grouping thousands.
    static const QRegularExpression euros(
        QStringLiteral("^\\+?(\\d{1,3}(?:\\.\\d{3})+|\\d+)[,.](\\d\\d)$"));
    const QRegularExpressionMatch match = euros.match(trimmed);
    if (!match.hasMatch()) {
        *reason = QStringLiteral(
                      "Betrag „%1“ ist für eine Überweisung nicht eindeutig (erlaubt: "
                      "1234,56 oder 1.234,56)")
                      .arg(betrag);
        return std::nullopt;
    }
    QString whole = match.captured(1).remove(u'.');
    while (whole.size() > 1 && whole.startsWith(u'0')) {
        whole.remove(0, 1);
    }
    if (whole.size() > 9) {
        *reason = QStringLiteral("Betrag „%1“ ist größer als 999.999.999,99 EUR").arg(betrag);
        return std::nullopt;
    }
    const qint64 cents = whole.toLongLong() * 100 + match.captured(2).toLongLong();
    if (cents < 1 || cents > kMostCents) {
        *reason = QStringLiteral("Betrag „%1“ ist kleiner als 0,01 EUR").arg(betrag);
        return std::nullopt;
    }
    return cents;
}

QString SepaAmountText(qint64 cents) {
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}
