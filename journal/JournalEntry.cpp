#include "JournalEntry.h"

std::vector<JournalEntry> Begun(std::vector<JournalEntry> entries) {
    for (JournalEntry& entry : entries) {
        entry.finished = false;
    }
    return entries;
}

QString ShownPrintTime(const JournalEntry& e) {
    return e.finished ? e.time_local : e.time_local + QStringLiteral(" (nicht zu Ende gemeldet)");
}

QString JournalDay(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"));
}

QDate OutputDay(const JournalEntry& entry) {
    return QDateTime::fromString(entry.time_utc, Qt::ISODate).toLocalTime().date();
}

bool IsOutputOf(const JournalEntry& entry, const JournalOrder& order, const QString& today) {
    if (!IsOutput(entry.kind)) {
        return false;
    }
    if (entry.ident == order.ident && entry.betrag == order.betrag && entry.leer == order.leer) {
        return true;
    }
    return order.rowid != 0 && entry.rowid == order.rowid &&
           (entry.leer == order.leer || entry.time_local.startsWith(today));
}
