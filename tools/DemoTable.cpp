/*
 * Creates a store and fills it with fixed sample orders, one for each row of kPayees. The rows
 * hold old German account numbers and bank codes, from which GermanIban forms the IBANs that are
 * stored. The payer is the same in all orders. Each order is inserted, filled and committed before
 * the next one begins.
 */
#include "DemoTable.h"

#include "AccountCheck.h"

#include "PaymentTable.h"
#include "StoreFile.h"

namespace {

// All fields are text, as a user would type them: an amount keeps its decimal comma, and an
// account such as 0099887766 keeps the leading zeros a number would lose. An empty string leaves
// the field blank, as in the row that has a payee and bank but no amount, reference or purpose.
struct DemoPayee {
    const char16_t* name;
    const char16_t* konto;
    const char16_t* blz;
    const char16_t* bank;
    const char16_t* betrag;
    const char16_t* ref;
    const char16_t* zweck;
    const char16_t* ident;
};

// Invented people and firms; the bank codes and names are those of real
// German banks, the account numbers are made up.
const DemoPayee kPayees[] = {
    {u"Müller, Jürgen", u"1234567890", u"37040044", u"Commerzbank Köln", u"1234,56", u"R-2026-0117",
     u"Rechnung Dezember", u"1"},
    {u"Schäfer Bau GmbH", u"4711000815", u"50070010", u"Deutsche Bank Frankfurt", u"12500,00",
     u"AB-5521", u"Abschlag Dachsanierung", u"2"},
    {u"Weiß, Dorothea", u"0099887766", u"10050000", u"Berliner Sparkasse", u"89,90", u"",
     u"Erstattung Reisekosten", u"3"},
    {u"Öztürk Reinigungsdienst", u"5566778899", u"60050101", u"BW-Bank Stuttgart", u"640,00",
     u"RG 2026/88", u"Gebäudereinigung November", u"4"},
    {u"Becker, Hans-Peter", u"3300221100", u"70020270", u"HypoVereinsbank München", u"", u"", u"",
     u"5"},
    {u"Stadtwerke Lüneburg", u"7000123456", u"24050110", u"Sparkasse Lüneburg", u"318,40",
     u"KD 100234", u"Strom und Gas Dezember", u"6"},
    {u"Krüger & Söhne KG", u"2200440066", u"20050550", u"Hamburger Sparkasse", u"2075,00",
     u"LS-7781", u"Lieferung Büromöbel", u"7"},
    {u"Fischer, Änne", u"8800110022", u"30050110", u"Stadtsparkasse Düsseldorf", u"45,00", u"",
     u"Mitgliedsbeitrag 2027", u"8"},
    {u"Großhandel Nord eG", u"1020304050", u"29050101", u"Sparkasse Bremen", u"999,99", u"NR 4410",
     u"Warenlieferung", u"9"},
    {u"Zimmermann, Ute", u"6060606060", u"43060967", u"GLS Bank Bochum", u"150,00", u"",
     u"Honorar Vortrag", u"10"},
    {u"Autohaus Süd GmbH", u"9090909090", u"76050101", u"Sparkasse Nürnberg", u"487,35",
     u"WA-2026-311", u"Inspektion Dienstwagen", u"11"},
    {u"Wagner, Klaus", u"1122334455", u"12030000", u"Deutsche Kreditbank Berlin", u"75,00", u"",
     u"Auslagen Porto", u"12"},
};

// The German IBAN of an old bank code and account number, as banks formed
// them when SEPA came: DE, the check digits, the code, the account in ten digits.
QString GermanIban(const QString& blz, const QString& konto) {
    // Eight digits of bank code and ten of account make 18, with DE and two check digits 22
    // characters. An account 4711 would be filled up to 0000004711; a longer one than ten digits
    // is not cut, so it would give an IBAN of the wrong length.
    return IbanWithCheckDigits(QStringLiteral("DE"), blz + konto.rightJustified(10, u'0'));
}

}  // namespace

void CreateDemoTable(const QString& directory) {
    // The store has to exist before the table is opened on it.
    CreateStore(directory);
    PaymentTable table;
    table.Open(directory);
    for (const DemoPayee& payee : kPayees) {
        table.Insert();
        table.SetField(PaymentField::Emp_Name, QString::fromUtf16(payee.name));
        // The account field takes the IBAN, not the old number; the old bank code is still stored
        // beside it in its own field.
        table.SetField(PaymentField::Emp_Konto,
                       GermanIban(QString::fromUtf16(payee.blz), QString::fromUtf16(payee.konto)));
        table.SetField(PaymentField::Emp_Bankleitz, QString::fromUtf16(payee.blz));
        table.SetField(PaymentField::Emp_Inst, QString::fromUtf16(payee.bank));
        table.SetField(PaymentField::Betrag, QString::fromUtf16(payee.betrag));
        table.SetField(PaymentField::Kunden_Ref, QString::fromUtf16(payee.ref));
        table.SetField(PaymentField::Zweck, QString::fromUtf16(payee.zweck));
        table.SetField(PaymentField::Inhaber, QStringLiteral("Musterverein Hilfe e.V."));
        table.SetField(PaymentField::Konto,
                       GermanIban(QStringLiteral("37040044"), QStringLiteral("5544332211")));
        table.SetField(PaymentField::Ident, QString::fromUtf16(payee.ident));
        // Committing inside the loop finishes this order before the next Insert starts another.
        table.CommitAndReload();
    }
}
