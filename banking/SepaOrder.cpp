/*
 * Maps a payment record to a SEPA transfer, or to the reasons why it cannot be one. MapSepaOrder
 * converts the texts, runs every check, and fills in accounts, reference and date only when none
 * of them objects. SepaTextChanges later compares the record kept in the transfer with the
 * converted texts, to tell the user what the bank will see differently. Both build the purpose
 * with the same helper, so a difference can only come from the conversion.
 */
#include "SepaOrder.h"

#include "AccountCheck.h"
#include "BankCalendar.h"
#include "SepaAmount.h"
#include "SepaText.h"

namespace {

constexpr int kMostName = 70;
constexpr int kMostPurpose = 140;

QString Purpose(const PaymentRecord& record) {
    const QString reference = record[PaymentField::Kunden_Ref].trimmed();
    const QString zweck = record[PaymentField::Zweck].trimmed();
    // The customer reference goes in front, since both share the one purpose text. With an empty
    // Zweck the final trim removes the joining blank.
    return reference.isEmpty() ? zweck : (reference + u' ' + zweck).trimmed();
}

// Why a name cannot go into the file, or nothing.
QString NameRefusal(const QString& caption, const QString& sepa_name) {
    if (sepa_name.isEmpty()) {
        return QStringLiteral("%1 fehlt").arg(caption);
    }
    // A name that is too long is refused, not cut, and it is measured after conversion because
    // that is the text sent.
    if (sepa_name.size() > kMostName) {
        return QStringLiteral("%1 ist länger als %2 Zeichen").arg(caption).arg(kMostName);
    }
    return {};
}

// Why an account cannot go into the file, or nothing.
QString IbanRefusal(const QString& caption, const QString& account) {
    if (account.trimmed().isEmpty()) {
        return QStringLiteral("%1 fehlt").arg(caption);
    }
    // IbanProblem goes first as it can say what is wrong. An account it has nothing to say about
    // may still be no IBAN, which shows in CheckedIban being empty.
    const QString problem = IbanProblem(account);
    if (!problem.isEmpty()) {
        return QStringLiteral("%1: %2").arg(caption, problem);
    }
    if (CheckedIban(account).isEmpty()) {
        return QStringLiteral("%1 „%2“ ist keine IBAN").arg(caption, account.trimmed());
    }
    return {};
}

}  // namespace

// The four-digit year is tried first. "05.03.24" fails there, is read as 1924 by the second
// pattern and becomes 2024. For a text that fits neither pattern the date is invalid, which the
// caller has to test.
QDate OrderDate(const QString& leer) {
    const QString text = leer.trimmed();
    QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid()) {
        date = QDate::fromString(text, QStringLiteral("dd.MM.yy"));
        // Two-digit years are this century's: the program was first used in it.
        if (date.isValid() && date.year() < 2000) {
            date = date.addYears(100);
        }
    }
    return date;
}

SepaOrder MapSepaOrder(const PaymentRecord& record, qint64 rowid, QDate today,
                       std::optional<QDate> execution) {
    SepaTransfer transfer;
    transfer.record = record;
    transfer.rowid = rowid;
    transfer.creditor_name = SepaText(record[PaymentField::Emp_Name]);
    transfer.debtor_name = SepaText(record[PaymentField::Inhaber]);
    transfer.purpose = SepaText(Purpose(record));
    QString amount_refusal;
    // Must run before the list below is built, which copies amount_refusal; the text stays empty
    // when the amount is good.
    const std::optional<qint64> cents = SepaCents(record[PaymentField::Betrag], &amount_refusal);
    // All checks run even after one has failed, so the user sees every reason at once and not one
    // per attempt.
    const QString refusals[] = {
        NameRefusal(QStringLiteral("Name des Empfängers"), transfer.creditor_name),
        IbanRefusal(QStringLiteral("Konto-Nr. des Empfängers"), record[PaymentField::Emp_Konto]),
        amount_refusal,
        transfer.purpose.size() > kMostPurpose
            ? QStringLiteral("Verwendungszweck ist länger als %1 Zeichen").arg(kMostPurpose)
            : QString(),
        NameRefusal(QStringLiteral("Name des Kontoinhabers"), transfer.debtor_name),
        IbanRefusal(QStringLiteral("Konto-Nr. des Kontoinhabers"), record[PaymentField::Konto]),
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
    // cents has a value here, because SepaCents sets a reason whenever it returns nothing, and any
    // reason has ended the function above.
    transfer.cents = *cents;
    transfer.creditor_iban = CheckedIban(record[PaymentField::Emp_Konto]);
    // The BIC is no ground for refusal: when this is empty, the file simply names no creditor
    // bank.
    transfer.creditor_bic = CheckedBic(record[PaymentField::Emp_Bankleitz]);
    transfer.debtor_iban = CheckedIban(record[PaymentField::Konto]);
    const QString reference = record[PaymentField::Kunden_Ref].trimmed();
    const QString ident = record[PaymentField::Ident].trimmed();
    // The customer reference is preferred, then the Ident; NOTPROVIDED is the SEPA word for having
    // none.
    transfer.end_to_end_id = IsSepaReference(reference) ? reference
                             : IsSepaReference(ident)   ? ident
                                                        : QStringLiteral("NOTPROVIDED");
    if (execution) {
        transfer.execution = *execution;
    } else {
        const QDate dated = OrderDate(record[PaymentField::Leer]);
        // An order dated today or later keeps its date. With today the 10th, one dated the 12th
        // stays on the 12th, while one dated the 9th, or without a readable date, gets the day
        // BankWorkingDayFrom finds from the 10th. A date given in the request overrides this.
        transfer.execution = dated.isValid() && dated >= today ? dated : BankWorkingDayFrom(today);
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
        {u"Verwendungszweck", Purpose(transfer.record), transfer.purpose},
        {u"Kontoinhaber", transfer.record[PaymentField::Inhaber].trimmed(), transfer.debtor_name},
    };
    QStringList changes;
    for (const auto& text : texts) {
        // The stored texts were trimmed above, so blanks at the ends alone are not reported as a
        // change.
        if (text.stored != text.sent) {
            changes << QStringLiteral("%1: „%2“ wird „%3“")
                           .arg(QString::fromUtf16(text.caption), text.stored, text.sent);
        }
    }
    return changes;
}
