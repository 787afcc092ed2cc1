#include "JournalTexts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include "Clock.h"
#include "Money.h"

namespace {

QString UserName() {
    if (const passwd* user = ::getpwuid(::getuid())) {
        return QString::fromLocal8Bit(user->pw_name);
    }
    return QString::number(::getuid());
}

const QString kSepaDestinationPrefix = QStringLiteral("SEPA-Datei ");

}  // namespace

QString SepaDestination(const QString& path) {
    return kSepaDestinationPrefix + QFileInfo(path).absoluteFilePath();
}

OutputKind KindOfDestination(const QString& destination) {
    return destination.startsWith(kSepaDestinationPrefix) ? OutputKind::SepaFile
                                                          : OutputKind::Print;
}

QString Sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

JournalEntry OutputEntry(OutputKind kind, const QString& destination, const QString& sha256) {
    const QDateTime now = Clock::Current().Now();
    JournalEntry entry;
    entry.time_utc = now.toUTC().toString(Qt::ISODate);
    entry.time_local = now.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    entry.kind = kind;
    entry.destination = destination;
    entry.user = UserName();
    entry.host = QSysInfo::machineHostName();
    entry.sha256 = sha256;
    return entry;
}

QString JournalFailureMessage(const QString& not_done, const QString& reason) {
    return QStringLiteral("%1, denn das Druckprotokoll ließ sich nicht lesen oder schreiben: %2")
        .arg(not_done, reason);
}

QString AlreadyOutQuestion(const JournalOrder& order, const JournalEntry& last,
                           const QString& again) {
    const QDateTime when = QDateTime::fromString(last.time_utc, Qt::ISODate).toLocalTime();
    const QString& leer = order.leer;
    const QString date =
        leer.trimmed().isEmpty() ? QStringLiteral("ohne Datum") : QStringLiteral("Datum ") + leer;
    QString how;
    if (last.kind == OutputKind::SepaFile) {
        how = last.finished ? QStringLiteral("bereits als SEPA-Datei ausgegeben")
                            : QStringLiteral(
                                  "möglicherweise als SEPA-Datei ausgegeben (das Schreiben der "
                                  "Datei wurde nicht zu Ende gemeldet)");
    } else {
        how = last.finished ? QStringLiteral("bereits gedruckt")
                            : QStringLiteral(
                                  "möglicherweise gedruckt (der Druck wurde nicht zu Ende "
                                  "gemeldet)");
    }
    return QStringLiteral("Diese Anordnung (Ident %1, %2, %3) wurde am %4 um %5 %6. %7")
        .arg(order.ident, ShownAmount(order.betrag), date,
             when.toString(QStringLiteral("dd.MM.yyyy")), when.toString(QStringLiteral("HH:mm")),
             how, again);
}

QString ReprintQuestion(const JournalOrder& order, const JournalEntry& last) {
    return AlreadyOutQuestion(order, last, QStringLiteral("Nochmals drucken?"));
}

QString AlreadyOutCaption(const JournalEntry& last) {
    return last.kind == OutputKind::SepaFile ? QStringLiteral("Bereits als SEPA-Datei ausgegeben")
                                             : QStringLiteral("Bereits gedruckt");
}

ListRequest PrintsList(const QString& ident, const std::vector<JournalEntry>& prints) {
    ListRequest list;
    list.caption = QStringLiteral("Druckprotokoll");
    list.note =
        prints.empty()
            ? QStringLiteral(
                  "Diese Anordnung (Ident %1) wurde noch nicht gedruckt und in keine "
                  "SEPA-Datei ausgegeben.")
                  .arg(ident)
            : QStringLiteral("Drucke und SEPA-Dateien der Anordnung Ident %1, die neuesten zuerst:")
                  .arg(ident);
    list.headers = {QStringLiteral("Gedruckt am"), QStringLiteral("Betrag"),
                    QStringLiteral("Datum"),       QStringLiteral("Ziel"),
                    QStringLiteral("Benutzer"),    QStringLiteral("Rechner")};
    for (const JournalEntry& print : prints) {
        list.rows.push_back({ShownPrintTime(print), ShownAmount(print.betrag), print.leer,
                             print.destination, print.user, print.host});
    }
    return list;
}
