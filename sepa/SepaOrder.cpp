#include "SepaOrder.h"

#include "QuotedText.h"

#include "AccountCheck.h"
#include "BankCalendar.h"
#include "Money.h"
#include "SepaText.h"

namespace {

constexpr int kMostName = 70;
constexpr int kMostPurpose = 140;

QString Purpose(const PaymentRecord& record) {
    const QString reference = record[PaymentField::Kunden_Ref].trimmed();
    const QString zweck = record[PaymentField::Zweck].trimmed();
    return reference.isEmpty() ? zweck : (reference + u' ' + zweck).trimmed();
}

// Why a name cannot go into the file, or nothing.
QString NameRefusal(const QString& caption, const QString& sepa_name) {
    if (sepa_name.isEmpty()) {
        return QStringLiteral("%1 fehlt").arg(caption);
    }
    if (sepa_name.size() > kMostName) {
        return QStringLiteral("%1 ist länger als %2 Zeichen").arg(caption).arg(kMostName);
    }
    return {};
}

// The account as an IBAN, or why it cannot go into the file.
QString CheckIban(const QString& caption, const QString& account, QString* iban) {
    *iban = CheckedIban(account);
    if (!iban->isEmpty()) {
        return {};
    }
    if (account.trimmed().isEmpty()) {
        return QStringLiteral("%1 fehlt").arg(caption);
    }
    const QString problem = IbanProblem(account);
    if (!problem.isEmpty()) {
        return QStringLiteral("%1: %2").arg(caption, problem);
    }
    return QStringLiteral("%1 „%2“ ist keine IBAN").arg(caption, QuotedText(account.trimmed()));
}

}  // namespace

QDate OrderDate(const QString& leer) {
    // "dd.MM.yy" or "dd.MM.yyyy", read by hand: this runs for every record
    // of a table when the orders of a day are looked for.
    const QString text = leer.trimmed();
    if ((text.size() != 8 && text.size() != 10) || text[2] != u'.' || text[5] != u'.') {
        return {};
    }
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 3, 6};
    const int ends[3] = {2, 5, static_cast<int>(text.size())};
    for (int part = 0; part < 3; ++part) {
        for (int i = starts[part]; i < ends[part]; ++i) {
            if (!text[i].isDigit()) {
                return {};
            }
            parts[part] = parts[part] * 10 + text[i].digitValue();
        }
    }
    // Two-digit years are this century's: the program was first used in it.
    const int year = text.size() == 8 ? 2000 + parts[2] : parts[2];
    return QDate(year, parts[1], parts[0]);
}

namespace {

// The countries of the European Economic Area, whose payees a SEPA transfer
// reaches by IBAN alone, and the other countries of the SEPA area, whose
// payees need the BIC as well.
const QStringList kEeaCountries = {
    QStringLiteral("AT"), QStringLiteral("BE"), QStringLiteral("BG"), QStringLiteral("HR"),
    QStringLiteral("CY"), QStringLiteral("CZ"), QStringLiteral("DK"), QStringLiteral("EE"),
    QStringLiteral("FI"), QStringLiteral("FR"), QStringLiteral("DE"), QStringLiteral("GR"),
    QStringLiteral("HU"), QStringLiteral("IE"), QStringLiteral("IT"), QStringLiteral("LV"),
    QStringLiteral("LT"), QStringLiteral("LU"), QStringLiteral("MT"), QStringLiteral("NL"),
    QStringLiteral("PL"), QStringLiteral("PT"), QStringLiteral("RO"), QStringLiteral("SK"),
    QStringLiteral("SI"), QStringLiteral("ES"), QStringLiteral("SE"), QStringLiteral("IS"),
    QStringLiteral("LI"), QStringLiteral("NO"), QStringLiteral("GI")};
const QStringList kOtherSepaCountries = {
    QStringLiteral("CH"), QStringLiteral("GB"), QStringLiteral("MC"), QStringLiteral("SM"),
    QStringLiteral("VA"), QStringLiteral("AD"), QStringLiteral("AL"), QStringLiteral("ME"),
    QStringLiteral("MD"), QStringLiteral("MK")};

// Territories whose banks use another country's IBAN but are outside the EEA.
const QStringList kOtherSepaTerritories = {QStringLiteral("JE"), QStringLiteral("GG"),
                                           QStringLiteral("IM"), QStringLiteral("PM")};

// Why a payee with this IBAN and BIC field cannot be paid by a SEPA
// transfer; empty when it can.
QString SepaAreaRefusal(const QString& iban, const QString& bic_field) {
    const QString country = iban.left(2);
    if (kEeaCountries.contains(country)) {
        return {};
    }
    if (!kOtherSepaCountries.contains(country)) {
        return QStringLiteral("Konto-Nr. des Empfängers: %1 gehört nicht zum SEPA-Raum")
            .arg(country);
    }
    if (CheckedBic(bic_field).isEmpty()) {
        return bic_field.trimmed().isEmpty()
                   ? QStringLiteral("Bankleitzahl: ein Empfänger in %1 braucht die BIC")
                         .arg(country)
                   : QStringLiteral(
                         "Bankleitzahl: „%1“ ist keine BIC, und ein Empfänger in %2 "
                         "braucht sie")
                         .arg(QuotedText(bic_field.trimmed()), country);
    }
    return {};
}

}  // namespace

bool NeedsDebtorAddress(const QString& creditor_iban, const QString& creditor_bic) {
    const QString bic_country = creditor_bic.mid(4, 2).toUpper();
    return kOtherSepaCountries.contains(creditor_iban.left(2).toUpper()) ||
           kOtherSepaCountries.contains(bic_country) || kOtherSepaTerritories.contains(bic_country);
}

SepaOrder MapSepaOrder(const PaymentRecord& record, qint64 rowid, QDate today,
                       std::optional<QDate> execution) {
    SepaTransfer transfer;
    transfer.record = record;
    transfer.rowid = rowid;
    transfer.creditor_name = SepaText(record[PaymentField::Emp_Name]);
    transfer.debtor_name = SepaText(record[PaymentField::Inhaber]);
    // An RF creditor reference standing alone (from an invoice's GiroCode)
    // goes as the structured reference the payee's bank matches by.
    if (IsCreditorReference(Purpose(record))) {
        transfer.creditor_reference = CompactCreditorReference(Purpose(record));
    } else {
        transfer.purpose = SepaText(Purpose(record));
    }
    QString amount_refusal;
    const std::optional<Money> amount = OrderAmount(record[PaymentField::Betrag], &amount_refusal);
    const QString refusals[] = {
        NameRefusal(QStringLiteral("Name des Empfängers"), transfer.creditor_name),
        CheckIban(QStringLiteral("Konto-Nr. des Empfängers"), record[PaymentField::Emp_Konto],
                  &transfer.creditor_iban),
        amount_refusal,
        transfer.purpose.size() > kMostPurpose
            ? QStringLiteral("Verwendungszweck ist länger als %1 Zeichen").arg(kMostPurpose)
            : QString(),
        NameRefusal(QStringLiteral("Name des Kontoinhabers"), transfer.debtor_name),
        CheckIban(QStringLiteral("Konto-Nr. des Kontoinhabers"), record[PaymentField::Konto],
                  &transfer.debtor_iban),
    };
    QStringList reasons;
    for (const QString& refusal : refusals) {
        if (!refusal.isEmpty()) {
            reasons << refusal;
        }
    }
    if (!reasons.isEmpty()) {
        return {std::nullopt, reasons.join(QStringLiteral("; "))};
    }
    if (const QString refusal =
            SepaAreaRefusal(transfer.creditor_iban, record[PaymentField::Emp_Bankleitz]);
        !refusal.isEmpty()) {
        return {std::nullopt, refusal};
    }
    transfer.cents = amount->cents;
    transfer.creditor_bic = CheckedBic(record[PaymentField::Emp_Bankleitz]);
    const QString reference = record[PaymentField::Kunden_Ref].trimmed();
    const QString ident = record[PaymentField::Ident].trimmed();
    transfer.end_to_end_id = IsSepaReference(reference) ? reference
                             : IsSepaReference(ident)   ? ident
                                                        : QStringLiteral("NOTPROVIDED");
    // A day the banks do not work (a Saturday, a holiday) is no execution
    // date: the next working day is.
    if (execution) {
        transfer.execution = BankWorkingDayFrom(*execution);
    } else {
        const QDate dated = OrderDate(record[PaymentField::Leer]);
        transfer.execution = BankWorkingDayFrom(dated.isValid() && dated >= today ? dated : today);
    }
    return {transfer, {}};
}

QStringList SepaTextChanges(const SepaTransfer& transfer) {
    const struct {
        const char16_t* caption;
        QString stored;
        QString sent;
    } texts[] = {
        {u"Empfänger", transfer.record[PaymentField::Emp_Name].trimmed(), transfer.creditor_name},
        {u"Verwendungszweck", Purpose(transfer.record),
         transfer.creditor_reference.isEmpty() ? transfer.purpose : transfer.creditor_reference},
        {u"Kontoinhaber", transfer.record[PaymentField::Inhaber].trimmed(), transfer.debtor_name},
    };
    QStringList changes;
    for (const auto& text : texts) {
        if (text.stored != text.sent) {
            changes << QStringLiteral("%1: „%2“ wird „%3“")
                           .arg(QString::fromUtf16(text.caption), QuotedText(text.stored, 200),
                                QuotedText(text.sent, 200));
        }
    }
    return changes;
}
