/*
 * Turns a bank's reason code into German text for the user. SepaReasonText trims the code, checks
 * its shape and then looks it up in the table that Reasons holds. The outcome is one of three:
 * wording with the code behind it, the bare code, or the input in quotation marks.
 */
#include "SepaReasons.h"

#include <QHash>
#include <QRegularExpression>

#include "QuotedText.h"

namespace {

// The codes the German banks name for credit transfers (rejects and
// returns), worded for the office that sent them.
const QHash<QString, QString>& Reasons() {
    // Built on the first call and then shared by all later ones. It is const, so handing out a
    // reference is enough and nothing is copied.
    static const QHash<QString, QString> reasons = {
        {QStringLiteral("AC01"), QStringLiteral("IBAN falsch")},
        {QStringLiteral("AC03"), QStringLiteral("IBAN des Empfängers ungültig")},
        {QStringLiteral("AC04"), QStringLiteral("Konto erloschen")},
        {QStringLiteral("AC06"), QStringLiteral("Konto gesperrt")},
        {QStringLiteral("AC13"), QStringLiteral("Kontoart des Auftraggebers ungültig")},
        {QStringLiteral("AG01"), QStringLiteral("Überweisung auf dieses Konto nicht erlaubt")},
        {QStringLiteral("AG02"), QStringLiteral("Geschäftsvorfall ungültig")},
        {QStringLiteral("AM04"), QStringLiteral("Deckung nicht ausreichend")},
        {QStringLiteral("AM05"), QStringLiteral("doppelt eingereicht")},
        {QStringLiteral("AM09"), QStringLiteral("Betrag falsch")},
        {QStringLiteral("BE04"), QStringLiteral("Anschrift des Empfängers fehlt oder ist falsch")},
        {QStringLiteral("CNOR"), QStringLiteral("Bank des Empfängers nicht erreichbar")},
        {QStringLiteral("CUST"), QStringLiteral("auf Wunsch des Auftraggebers")},
        {QStringLiteral("DNOR"), QStringLiteral("Bank des Auftraggebers nicht erreichbar")},
        {QStringLiteral("DUPL"), QStringLiteral("doppelte Zahlung")},
        {QStringLiteral("ED05"), QStringLiteral("Verrechnung gescheitert")},
        {QStringLiteral("FF01"), QStringLiteral("Dateiformat ungültig")},
        {QStringLiteral("FOCR"), QStringLiteral("zurück nach Rückrufantrag")},
        {QStringLiteral("MD07"), QStringLiteral("Kontoinhaber verstorben")},
        {QStringLiteral("MS02"),
         QStringLiteral("vom Empfänger abgelehnt, ohne Angabe von Gründen")},
        {QStringLiteral("MS03"), QStringLiteral("von der Bank abgelehnt, ohne Angabe von Gründen")},
        {QStringLiteral("NARR"), QStringLiteral("Grund im Text der Bank")},
        {QStringLiteral("RC01"), QStringLiteral("BIC falsch")},
        {QStringLiteral("RR01"),
         QStringLiteral("Konto oder Kennung des Auftraggebers fehlt (aufsichtsrechtliche Gründe)")},
        {QStringLiteral("RR02"),
         QStringLiteral(
             "Name oder Anschrift des Auftraggebers fehlt (aufsichtsrechtliche Gründe)")},
        {QStringLiteral("RR03"),
         QStringLiteral("Name oder Anschrift des Empfängers fehlt (aufsichtsrechtliche Gründe)")},
        {QStringLiteral("RR04"), QStringLiteral("aufsichtsrechtliche Gründe")},
        {QStringLiteral("SL01"),
         QStringLiteral("besondere Dienstleistung der Bank des Auftraggebers")},
        {QStringLiteral("TM01"), QStringLiteral("nach Annahmeschluss eingegangen")},
    };
    return reasons;
}

}  // namespace

// "AC04" gives "Konto erloschen (AC04)". "ZZ99" has the shape of a code but no entry and comes
// back as "ZZ99". "ac04" fails the pattern, because lower case is not accepted, and becomes "Grund
// „ac04“".
QString SepaReasonText(const QString& code) {
    // Static, so the pattern is compiled once. The anchors demand exactly four characters; without
    // them a longer text containing such a run would pass as a code.
    static const QRegularExpression plain(QStringLiteral("^[A-Z0-9]{4}$"));
    const QString trimmed = code.trimmed();
    if (!plain.match(trimmed).hasMatch()) {
        // Reached by an empty code as well, which would give empty quotation marks;
        // AlreadyOutQuestion therefore asks only when there is a reason.
        return QStringLiteral("Grund „%1“").arg(QuotedText(trimmed));
    }
    const auto known = Reasons().constFind(trimmed);
    // The code stays behind the wording, so that the user can still quote it to the bank.
    return known == Reasons().constEnd() ? trimmed : *known + QStringLiteral(" (") + trimmed + u')';
}
