/*
 * Fills in the part of a journal entry that one output's orders share, and words in German what
 * the journal and the bank say of an earlier output. AlreadyOutQuestion joins how the order went
 * out, what became of it at the bank and what has changed since. AskOutAgain puts such a text
 * under AlreadyOutCaption and lets AgainByDefault choose the preselected answer. ShownState and
 * PrintsList word the same entries for lists. Nothing is kept between calls: each text depends on
 * the entry and order passed in.
 */
#include "JournalTexts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include "Clock.h"
#include "Money.h"
#include "QuotedText.h"
#include "SepaReasons.h"

namespace {

// Takes the real user id, not the effective one. getpwuid points into storage that a later call
// may overwrite, so the name is copied into a QString at once. A user id without a passwd entry
// gives its number as text, so the journal still names someone.
QString LoginName() {
    if (const passwd* user = ::getpwuid(::getuid())) {
        return QString::fromLocal8Bit(user->pw_name);
    }
    return QString::number(::getuid());
}

// SepaDestination writes this prefix and KindOfDestination looks for it, trailing space included.
// Entries already in a journal carry it too, so changing it would make their Ziel read as a print.
const QString kSepaDestinationPrefix = QStringLiteral("SEPA-Datei ");

}  // namespace

QString JournalUserName() {
    return LoginName();
}

// A relative path is completed from the current directory, so the entry still names the place
// after the program has moved on. The file need not exist yet.
QString SepaDestination(const QString& path) {
    return kSepaDestinationPrefix + QFileInfo(path).absoluteFilePath();
}

// The match is case-sensitive and tells only two kinds apart: a GiroCode cannot be recognised from
// its Ziel here and comes out as Print.
OutputKind KindOfDestination(const QString& destination) {
    return destination.startsWith(kSepaDestinationPrefix) ? OutputKind::SepaFile
                                                          : OutputKind::Print;
}

QString Sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The order's own fields (ident, amount, date, payee) are not set here; the caller has to add them
// for each order.
JournalEntry OutputEntry(OutputKind kind, const QString& destination, const QString& sha256) {
    // The clock is read once, so that the UTC and the local time name the same moment.
    const QDateTime now = Clock::Current().Now();
    JournalEntry entry;
    // The ISO text of a UTC time ends in Z. AlreadyOutQuestion relies on that when it parses the
    // text and turns it back into local time.
    entry.time_utc = now.toUTC().toString(Qt::ISODate);
    entry.time_local = now.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    entry.kind = kind;
    entry.destination = destination;
    entry.user = JournalUserName();
    entry.host = QSysInfo::machineHostName();
    entry.sha256 = sha256;
    return entry;
}

QString JournalFailureMessage(const QString& not_done, const QString& reason) {
    // Both values go in with a single arg call. Chained calls would also fill a "%1" that happens
    // to stand in the error's text.
    return QStringLiteral("%1, denn das Druckprotokoll ließ sich nicht lesen oder schreiben: %2")
        .arg(not_done, reason);
}

namespace {

// "Nochmals drucken?" as it follows "Trotzdem": "nochmals drucken?".
QString AfterTrotzdem(const QString& again) {
    // front() must not be called on an empty string, so an empty question is returned as it is.
    return again.isEmpty() ? again : again.front().toLower() + again.mid(1);
}

// "Datum 15.12.26", or "ohne Datum".
QString ShownDate(const QString& leer) {
    return leer.trimmed().isEmpty() ? QStringLiteral("ohne Datum")
                                    : QStringLiteral("Datum ") + leer;
}

// Blank and empty values both read "(leer)", so a change to or from nothing stays visible in
// ChangesSince.
QString ShownValue(const QString& value) {
    return value.trimmed().isEmpty() ? QStringLiteral("(leer)")
                                     : u'„' + QuotedText(value.trimmed()) + u'“';
}

// What differs between the order now and what went out for last:
// "Betrag 12,50 → 1.234,56; Datum 17.12.26 → 18.12.26", "" when nothing.
QString ChangesSince(const JournalOrder& order, const JournalEntry& last) {
    QStringList changes;
    // Compares the stored texts without outer spaces, so padding alone is no change, while the
    // shown forms are passed separately. It compares spelling, not value.
    const auto compare = [&](const QString& what, const QString& then, const QString& now,
                             const QString& shown_then, const QString& shown_now) {
        if (then.trimmed() != now.trimmed()) {
            changes << QStringLiteral("%1 %2 → %3").arg(what, shown_then, shown_now);
        }
    };
    compare(QStringLiteral("Ident"), last.ident, order.ident, ShownValue(last.ident),
            ShownValue(order.ident));
    compare(QStringLiteral("Betrag"), last.betrag, order.betrag, ShownAmount(last.betrag),
            ShownAmount(order.betrag));
    // Dates are shown by ShownValue and so stand in quotation marks, and a date removed since
    // reads "(leer)".
    compare(QStringLiteral("Datum"), last.leer, order.leer, ShownValue(last.leer),
            ShownValue(order.leer));
    // Name and IBAN only where both are known: older entries lack the IBAN.
    if (!order.name.isEmpty() && !last.name.isEmpty()) {
        compare(QStringLiteral("Empfänger"), last.name, order.name, ShownValue(last.name),
                ShownValue(order.name));
    }
    if (!order.iban.isEmpty() && !last.creditor_iban.isEmpty()) {
        // The IBANs are compared as they stand: a space inside one of them would count as a
        // change.
        compare(QStringLiteral("IBAN"), last.creditor_iban, order.iban, last.creditor_iban,
                order.iban);
    }
    // An empty result is what makes AlreadyOutQuestion choose its wording for an unchanged order.
    return changes.join(QStringLiteral("; "));
}

}  // namespace

QString AlreadyOutQuestion(const JournalOrder& order, const JournalEntry& last,
                           const QString& again) {
    // A time that cannot be parsed gives an invalid QDateTime, whose day and time below come out
    // as empty texts.
    const QDateTime when = QDateTime::fromString(last.time_utc, Qt::ISODate).toLocalTime();
    QString how;
    switch (last.kind) {
        case OutputKind::SepaFile:
            how = !last.finished ? QStringLiteral(
                                       "möglicherweise als SEPA-Datei ausgegeben (das Schreiben "
                                       "der Datei wurde nicht zu Ende gemeldet)")
                                 : QStringLiteral("als SEPA-Datei ausgegeben");
            break;
        case OutputKind::GiroCode:
            how = !last.finished ? QStringLiteral(
                                       "möglicherweise als GiroCode ausgegeben (die Ausgabe wurde "
                                       "nicht zu Ende gemeldet)")
                                 : QStringLiteral("als GiroCode ausgegeben");
            break;
        default:
            how = !last.finished
                      ? QStringLiteral(
                            "möglicherweise gedruckt (der Druck wurde nicht zu Ende gemeldet)")
                      : QStringLiteral("gedruckt");
            break;
    }
    // "bereits" is kept for outputs that still stand: a finished print that was booked reads
    // "bereits gedruckt", a rejected one "gedruckt, von der Bank aber am … abgelehnt". The
    // comparison rests on the order of FateKind, where values from Rejected up mean refused or
    // sent back.
    if (last.finished && !(last.fate && last.fate->kind >= FateKind::Rejected)) {
        how = QStringLiteral("bereits ") + how;
    }
    QString then;
    QString ask = again;
    if (last.fate) {
        const BankNote& fate = *last.fate;
        const QString on = ShownFateDate(fate);
        // The colon belongs to the reason, so that without one nothing is left dangling: AC04
        // gives ": Konto erloschen (AC04)", no reason gives "".
        const QString why =
            fate.reason.isEmpty() ? QString() : QStringLiteral(": ") + SepaReasonText(fate.reason);
        switch (fate.kind) {
            case FateKind::Executed:
                then = QStringLiteral(" und von der Bank am %1 ausgeführt").arg(on);
                ask = QStringLiteral("Trotzdem ") + AfterTrotzdem(again);
                break;
            case FateKind::Booked:
                then = QStringLiteral(" und laut Kontoauszug am %1 gebucht").arg(on);
                ask = QStringLiteral("Trotzdem ") + AfterTrotzdem(again);
                break;
            case FateKind::Rejected:
                then = QStringLiteral(", von der Bank aber am %1 abgelehnt%2").arg(on, why);
                // Nothing was paid in the end, so the question drops "Trotzdem" and the caller's
                // wording. An empty again stays empty, and the text then ends without a question.
                ask = again.isEmpty() ? again : QStringLiteral("Neu ausgeben?");
                break;
            case FateKind::Returned:
                then = QStringLiteral(", ist laut Kontoauszug am %1 aber zurückgekommen%2")
                           .arg(on, why);
                ask = again.isEmpty() ? again : QStringLiteral("Neu ausgeben?");
                break;
            case FateKind::NameChecked:
                break;  // never decisive
        }
    }
    // What the bank said of the payee's name comes with it: after a name
    // that did not match, the order never goes out again unnoticed.
    if (const std::optional<NameCheckNote> check =
            last.name_check ? NameCheckOf(*last.name_check) : std::nullopt) {
        // Appended to then, so it follows the bank's fate if there is one and otherwise comes
        // straight after how.
        then += QStringLiteral(" (Namensprüfung der Bank: %1)").arg(ShownNameCheck(*check));
    }
    const QString day = when.toString(QStringLiteral("dd.MM.yyyy"));
    const QString time = when.toString(QStringLiteral("HH:mm"));
    const QString changes = ChangesSince(order, last);
    // Ident, amount and date in the main sentence come from last; the order's present values
    // appear only in the list of changes.
    if (!changes.isEmpty()) {
        // The same order, changed since: what went out is what counts.
        return QStringLiteral(
                   "Ident %1 wurde am %2 um %3 mit %4 (%5) %6%7. Seither geändert: %8. "
                   "%9")
            .arg(last.ident.trimmed().isEmpty() ? QStringLiteral("(leer)") : last.ident.trimmed(),
                 day, time, ShownAmount(last.betrag), ShownDate(last.leer), how, then, changes, ask)
            .trimmed();
    }
    // Ident, amount and date match those of last here apart from outer spaces, so the order's own
    // values can describe what went out.
    return QStringLiteral("Diese Anordnung (Ident %1, %2, %3) wurde am %4 um %5 %6%7. %8")
        .arg(QuotedText(order.ident), ShownAmount(order.betrag), ShownDate(order.leer), day, time,
             how, then, ask);
}

QString ReprintQuestion(const JournalOrder& order, const JournalEntry& last) {
    return AlreadyOutQuestion(order, last, QStringLiteral("Nochmals drucken?"));
}

// The bank's word decides the caption only for a finished entry. Executed has no caption of its
// own and, like an unfinished entry, falls through to the kind of output.
QString AlreadyOutCaption(const JournalEntry& last) {
    if (last.fate && last.finished) {
        switch (last.fate->kind) {
            case FateKind::Booked:
                return QStringLiteral("Bereits gebucht");
            case FateKind::Rejected:
                return QStringLiteral("Von der Bank abgelehnt");
            case FateKind::Returned:
                return QStringLiteral("Zurückgekommen");
            case FateKind::Executed:
            case FateKind::NameChecked:
                break;
        }
    }
    switch (last.kind) {
        case OutputKind::SepaFile:
            return QStringLiteral("Bereits als SEPA-Datei ausgegeben");
        case OutputKind::GiroCode:
            return QStringLiteral("Bereits als GiroCode ausgegeben");
        default:
            return QStringLiteral("Bereits gedruckt");
    }
}

// Relies on the same FateKind order as AlreadyOutQuestion. An output never reported done is left
// out, whatever the bank said of it.
bool AgainByDefault(const JournalEntry& last) {
    return last.finished && last.fate && last.fate->kind >= FateKind::Rejected;
}

bool AskOutAgain(Dialogs& dialogs, const JournalEntry& last, const QString& text) {
    if (AgainByDefault(last)) {
        // The trailing 0 preselects "Ja", and the answer is the index of the choice taken, so 0
        // means "Ja" there too. Reordering the texts means changing both numbers.
        return dialogs.AskChoice(AlreadyOutCaption(last), text,
                                 {QStringLiteral("Ja"), QStringLiteral("Nein")}, 0) == 0;
    }
    return dialogs.AskYesNo(AlreadyOutCaption(last), text);
}

QString ShownState(const JournalEntry& entry) {
    // Comes first, so an unfinished entry shows only this, even when it has a fate or a name
    // check.
    if (!entry.finished) {
        return QStringLiteral("nicht zu Ende gemeldet");
    }
    QStringList said;
    if (entry.fate) {
        said << ShownFate(*entry.fate);
    }
    if (const std::optional<NameCheckNote> check =
            entry.name_check ? NameCheckOf(*entry.name_check) : std::nullopt) {
        said << ShownNameCheck(*check);
    }
    // Fate and name check are independent: either may stand alone, both are parted by "; ", and
    // with neither the result is empty.
    return said.join(QStringLiteral("; "));
}

// The rows keep the order of prints, while the note promises the newest first, so the caller must
// pass them sorted that way.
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
    // Each row below fills these eight columns by position; a column added or moved here has to
    // change there as well.
    list.headers = {QStringLiteral("Gedruckt am"), QStringLiteral("Betrag"),
                    QStringLiteral("Datum"),       QStringLiteral("Ziel"),
                    QStringLiteral("Bank"),        QStringLiteral("Benutzer"),
                    QStringLiteral("Rechner"),     QStringLiteral("Meldung der Bank")};
    for (const JournalEntry& print : prints) {
        // Without a fate the Bank and Meldung cells are empty texts rather than left out, which
        // keeps the later cells under their headers.
        list.rows.push_back({ShownPrintTime(print), ShownAmount(print.betrag), print.leer,
                             print.destination, print.fate ? ShownFate(*print.fate) : QString(),
                             print.user, print.host, print.fate ? print.fate->source : QString()});
    }
    return list;
}
