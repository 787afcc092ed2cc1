/*
 * Takes the singular only for exactly 1, so 0 and -1 get the plural: 0 gives "0 Datensätze", 1 "1
 * Datensatz".
 */
#include "CountText.h"

QString CountText(qint64 count, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

QString SecondCount(qint64 seconds) {
    return CountText(seconds, QStringLiteral("Sekunde"), QStringLiteral("Sekunden"));
}

QString RecordCount(qint64 count) {
    return CountText(count, QStringLiteral("Datensatz"), QStringLiteral("Datensätze"));
}
