/*
 * Builds a whole e-invoice as XML text from one InvoiceFields value, either in UBL or in CII
 * syntax. Both builders work alike: a fixed opening, optional elements added only when their field
 * is set, one payment block for each entry of means, then the totals and the closing tags. Both
 * formats prescribe the order of elements, so a new element has to go in at its place and not
 * simply at the end. Nothing is checked here: a wrong date, code or amount reaches the document as
 * it was given.
 */
#include "EInvoiceFixtures.h"

namespace {

// Makes free text fit for element content: "Gas & Strom" becomes "Gas &amp; Strom". The builders
// use it for the profile, the number, names and the remittance text. Codes, dates, amounts, the
// currency, IBAN and BIC go in as they are, so they must hold no markup characters.
QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Turns "2026-12-01" into "20261201", the form of the DateTimeString elements marked format 102.
// remove() changes the string in place, hence the copy; an empty date stays empty.
QString CiiDate(const QString& iso) {
    return QString(iso).remove(u'-');
}

}  // namespace

// credit_note changes the root element, the name of the type code element, the name of the line
// element and the place of the due date. It does not touch type_code: that stays "380" unless the
// caller sets it as well.
QByteArray UblInvoice(const InvoiceFields& fields) {
    const QString root =
        fields.credit_note ? QStringLiteral("CreditNote") : QStringLiteral("Invoice");
    // The root's name also ends the default namespace: "Invoice" gives "xsd:Invoice-2". All values
    // go into one arg() call, which replaces the markers in a single pass, so a "%1" inside a
    // seller's name or number is not taken for a marker.
    QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<%1 xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:%1-2\" "
            "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:"
            "CommonAggregateComponents-2\" "
            "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:"
            "CommonBasicComponents-2\">\n"
            "<cbc:CustomizationID>%2</cbc:CustomizationID>\n"
            "<cbc:ID>%3</cbc:ID>\n<cbc:IssueDate>%4</cbc:IssueDate>\n")
            .arg(root, Escaped(fields.profile), Escaped(fields.number), fields.issue_date);
    // Only an invoice has its due date here, at the head of the document; a credit note carries it
    // in its payment means further down.
    if (!fields.credit_note && !fields.due_date.isEmpty()) {
        xml += QStringLiteral("<cbc:DueDate>%1</cbc:DueDate>\n").arg(fields.due_date);
    }
    // %1 completes the element's name, as in InvoiceTypeCode or CreditNoteTypeCode. The buyer, the
    // buyer reference and the seller's address are the same in each document; only the seller's
    // name varies.
    xml += QStringLiteral(
               "<cbc:%1TypeCode>%2</cbc:%1TypeCode>\n"
               "<cbc:DocumentCurrencyCode>%3</cbc:DocumentCurrencyCode>\n"
               "<cbc:BuyerReference>04011000-12345-03</cbc:BuyerReference>\n"
               "<cac:AccountingSupplierParty><cac:Party>"
               "<cac:PostalAddress><cbc:CityName>Musterstadt</cbc:CityName>"
               "<cac:Country><cbc:IdentificationCode>DE</cbc:IdentificationCode>"
               "</cac:Country></cac:PostalAddress>"
               "<cac:PartyLegalEntity><cbc:RegistrationName>%4</cbc:RegistrationName>"
               "</cac:PartyLegalEntity></cac:Party></cac:AccountingSupplierParty>\n"
               "<cac:AccountingCustomerParty><cac:Party><cac:PartyLegalEntity>"
               "<cbc:RegistrationName>Büro Beispiel</cbc:RegistrationName>"
               "</cac:PartyLegalEntity></cac:Party></cac:AccountingCustomerParty>\n")
               .arg(fields.credit_note ? QStringLiteral("CreditNote") : QStringLiteral("Invoice"),
                    fields.type_code, fields.currency, Escaped(fields.seller));
    if (!fields.payee.isEmpty()) {
        xml += QStringLiteral(
                   "<cac:PayeeParty><cac:PartyName><cbc:Name>%1</cbc:Name>"
                   "</cac:PartyName></cac:PayeeParty>\n")
                   .arg(Escaped(fields.payee));
    }
    // Each entry becomes a PaymentMeans block of its own. With means empty there is none, and the
    // remittance text, card and mandate, which are written inside the blocks, are left out too.
    for (const InvoiceMeans& means : fields.means) {
        xml += QStringLiteral("<cac:PaymentMeans><cbc:PaymentMeansCode>%1</cbc:PaymentMeansCode>")
                   .arg(means.code);
        // A credit note's due date is repeated in each block, so without any means it does not
        // appear at all.
        if (fields.credit_note && !fields.due_date.isEmpty()) {
            xml +=
                QStringLiteral("<cbc:PaymentDueDate>%1</cbc:PaymentDueDate>").arg(fields.due_date);
        }
        // The remittance text belongs to the document in InvoiceFields but to the payment means in
        // UBL, so two means carry the same text twice.
        if (!fields.remittance.isEmpty()) {
            xml +=
                QStringLiteral("<cbc:PaymentID>%1</cbc:PaymentID>").arg(Escaped(fields.remittance));
        }
        if (fields.card) {
            xml += QStringLiteral(
                "<cac:CardAccount><cbc:PrimaryAccountNumberID>1234</"
                "cbc:PrimaryAccountNumberID><cbc:NetworkID>VISA</cbc:NetworkID>"
                "</cac:CardAccount>");
        }
        // The account's name and the BIC are children of the account element. Without an IBAN
        // neither is written, even if set; CiiInvoice writes the BIC on its own.
        if (!means.iban.isEmpty()) {
            xml += QStringLiteral("<cac:PayeeFinancialAccount><cbc:ID>%1</cbc:ID>").arg(means.iban);
            if (!means.account_name.isEmpty()) {
                xml += QStringLiteral("<cbc:Name>%1</cbc:Name>").arg(Escaped(means.account_name));
            }
            if (!means.bic.isEmpty()) {
                xml += QStringLiteral(
                           "<cac:FinancialInstitutionBranch><cbc:ID>%1</cbc:ID>"
                           "</cac:FinancialInstitutionBranch>")
                           .arg(means.bic);
            }
            xml += QStringLiteral("</cac:PayeeFinancialAccount>");
        }
        // The mandate's reference and the payer's IBAN are fixed values, to be compared with as
        // they stand. This IBAN is the payer's and differs from the default payee's IBAN above.
        if (fields.mandate) {
            xml += QStringLiteral(
                "<cac:PaymentMandate><cbc:ID>MANDAT-77</cbc:ID>"
                "<cac:PayerFinancialAccount><cbc:ID>DE89370400440532013000"
                "</cbc:ID></cac:PayerFinancialAccount></cac:PaymentMandate>");
        }
        xml += QStringLiteral("</cac:PaymentMeans>\n");
    }
    // The tax is always 0.00, so the line, net, gross and payable amounts can all be the same:
    // with the default, each reads 1234.50. %3 names the line element and %4 closes the root
    // opened at the start, so both must follow credit_note.
    xml += QStringLiteral(
               "<cac:TaxTotal><cbc:TaxAmount currencyID=\"%1\">0.00</cbc:TaxAmount>"
               "</cac:TaxTotal>\n"
               "<cac:LegalMonetaryTotal>"
               "<cbc:LineExtensionAmount currencyID=\"%1\">%2</cbc:LineExtensionAmount>"
               "<cbc:TaxExclusiveAmount currencyID=\"%1\">%2</cbc:TaxExclusiveAmount>"
               "<cbc:TaxInclusiveAmount currencyID=\"%1\">%2</cbc:TaxInclusiveAmount>"
               "<cbc:PayableAmount currencyID=\"%1\">%2</cbc:PayableAmount>"
               "</cac:LegalMonetaryTotal>\n"
               "<cac:%3Line><cbc:ID>1</cbc:ID>"
               "<cbc:LineExtensionAmount currencyID=\"%1\">%2</cbc:LineExtensionAmount>"
               "<cac:Item><cbc:Name>Strom Dezember</cbc:Name></cac:Item>"
               "</cac:%3Line>\n</%4>\n")
               .arg(fields.currency, fields.amount,
                    fields.credit_note ? QStringLiteral("CreditNote") : QStringLiteral("Invoice"),
                    root);
    // The XML declaration promises UTF-8, and the "ü" in the buyer's name depends on it.
    return xml.toUtf8();
}

// Does not look at credit_note: in CII the root is the same for both kinds of document, and
// type_code alone tells them apart. Unlike UblInvoice it writes no invoice line, only the totals.
QByteArray CiiInvoice(const InvoiceFields& fields) {
    QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<rsm:CrossIndustryInvoice "
            "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
            "xmlns:ram=\"urn:un:unece:uncefact:data:standard:"
            "ReusableAggregateBusinessInformationEntity:100\" "
            "xmlns:udt=\"urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100\">\n"
            "<rsm:ExchangedDocumentContext><ram:GuidelineSpecifiedDocumentContextParameter>"
            "<ram:ID>%1</ram:ID></ram:GuidelineSpecifiedDocumentContextParameter>"
            "</rsm:ExchangedDocumentContext>\n"
            "<rsm:ExchangedDocument><ram:ID>%2</ram:ID><ram:TypeCode>%3</ram:TypeCode>"
            "<ram:IssueDateTime><udt:DateTimeString format=\"102\">%4</udt:DateTimeString>"
            "</ram:IssueDateTime></rsm:ExchangedDocument>\n"
            "<rsm:SupplyChainTradeTransaction>\n"
            "<ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty><ram:Name>%5</ram:Name>"
            "</ram:SellerTradeParty><ram:BuyerTradeParty><ram:Name>Büro Beispiel</ram:Name>"
            "</ram:BuyerTradeParty></ram:ApplicableHeaderTradeAgreement>\n"
            "<ram:ApplicableHeaderTradeDelivery/>\n"
            "<ram:ApplicableHeaderTradeSettlement>")
            .arg(Escaped(fields.profile), Escaped(fields.number), fields.type_code,
                 CiiDate(fields.issue_date), Escaped(fields.seller));
    // For a direct debit CII gets a creditor identifier here and the payer's account in each
    // payment means; the mandate's reference that UblInvoice writes has no counterpart here.
    if (fields.mandate) {
        xml +=
            QStringLiteral("<ram:CreditorReferenceID>DE98ZZZ09999999999</ram:CreditorReferenceID>");
    }
    // Written once for the whole settlement and outside the means, so it is there even when means
    // is empty.
    if (!fields.remittance.isEmpty()) {
        xml += QStringLiteral("<ram:PaymentReference>%1</ram:PaymentReference>")
                   .arg(Escaped(fields.remittance));
    }
    xml += QStringLiteral("<ram:InvoiceCurrencyCode>%1</ram:InvoiceCurrencyCode>")
               .arg(fields.currency);
    if (!fields.payee.isEmpty()) {
        xml += QStringLiteral("<ram:PayeeTradeParty><ram:Name>%1</ram:Name></ram:PayeeTradeParty>")
                   .arg(Escaped(fields.payee));
    }
    // As in UBL, one block for each entry, but here the due date and the remittance text stay
    // outside it.
    for (const InvoiceMeans& means : fields.means) {
        xml += QStringLiteral(
                   "<ram:SpecifiedTradeSettlementPaymentMeans><ram:TypeCode>%1"
                   "</ram:TypeCode>")
                   .arg(means.code);
        if (fields.card) {
            xml += QStringLiteral(
                "<ram:ApplicableTradeSettlementFinancialCard><ram:ID>1234"
                "</ram:ID></ram:ApplicableTradeSettlementFinancialCard>");
        }
        // The same payer's IBAN as in UblInvoice, so one expected value serves both formats. It
        // comes before the payee's account, and a reader has to tell the two by their parent
        // elements.
        if (fields.mandate) {
            xml += QStringLiteral(
                "<ram:PayerPartyDebtorFinancialAccount><ram:IBANID>"
                "DE89370400440532013000</ram:IBANID>"
                "</ram:PayerPartyDebtorFinancialAccount>");
        }
        // The account's name needs an IBAN to be written, since it lies inside the account
        // element.
        if (!means.iban.isEmpty()) {
            xml += QStringLiteral(
                       "<ram:PayeePartyCreditorFinancialAccount><ram:IBANID>%1"
                       "</ram:IBANID>")
                       .arg(means.iban);
            if (!means.account_name.isEmpty()) {
                xml += QStringLiteral("<ram:AccountName>%1</ram:AccountName>")
                           .arg(Escaped(means.account_name));
            }
            xml += QStringLiteral("</ram:PayeePartyCreditorFinancialAccount>");
        }
        // The bank is a sibling of the account, not its child, so a means with a BIC and no IBAN
        // still shows its BIC.
        if (!means.bic.isEmpty()) {
            xml += QStringLiteral(
                       "<ram:PayeeSpecifiedCreditorFinancialInstitution><ram:BICID>%1"
                       "</ram:BICID></ram:PayeeSpecifiedCreditorFinancialInstitution>")
                       .arg(means.bic);
        }
        xml += QStringLiteral("</ram:SpecifiedTradeSettlementPaymentMeans>");
    }
    // The due date has one place for invoices and credit notes alike, after the payment means and
    // regardless of how many there are.
    if (!fields.due_date.isEmpty()) {
        xml += QStringLiteral(
                   "<ram:SpecifiedTradePaymentTerms><ram:DueDateDateTime>"
                   "<udt:DateTimeString format=\"102\">%1</udt:DateTimeString>"
                   "</ram:DueDateDateTime></ram:SpecifiedTradePaymentTerms>")
                   .arg(CiiDate(fields.due_date));
    }
    // One amount fills all four totals, as in UblInvoice, so net, gross and payable agree. The
    // closing tags undo the settlement, the transaction and the root opened above.
    xml += QStringLiteral(
               "<ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
               "<ram:LineTotalAmount>%1</ram:LineTotalAmount>"
               "<ram:TaxBasisTotalAmount>%1</ram:TaxBasisTotalAmount>"
               "<ram:GrandTotalAmount>%1</ram:GrandTotalAmount>"
               "<ram:DuePayableAmount>%1</ram:DuePayableAmount>"
               "</ram:SpecifiedTradeSettlementHeaderMonetarySummation>"
               "</ram:ApplicableHeaderTradeSettlement>\n"
               "</rsm:SupplyChainTradeTransaction>\n</rsm:CrossIndustryInvoice>\n")
               .arg(fields.amount);
    return xml.toUtf8();
}
