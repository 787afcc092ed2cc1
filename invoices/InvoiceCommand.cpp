/*
 * Turns the report on an invoice file into one payment order and puts it into the table. MadeOrder
 * picks the source: a readable e-invoice goes first and the QR codes are only compared with it;
 * they make the order themselves when the file held no invoice document, or when the user prefers
 * them in a conflict. A user's cancel comes back as nullopt and a file that gives no order throws
 * AppError, so either way InsertOrder is not reached. The payee's account is checked last, on the
 * finished order, and only with a store.
 */
#include "InvoiceCommand.h"

#include <QDir>
#include <QRegularExpression>

#include "AccountCheck.h"
#include "AccountConfirmation.h"
#include "AppError.h"
#include "Clock.h"
#include "EInvoiceOrder.h"
#include "GiroCode.h"
#include "InvoiceCodes.h"
#include "InvoiceFile.h"
#include "JournalTexts.h"
#include "Money.h"
#include "PaymentTable.h"
#include "Store.h"
#include "StoreJournal.h"

namespace {

// Goes last in a button list, so that the indexes before it match the codes or accounts on offer.
const QString kCancel = QStringLiteral("Abbrechen");

// Whether text names number as a word of its own: "R-4711" is not in
// "R-47110".
bool Mentions(const QString& text, const QString& number) {
    // The number is escaped so that its dots or brackets count as plain characters. Only letters
    // and digits next to it prevent a match: "4711" is found in "RE-4711/24", since the hyphen and
    // the slash end the word.
    const QRegularExpression word(QStringLiteral("(?<![\\p{L}\\p{N}])%1(?![\\p{L}\\p{N}])")
                                      .arg(QRegularExpression::escape(number)),
                                  QRegularExpression::CaseInsensitiveOption);
    return text.contains(word);
}

// Two missing names are not the same name; without the check for empty, an order without a payee
// would match an invoice without one. Runs of white space and upper or lower case make no
// difference.
bool SameName(const QString& a, const QString& b) {
    return !a.trimmed().isEmpty() &&
           a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

// Whether an order's payee is the invoice's: by name or by account.
bool SameParty(const EInvoice& invoice, const QString& name, const QString& account) {
    if (SameName(name, invoice.seller_name) || SameName(name, invoice.payee_name)) {
        return true;
    }
    // Only the order's account is compacted here; the invoice's IBANs are compared as they stand
    // and so must be compact already. An empty account matches nothing, because the invoice may
    // list accounts without an IBAN.
    const QString compact = CompactAccount(account);
    for (const InvoiceAccount& a : invoice.accounts) {
        if (!compact.isEmpty() && a.iban == compact) {
            return true;
        }
    }
    return false;
}

// "Müller GmbH, 1.234,56 EUR", as the choice between codes names one.
QString ShortName(const GiroCode& code) {
    // Zero cents means that the code names no amount; then the name stands alone.
    return code.cents > 0 ? QStringLiteral("%1, %2").arg(code.name, Money{code.cents}.Shown())
                          : code.name;
}

std::optional<InvoiceOrder> FromGiroCodes(Dialogs& dialogs, const QString& path,
                                          const InvoiceReport& read) {
    const InvoiceCodes found = ParsedGiroCodes(read.codes);
    const std::vector<GiroCode>& codes = found.codes;
    const QStringList& refusals = found.refusals;
    const QString shown = QDir::toNativeSeparators(path);
    // The reasons for refused codes reach the user only here. As soon as one code is usable, the
    // others are passed over in silence.
    if (codes.empty()) {
        throw AppError(
            refusals.isEmpty()
                ? QStringLiteral("In %1 ist keine E-Rechnung und kein GiroCode zu finden; es "
                                 "wurde nichts eingefügt.")
                      .arg(shown)
                : QStringLiteral("Auf %1 ist kein GiroCode, der sich übernehmen lässt: %2 Es "
                                 "wurde nichts eingefügt.")
                      .arg(shown, refusals.join(u' ')));
    }
    // A single code is taken without a question.
    size_t chosen = 0;
    if (codes.size() > 1) {
        QStringList buttons;
        for (const GiroCode& code : codes) {
            buttons << ShortName(code);
        }
        buttons << kCancel;
        const int answer = dialogs.AskChoice(
            QStringLiteral("Mehrere GiroCodes"),
            QStringLiteral("Auf der Rechnung stehen %1 GiroCodes. Welcher soll übernommen werden?")
                .arg(codes.size()),
            buttons, static_cast<int>(buttons.size() - 1));
        // Button and code share their index. With two codes, 0 and 1 choose, 2 is the cancel
        // button and ends here, as does a negative answer.
        if (answer < 0 || answer >= static_cast<int>(codes.size())) {
            return std::nullopt;
        }
        chosen = static_cast<size_t>(answer);
    }
    return InvoiceOrder{OrderFromGiroCode(codes[chosen], TodayText()),
                        GiroCodeDescription(codes[chosen])};
}

// The account to pay into: the only one, the one the command line named,
// or the one the user picks.
std::optional<InvoiceAccount> ChosenAccount(Dialogs& dialogs, const EInvoice& invoice,
                                            const QString& wanted) {
    // Accounts without an IBAN are dropped first, so that they neither count as a choice nor
    // appear as a button.
    std::vector<InvoiceAccount> accounts;
    for (const InvoiceAccount& account : invoice.accounts) {
        if (!account.iban.isEmpty()) {
            accounts.push_back(account);
        }
    }
    // An account named beforehand is binding: when the invoice does not list it, this throws
    // instead of falling back to the only account or to the question. It may be typed with spaces,
    // as it is compacted before the comparison.
    if (!wanted.isEmpty()) {
        for (const InvoiceAccount& account : accounts) {
            if (account.iban == CompactAccount(wanted)) {
                return account;
            }
        }
        throw AppError(QStringLiteral("Die Rechnung nennt das Konto %1 nicht; es wurde nichts "
                                      "eingefügt.")
                           .arg(wanted));
    }
    if (accounts.size() == 1) {
        return accounts.front();
    }
    QStringList buttons;
    for (const InvoiceAccount& account : accounts) {
        buttons << ShownAccount(account);
    }
    buttons << kCancel;
    const int answer = dialogs.AskChoice(
        QStringLiteral("Mehrere Konten"),
        QStringLiteral("Die Rechnung %1 nennt %2 Konten. Auf welches soll überwiesen werden?")
            .arg(invoice.number)
            .arg(accounts.size()),
        buttons, static_cast<int>(buttons.size() - 1));
    // The index counts in the filtered list, not in invoice.accounts; the cancel button lies just
    // past its end.
    if (answer < 0 || answer >= static_cast<int>(accounts.size())) {
        return std::nullopt;
    }
    return accounts[static_cast<size_t>(answer)];
}

// A GiroCode on the invoice that names another account or amount than its
// XML; nothing when every code agrees.
std::optional<GiroCode> DisagreeingCode(const InvoiceReport& read, const InvoiceAccount& account,
                                        qint64 cents) {
    // The first code that differs is returned, even when another one agrees. A code without an
    // amount is judged by its IBAN alone: against 11900 cents due, a code with 0 cents and the
    // same IBAN agrees, one with 11800 does not. Payloads that are no GiroCode are left out of the
    // comparison.
    for (const GiroCode& code : ParsedGiroCodes(read.codes).codes) {
        if (code.iban != account.iban || (code.cents > 0 && code.cents != cents)) {
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace

// The table is searched before the journal, and the first hit is described in words that fit into
// the question MadeOrder asks. A hit needs both the party and the number, since different sellers
// may use the same invoice number.
std::optional<QString> SameInvoiceFound(Store& store, const EInvoice& invoice) {
    std::optional<QString> found;
    // The order of this list fixes the indexes into values below: 0 and 1 are the payee, 2 and 3
    // the texts searched for the number, 4 and 5 only serve the description. Change both together.
    const std::vector<PaymentField> fields = {PaymentField::Emp_Name,   PaymentField::Emp_Konto,
                                              PaymentField::Kunden_Ref, PaymentField::Zweck,
                                              PaymentField::Ident,      PaymentField::Betrag};
    store.ScanFields(fields, [&](qint64, const QString* values) {
        // The callback returns nothing that could end the scan, so testing found first keeps the
        // earliest hit and spares the later rows the comparison.
        if (!found && SameParty(invoice, values[0], values[1]) &&
            (Mentions(values[2], invoice.number) || Mentions(values[3], invoice.number))) {
            found = QStringLiteral("als Anordnung in der Tabelle (Ident %1, %2, %3)")
                        .arg(values[4].trimmed(), values[0].trimmed(), ShownAmount(values[5]));
        }
    });
    if (found) {
        return found;
    }
    for (const JournalEntry& entry : store.JournalEntriesMentioning(invoice.number)) {
        // The store's entries are tested again by whole word and by party; a longer number that
        // contains this one is not the same invoice.
        if (Mentions(entry.purpose, invoice.number) &&
            SameParty(invoice, entry.name, entry.creditor_iban)) {
            return QStringLiteral("im Druckprotokoll: %1 am %2 (Ident %3, %4)")
                .arg(entry.kind == OutputKind::SepaFile
                         ? QStringLiteral("als SEPA-Datei ausgegeben")
                         : QStringLiteral("gedruckt"),
                     ShownPrintTime(entry), entry.ident.trimmed(), ShownAmount(entry.betrag));
        }
    }
    return std::nullopt;
}

namespace {

std::optional<InvoiceOrder> MadeOrder(Dialogs& dialogs, Store* store, const QString& path,
                                      const InvoiceReport& read, const InvoiceAnswers& answers) {
    const QString shown = QDir::toNativeSeparators(path);
    // An invoice document that cannot be read ends the matter even when the file also holds a
    // usable GiroCode; the codes are not a way round it.
    if (!read.invoice && !read.invoice_problem.isEmpty()) {
        throw AppError(QStringLiteral("Die E-Rechnung %1 lässt sich nicht lesen: %2 Es wurde "
                                      "nichts eingefügt.")
                           .arg(read.invoice_source.isEmpty()
                                    ? shown
                                    : QStringLiteral("%1 in %2").arg(read.invoice_source, shown),
                                read.invoice_problem));
    }
    if (!read.invoice) {
        return FromGiroCodes(dialogs, path, read);
    }
    const EInvoice& invoice = *read.invoice;
    // Comes before every question, so that the user is not asked about an invoice that is then
    // refused.
    const QString refusal = EInvoiceRefusal(invoice);
    if (!refusal.isEmpty()) {
        throw AppError(QStringLiteral("%1 Es wurde nichts eingefügt.").arg(refusal));
    }
    // Without a store there is nothing to search, and the invoice goes on unasked.
    if (store) {
        if (const std::optional<QString> there = SameInvoiceFound(*store, invoice)) {
            const QString question =
                QStringLiteral(
                    "Die Rechnung %1 von %2 ist schon erfasst, %3. Trotzdem als neue "
                    "Anordnung einfügen?")
                    .arg(invoice.number, invoice.seller_name, *there);
            // An answer given beforehand skips the dialog. Otherwise only button 0, "Ja", goes on;
            // any other result counts as no.
            const bool again =
                answers.again ||
                dialogs.AskChoice(QStringLiteral("Rechnung schon erfasst"), question,
                                  {QStringLiteral("Ja"), QStringLiteral("Nein")}, 1) == 0;
            if (!again) {
                return std::nullopt;
            }
        }
    }
    const std::optional<InvoiceAccount> account =
        ChosenAccount(dialogs, invoice, answers.account_iban);
    if (!account) {
        return std::nullopt;
    }
    // Without an amount due this is 0, and then a code that names an amount counts as disagreeing.
    const qint64 cents = DueCents(invoice).value_or(0);
    if (const std::optional<GiroCode> code = DisagreeingCode(read, *account, cents)) {
        const QString question =
            QStringLiteral(
                "Der GiroCode auf der Rechnung passt nicht zur E-Rechnung in ihr:\n\n"
                "E-Rechnung: %1, %2\nGiroCode: IBAN %3, %4\n\nWelche Angaben sollen übernommen "
                "werden?")
                .arg(ShownAccount(*account), Money{cents}.Shown(), code->iban,
                     code->cents > 0 ? Money{code->cents}.Shown() : QStringLiteral("ohne Betrag"));
        const int answer = dialogs.AskChoice(
            QStringLiteral("Rechnung und GiroCode widersprechen sich"), question,
            {QStringLiteral("E-Rechnung"), QStringLiteral("GiroCode"), kCancel}, 2);
        // The code replaces the invoice as a whole: payee, account and amount all come from it, so
        // the order does not mix the two sources.
        if (answer == 1) {
            return InvoiceOrder{OrderFromGiroCode(*code, TodayText()), GiroCodeDescription(*code)};
        }
        // Only 0, "E-Rechnung", falls through to the order below.
        if (answer != 0) {
            return std::nullopt;
        }
    }
    return InvoiceOrder{OrderFromEInvoice(invoice, *account, TodayText()),
                        EInvoiceDescription(invoice)};
}

}  // namespace

std::optional<InvoiceOrder> OrderFromInvoiceFile(Dialogs& dialogs, Store* store,
                                                 const QString& path, const InvoiceReport& read,
                                                 const InvoiceAnswers& answers) {
    std::optional<InvoiceOrder> made = MadeOrder(dialogs, store, path, read, answers);
    // The account is checked against the payee's known ones before
    // anything is filled in.
    if (made && store) {
        // This covers orders from a GiroCode as well as from an e-invoice, since both arrive here
        // as made. A refusal looks to the caller like any other cancel.
        StoreJournal journal(*store);
        if (!AcceptInvoiceAccount(dialogs, journal, made->order, answers.new_account)) {
            return std::nullopt;
        }
    }
    return made;
}

// Insert has to come first, so that the fields go into the new record and not into the one shown
// before. Empty values are skipped, which leaves whatever the new record already holds in those
// fields.
void InsertOrder(PaymentTable& table, const PaymentRecord& order) {
    table.Insert();
    for (int field = 0; field < kFieldCount; ++field) {
        if (!order.values[field].isEmpty()) {
            table.SetField(static_cast<PaymentField>(field), order.values[field]);
        }
    }
}

bool ReadInvoiceIntoTable(Dialogs& dialogs, PaymentTable& table) {
    // Runs before the file is asked for, so it takes effect even when the user then cancels.
    table.CommitAndReload();
    const std::optional<QString> path = dialogs.AskOpenFileName(
        QStringLiteral("Rechnung lesen"), QDir::currentPath(),
        QStringLiteral("Rechnungen (*.pdf *.xml *.png *.jpg *.jpeg);;Alle Dateien (*)"));
    if (!path) {
        return false;
    }
    const InvoiceReport read = ReadInvoiceFile(*path);
    // The empty answers leave every decision to the dialogs: no account is preset and neither a
    // repeated invoice nor a new account is accepted beforehand.
    const std::optional<InvoiceOrder> made =
        OrderFromInvoiceFile(dialogs, &table.TableStore(), *path, read, {});
    if (!made) {
        return false;
    }
    InsertOrder(table, made->order);
    return true;
}
