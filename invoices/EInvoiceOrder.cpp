/*
 * Decides whether a parsed invoice may become a bank transfer, builds the payment order from it
 * and describes it to the user. EInvoiceRefusal has to come first: OrderFromEInvoice repeats none
 * of its checks and would write an unreadable amount as zero. Refusal, order and description all
 * take the amount from DueCents, so they cannot disagree about it. Nothing here changes the
 * invoice.
 */
#include "EInvoiceOrder.h"

#include <QRegularExpression>
#include <QStringList>

#include "AccountCheck.h"
#include "Money.h"
#include "QuotedText.h"

namespace {

// Type codes (UNTDID 1001) of documents by which the seller owes money.
const QStringList kCreditNoteCodes = {
    QStringLiteral("81"),  QStringLiteral("83"),  QStringLiteral("261"), QStringLiteral("262"),
    QStringLiteral("296"), QStringLiteral("308"), QStringLiteral("381"), QStringLiteral("396"),
    QStringLiteral("420"), QStringLiteral("458"), QStringLiteral("532")};
// Payment means (UNTDID 4461): direct debit, card, and what a transfer is.
const QStringList kDirectDebitMeans = {QStringLiteral("49"), QStringLiteral("59")};
const QStringList kCardMeans = {QStringLiteral("48"), QStringLiteral("54"), QStringLiteral("55")};
const QStringList kTransferMeans = {
    QStringLiteral("1"),  QStringLiteral("30"), QStringLiteral("31"), QStringLiteral("42"),
    QStringLiteral("57"), QStringLiteral("58"), QStringLiteral("ZZZ")};

// Codes are compared as exact strings, so "030" would not count as "30". An invoice without
// payment means gives false for every list.
bool AnyMeans(const EInvoice& invoice, const QStringList& codes) {
    for (const QString& means : invoice.means) {
        if (codes.contains(means)) {
            return true;
        }
    }
    return false;
}

// The result only chooses the wording of the message about a missing account. An empty name stands
// for any other profile and does not itself lead to a refusal.
QString ProfileName(const QString& profile) {
    const QString lower = profile.toLower();
    if (lower.contains(QStringLiteral("minimum"))) {
        return QStringLiteral("MINIMUM");
    }
    if (lower.contains(QStringLiteral("basicwl"))) {
        return QStringLiteral("BASIC WL");
    }
    return {};
}

// The space goes before each group but the first, so none is left at the end. A German IBAN of 22
// characters gives five groups of four and a last one of two, as mid stops at the end of the text.
QString Grouped(const QString& iban) {
    QString grouped;
    for (qsizetype i = 0; i < iban.size(); i += 4) {
        grouped += (i > 0 ? QStringLiteral(" ") : QString()) + iban.mid(i, 4);
    }
    return grouped;
}

}  // namespace

std::optional<qint64> DueCents(const EInvoice& invoice) {
    return DecimalCents(invoice.due_amount);
}

// The first reason that applies is the one shown, so the order matters: how the invoice is paid
// and who owes the money come before currency, amount and account. A direct debit is thus reported
// as such even when it also names no account.
QString EInvoiceRefusal(const EInvoice& invoice) {
    if (invoice.mandate || AnyMeans(invoice, kDirectDebitMeans)) {
        return QStringLiteral("Diese Rechnung wird per Lastschrift eingezogen, nicht überweisen.");
    }
    if (invoice.card || AnyMeans(invoice, kCardMeans)) {
        return QStringLiteral("Diese Rechnung wird mit Karte bezahlt, nicht überweisen.");
    }
    // CII has no separate root for credit notes, so there only the type code tells.
    if (invoice.credit_note_root || kCreditNoteCodes.contains(invoice.type_code)) {
        return QStringLiteral(
                   "Dies ist eine Gutschrift (Nr. %1): das Geld kommt vom Verkäufer, nicht "
                   "überweisen.")
            .arg(invoice.number);
    }
    // A missing currency is refused as well, with nothing between the quotation marks.
    if (invoice.currency != QStringLiteral("EUR")) {
        return QStringLiteral(
                   "Diese Rechnung lautet auf „%1“, nicht auf Euro; überwiesen wird nur in Euro.")
            .arg(invoice.currency);
    }
    const std::optional<qint64> cents = DueCents(invoice);
    // The empty optional must be ruled out before cents is dereferenced. Negative amounts get past
    // this test and are caught by the next: -5000 cents is a proper amount, but there is nothing
    // to pay.
    if (!cents || *cents > kMostCents) {
        return QStringLiteral(
                   "Der fällige Betrag „%1“ der Rechnung ist kein Betrag in Euro und "
                   "Cent.")
            .arg(invoice.due_amount);
    }
    if (*cents <= 0) {
        return QStringLiteral("Auf dieser Rechnung ist nichts zu zahlen (fälliger Betrag %1).")
            .arg(Money{*cents}.Shown());
    }
    // An invoice that states no means is accepted. Where several are stated, one transfer code is
    // enough: "10" with "58" passes, "10" alone is refused. Card and direct debit codes have
    // already led to a refusal above, whatever stands beside them.
    if (!invoice.means.empty() && !AnyMeans(invoice, kTransferMeans)) {
        return QStringLiteral("Die Rechnung nennt als Zahlungsart „%1“, keine Überweisung.")
            .arg(invoice.means.front());
    }
    bool any_account = false;
    for (const InvoiceAccount& account : invoice.accounts) {
        // Entries without an account number are skipped, but one invalid IBAN refuses the whole
        // invoice, even when another account is valid.
        if (account.iban.isEmpty()) {
            continue;
        }
        any_account = true;
        if (CheckedIban(account.iban).isEmpty()) {
            // IbanProblem may have no explanation to give; the brackets are then left out.
            const QString problem = IbanProblem(account.iban);
            return QStringLiteral(
                       "Die Rechnung nennt das Konto „%1“, das keine gültige IBAN ist%2.")
                .arg(account.iban,
                     problem.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(problem));
        }
    }
    if (!any_account) {
        const QString profile = ProfileName(invoice.profile);
        return profile.isEmpty()
                   ? QStringLiteral(
                         "Die Rechnung nennt kein Konto (IBAN), auf das zu überweisen "
                         "wäre.")
                   : QStringLiteral(
                         "Die Rechnung ist im Profil %1 und nennt darum kein Konto "
                         "(IBAN), auf das zu überweisen wäre; das steht nur auf dem "
                         "Papier der Rechnung.")
                         .arg(profile);
    }
    return {};
}

QString PayeeName(const EInvoice& invoice) {
    return invoice.payee_name.isEmpty() ? invoice.seller_name : invoice.payee_name;
}

QString GermanDate(const QString& iso_date) {
    // Tests the shape only, not the calendar: "2026-13-40" becomes "40.13.2026".
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const QRegularExpressionMatch match = iso.match(iso_date);
    return match.hasMatch() ? QStringLiteral("%1.%2.%3")
                                  .arg(match.captured(3), match.captured(2), match.captured(1))
                            : iso_date;
}

// Call it only when EInvoiceRefusal gave an empty text, and with an account whose iban is not
// empty. Refusal skips accounts without one, so the list may still hold some.
PaymentRecord OrderFromEInvoice(const EInvoice& invoice, const InvoiceAccount& account,
                                const QString& today) {
    PaymentRecord order;
    order[PaymentField::Emp_Name] = PayeeName(invoice);
    order[PaymentField::Emp_Konto] = account.iban;
    order[PaymentField::Emp_Bankleitz] = account.bic;
    order[PaymentField::Betrag] = Money{DueCents(invoice).value_or(0)}.FormText();
    order[PaymentField::Kunden_Ref] =
        invoice.remittance.isEmpty() ? invoice.number : invoice.remittance;
    // With both dates this gives "Rechnung 4711 vom 01.12.2026, fällig 15.12.2026". A missing date
    // drops its part together with the words before it.
    QString purpose = QStringLiteral("Rechnung %1").arg(invoice.number);
    if (!invoice.issue_date.isEmpty()) {
        purpose += QStringLiteral(" vom %1").arg(GermanDate(invoice.issue_date));
    }
    if (!invoice.due_date.isEmpty()) {
        purpose += QStringLiteral(", fällig %1").arg(GermanDate(invoice.due_date));
    }
    order[PaymentField::Zweck] = purpose;
    // Stored as passed in; no date format is applied here.
    order[PaymentField::Leer] = today;
    return order;
}

QString ShownAccount(const InvoiceAccount& account) {
    return account.name.isEmpty()
               ? QStringLiteral("IBAN %1").arg(Grouped(account.iban))
               : QStringLiteral("IBAN %1 (%2)").arg(Grouped(account.iban), account.name);
}

QString EInvoiceDescription(const EInvoice& invoice) {
    // The three texts go into a single arg call, which replaces all places at once. With chained
    // calls, a "%2" inside the invoice number would itself be replaced.
    QStringList lines = {QStringLiteral("E-Rechnung (%1) Nr. %2 vom %3")
                             .arg(invoice.syntax == EInvoice::Syntax::Cii ? QStringLiteral("CII")
                                                                          : QStringLiteral("UBL"),
                                  invoice.number, GermanDate(invoice.issue_date)),
                         QStringLiteral("Verkäufer: %1").arg(QuotedText(invoice.seller_name, 70))};
    // The seller is listed either way; this line appears only when the invoice names a separate
    // payee, who is then the one PayeeName returns.
    if (!invoice.payee_name.isEmpty()) {
        lines << QStringLiteral("Zahlungsempfänger: %1").arg(QuotedText(invoice.payee_name, 70));
    }
    for (const InvoiceAccount& account : invoice.accounts) {
        lines << QStringLiteral("Konto: %1%2")
                     .arg(ShownAccount(account), account.bic.isEmpty()
                                                     ? QString()
                                                     : QStringLiteral(", BIC ") + account.bic);
    }
    // An amount that DueCents cannot read drops the whole line, due date included.
    if (const std::optional<qint64> cents = DueCents(invoice)) {
        lines << QStringLiteral("Fällig: %1%2")
                     .arg(Money{*cents}.Shown(),
                          invoice.due_date.isEmpty()
                              ? QString()
                              : QStringLiteral(" bis %1").arg(GermanDate(invoice.due_date)));
    }
    if (!invoice.remittance.isEmpty()) {
        lines << QStringLiteral("Verwendungszweck: %1").arg(QuotedText(invoice.remittance, 140));
    }
    return lines.join(u'\n');
}
