/*
 * Turns a payment order into the text lines of a GiroCode and reads such text back. Writing
 * gathers the problems of the single fields and reports them together; reading stops at the first
 * check that fails. Both sides rely on the position of a line, counted from 0: 4 is the BIC, 5 the
 * name, 6 the IBAN, 7 the amount, 9 the reference and 10 the text. What ParseGiroCode returns can
 * go on to OrderFromGiroCode to become a record, or to GiroCodeDescription to be shown.
 */
#include "GiroCode.h"

#include <QStringDecoder>
#include <QStringList>

#include "AccountCheck.h"
#include "Money.h"
#include "QuotedText.h"
#include "SepaText.h"

namespace {

// Counts bytes of the encoded payload. The four limits below are compared with QString::size() and
// so count UTF-16 units: an umlaut takes one of the 70 places in a name but two bytes of the 331
// in UTF-8.
constexpr int kMostPayload = 331;
constexpr int kMostName = 70;
constexpr int kMostText = 140;
constexpr int kMostReference = 35;
constexpr int kMostInformation = 70;

// The character sets a code may name, 1 to 8.
const char* const kCharsets[] = {"UTF-8",      "ISO-8859-1", "ISO-8859-2",  "ISO-8859-4",
                                 "ISO-8859-5", "ISO-8859-7", "ISO-8859-10", "ISO-8859-15"};

}  // namespace

QByteArray GiroCodePayload(const PaymentRecord& order, QString* reason) {
    // Converted before it is measured, so the limit applies to the name as it will stand in the
    // code, and a name of which nothing remains counts as missing.
    const QString name = SepaText(order[PaymentField::Emp_Name], SepaCharset::Basic);
    const QString iban = CheckedIban(order[PaymentField::Emp_Konto]);
    QStringList reasons;
    if (name.isEmpty()) {
        reasons << QStringLiteral("Name des Empfängers fehlt");
    } else if (name.size() > kMostName) {
        reasons << QStringLiteral("Name des Empfängers ist länger als %1 Zeichen").arg(kMostName);
    }
    if (iban.isEmpty()) {
        const QString problem = IbanProblem(order[PaymentField::Emp_Konto]);
        reasons << (problem.isEmpty()
                        ? QStringLiteral("Konto-Nr. des Empfängers „%1“ ist keine IBAN")
                              .arg(QuotedText(order[PaymentField::Emp_Konto].trimmed()))
                        : QStringLiteral("Konto-Nr. des Empfängers: %1").arg(problem));
    }
    // A blank amount is no error: its line stays empty and the code names no sum. Only an amount
    // that is filled in but refused by OrderAmount adds a reason.
    QString amount_refusal;
    std::optional<Money> amount;
    if (!order[PaymentField::Betrag].trimmed().isEmpty()) {
        amount = OrderAmount(order[PaymentField::Betrag], &amount_refusal);
        if (!amount) {
            reasons << amount_refusal;
        }
    }
    // A creditor reference alone goes as such; otherwise reference and
    // purpose go together as text, as in the SEPA file.
    const QString reference = order[PaymentField::Kunden_Ref].trimmed();
    // Exactly one of the two lines may be filled, since ParseGiroCode refuses a code with both. A
    // creditor reference with the purpose "Rechnung 12" is therefore not structured: both are
    // joined by a space in the text line, and the reference line stays empty.
    const bool structured =
        IsCreditorReference(reference) && order[PaymentField::Zweck].trimmed().isEmpty();
    const QString text =
        structured ? QString()
                   : SepaText(reference + u' ' + order[PaymentField::Zweck], SepaCharset::Basic);
    if (text.size() > kMostText) {
        reasons << QStringLiteral("Verwendungszweck ist länger als %1 Zeichen").arg(kMostText);
    }
    // From here on name and iban are known to be filled. The reason is written only on failure, so
    // a caller has to look at the returned bytes first.
    if (!reasons.isEmpty()) {
        *reason = reasons.join(QStringLiteral("; "));
        return {};
    }
    // The order of these lines is the format itself, so an unused field must keep its empty line.
    // Version 002 is what allows the BIC line to be empty; ParseGiroCode insists on a BIC for 001.
    const QStringList lines = {
        QStringLiteral("BCD"),
        QStringLiteral("002"),
        QStringLiteral("1"),
        QStringLiteral("SCT"),
        CheckedBic(order[PaymentField::Emp_Bankleitz]),
        name,
        iban,
        amount ? QStringLiteral("EUR") + amount->DecimalText() : QString(),
        QString(),
        structured ? CompactCreditorReference(reference) : QString(),
        text,
    };
    // Empty lines at the end are left out, as the standard allows.
    QByteArray payload = lines.join(u'\n').toUtf8();
    // Only the end is trimmed; empty lines between filled ones hold the later fields in place.
    // With no amount, reference or text, four line breaks go and the payload ends with the IBAN.
    while (payload.endsWith('\n')) {
        payload.chop(1);
    }
    // Measured last because only the trimmed UTF-8 bytes count. Fields that each keep their own
    // limit can still exceed this one together.
    if (payload.size() > kMostPayload) {
        *reason = QStringLiteral(
                      "Der Code wäre %1 Bytes lang; ein GiroCode darf höchstens %2 "
                      "haben")
                      .arg(payload.size())
                      .arg(kMostPayload);
        return {};
    }
    return payload;
}

std::optional<GiroCode> ParseGiroCode(const QByteArray& payload, QString* reason) {
    // Writes the reason and gives back nullopt, so each check below can refuse in a single return
    // statement. The pointer is written without a test and must not be null.
    const auto refuse = [reason](const QString& why) {
        *reason = why;
        return std::nullopt;
    };
    if (payload.size() > kMostPayload) {
        return refuse(QStringLiteral("Der Code ist %1 Bytes lang; ein GiroCode hat höchstens %2.")
                          .arg(payload.size())
                          .arg(kMostPayload));
    }
    // Lines may end in LF or CRLF; the carriage return is cut off here so that the exact
    // comparisons below hold for both.
    QList<QByteArray> raw = payload.split('\n');
    for (QByteArray& line : raw) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    // value() gives an empty entry for a line that is not there, so a payload cut short fails one
    // of the checks instead of reading past the list.
    if (raw.value(0) != "BCD") {
        return refuse(
            QStringLiteral("Der Code ist kein GiroCode (EPC-QR-Code einer Überweisung)."));
    }
    const QByteArray version = raw.value(1);
    if (version != "001" && version != "002") {
        return refuse(QStringLiteral("Der GiroCode hat die unbekannte Version „%1“.")
                          .arg(QuotedText(QString::fromLatin1(version))));
    }
    bool number = false;
    const int charset = raw.value(2).toInt(&number);
    if (!number || charset < 1 || charset > 8) {
        return refuse(QStringLiteral("Der GiroCode nennt einen unbekannten Zeichensatz („%1“).")
                          .arg(QuotedText(QString::fromLatin1(raw.value(2)))));
    }
    // The code counts character sets from 1, the table from 0: a 2 picks ISO-8859-1. The range
    // check above keeps the index inside the table.
    QStringDecoder decode(kCharsets[charset - 1]);
    QStringList lines;
    for (const QByteArray& line : raw) {
        lines << QString(decode(line)).trimmed();
    }
    // Bytes that are no text, or characters that act on a screen (escape
    // sequences that redraw a terminal, a bell, a form feed, NUL) would be
    // stored as they are: the code is refused instead.
    if (decode.hasError()) {
        return refuse(
            QStringLiteral("Der GiroCode enthält Bytes, die im angegebenen Zeichensatz "
                           "kein Text sind."));
    }
    // Each line is compared with its quoted form; its own length goes along as the limit, so that
    // a long line is not taken for a changed one. This covers lines that are not used further,
    // too.
    for (const QString& line : lines) {
        if (QuotedText(line, line.size()) != line) {
            return refuse(
                QStringLiteral("Der GiroCode enthält Steuerzeichen: „%1“.").arg(QuotedText(line)));
        }
    }
    if (lines.value(3) != QStringLiteral("SCT")) {
        return refuse(QStringLiteral("Der Code ist keine SEPA-Überweisung (Kennung „%1“ statt "
                                     "SCT).")
                          .arg(QuotedText(lines.value(3))));
    }
    GiroCode code;
    code.bic = lines.value(4);
    code.name = lines.value(5);
    code.iban = lines.value(6);
    code.reference = lines.value(9);
    code.text = lines.value(10);
    code.information = lines.value(11);
    if (!code.bic.isEmpty() && CheckedBic(code.bic).isEmpty()) {
        return refuse(
            QStringLiteral("Die BIC „%1“ im GiroCode ist keine BIC.").arg(QuotedText(code.bic)));
    }
    // A BIC that is present has passed its check by now, so only the missing one is left to
    // refuse, and only for version 001.
    if (version == "001" && code.bic.isEmpty()) {
        return refuse(QStringLiteral("Dem GiroCode der Version 001 fehlt die BIC."));
    }
    code.bic = code.bic.toUpper();
    if (code.name.isEmpty() || code.name.size() > kMostName) {
        return refuse(QStringLiteral("Der Name im GiroCode fehlt oder ist länger als %1 Zeichen.")
                          .arg(kMostName));
    }
    const QString checked = CheckedIban(code.iban);
    if (checked.isEmpty()) {
        const QString problem = IbanProblem(code.iban);
        return refuse(QStringLiteral("Die IBAN „%1“ im GiroCode stimmt nicht: %2.")
                          .arg(QuotedText(code.iban),
                               problem.isEmpty() ? QStringLiteral("keine IBAN") : problem));
    }
    // Replaces the text as scanned with the form CheckedIban returned, so the order and the
    // description both use the checked one.
    code.iban = checked;
    // An empty line leaves cents at 0, which the functions below read as "no amount".
    if (!lines.value(7).isEmpty()) {
        const std::optional<Money> amount = CodeAmount(lines.value(7));
        if (!amount) {
            return refuse(QStringLiteral("Der Betrag „%1“ im GiroCode ist kein Betrag in EUR von "
                                         "0.01 bis 999999999.99.")
                              .arg(QuotedText(lines.value(7))));
        }
        code.cents = amount->cents;
    }
    if (!code.reference.isEmpty() && !code.text.isEmpty()) {
        return refuse(
            QStringLiteral("Der GiroCode hat eine Referenz und einen Verwendungszweck; "
                           "erlaubt ist nur eines von beiden."));
    }
    if (code.reference.size() > kMostReference || code.text.size() > kMostText ||
        code.information.size() > kMostInformation) {
        return refuse(QStringLiteral("Ein Text im GiroCode ist zu lang (Referenz höchstens %1, "
                                     "Verwendungszweck höchstens %2 Zeichen).")
                          .arg(kMostReference)
                          .arg(kMostText));
    }
    return code;
}

// The note for the payer is not carried into the order; only GiroCodeDescription shows it.
PaymentRecord OrderFromGiroCode(const GiroCode& code, const QString& today) {
    PaymentRecord order;
    order[PaymentField::Emp_Name] = code.name;
    order[PaymentField::Emp_Konto] = code.iban;
    order[PaymentField::Emp_Bankleitz] = code.bic;
    // Without an amount Betrag stays as a new record has it, so the order does not claim a sum of
    // zero.
    if (code.cents > 0) {
        order[PaymentField::Betrag] = Money{code.cents}.FormText();
    }
    // A code carries a reference or a text: the reference stands where the
    // form has it, and goes into a SEPA file as structured reference.
    order[PaymentField::Kunden_Ref] = code.reference;
    order[PaymentField::Zweck] = code.text;
    order[PaymentField::Leer] = today;
    return order;
}

// Name and IBAN get a line in every case, the other fields only when filled. QuotedText receives
// the full length of each text so that the user sees all of it before deciding.
QString GiroCodeDescription(const GiroCode& code) {
    QStringList lines = {
        QStringLiteral("Empfänger: %1").arg(QuotedText(code.name, code.name.size())),
        QStringLiteral("IBAN: %1").arg(code.iban)};
    if (!code.bic.isEmpty()) {
        lines << QStringLiteral("BIC: %1").arg(code.bic);
    }
    if (code.cents > 0) {
        lines << QStringLiteral("Betrag: %1 EUR").arg(Money{code.cents}.FormText());
    }
    if (!code.reference.isEmpty()) {
        lines << QStringLiteral("Referenz: %1")
                     .arg(QuotedText(code.reference, code.reference.size()));
    }
    if (!code.text.isEmpty()) {
        lines
            << QStringLiteral("Verwendungszweck: %1").arg(QuotedText(code.text, code.text.size()));
    }
    if (!code.information.isEmpty()) {
        lines << QStringLiteral("Hinweis: %1")
                     .arg(QuotedText(code.information, code.information.size()));
    }
    return lines.join(u'\n');
}
