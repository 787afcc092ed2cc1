/*
 * Turns the bytes of an XML invoice into an EInvoice. ParseEInvoice applies the size limit and the
 * refusal check before libxml2 sees the bytes, then lets the root element choose between the UBL
 * and the CII reader. Both readers walk paths of namespace and local name with Find, Children and
 * Text and fill the same fields, leaving a field empty when its element is missing. Only the
 * invoice number and the amount due are required, and that is tested once the reader is done.
 * Texts are copied into QStrings, so the result does not depend on the XML tree, which is freed on
 * return.
 */
#include "EInvoice.h"

#include "AccountCheck.h"
#include "XmlGuard.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <initializer_list>
#include <memory>
#include <utility>

namespace {

// These URIs are compared whole, version suffix included, so a document in another version of a
// namespace is not recognised. The two UBL roots and kRsm are also the texts LooksLikeEInvoice
// searches for.
constexpr char kUblInvoice[] = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr char kUblCreditNote[] = "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2";
constexpr char kCac[] = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
constexpr char kCbc[] = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";
constexpr char kRsm[] = "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100";
constexpr char kRam[] =
    "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100";
constexpr char kUdt[] = "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100";

// One step of a path: an element's namespace and local name.
using Step = std::pair<const char*, const char*>;

// Compares the namespace URI and not the prefix, so a document may bind any prefix it likes. An
// element without a namespace matches no step. The node must not be null.
bool Is(const xmlNode* node, const Step& step) {
    return node->type == XML_ELEMENT_NODE && node->ns &&
           xmlStrEqual(node->ns->href, BAD_CAST step.first) &&
           xmlStrEqual(node->name, BAD_CAST step.second);
}

// Looks at direct children only and keeps document order. A null parent gives an empty list, which
// lets callers pass on the result of a failed Find without testing it.
std::vector<const xmlNode*> Children(const xmlNode* parent, const Step& step) {
    std::vector<const xmlNode*> found;
    for (const xmlNode* child = parent ? parent->children : nullptr; child; child = child->next) {
        if (Is(child, step)) {
            found.push_back(child);
        }
    }
    return found;
}

// The first element along the path below parent, or nullptr.
const xmlNode* Find(const xmlNode* parent, std::initializer_list<Step> path) {
    const xmlNode* node = parent;
    for (const Step& step : path) {
        // Only the first match of each step is followed, with no way back: when the first match
        // lacks the next element, the result is nullptr even if a later sibling has it. An empty
        // path gives parent itself.
        const std::vector<const xmlNode*> children = Children(node, step);
        if (children.empty()) {
            return nullptr;
        }
        node = children.front();
    }
    return node;
}

// A missing element and an empty one both come back as an empty string, which is how the readers
// recognise an absent field. Line breaks and runs of spaces shrink to one space, so an indented or
// wrapped name becomes a single line.
QString Text(const xmlNode* node) {
    if (!node) {
        return {};
    }
    // libxml2 returns an allocated copy here, which must be released with xmlFree after the
    // conversion.
    xmlChar* content = xmlNodeGetContent(node);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content)).simplified();
    xmlFree(content);
    return text;
}

QString Text(const xmlNode* parent, std::initializer_list<Step> path) {
    return Text(Find(parent, path));
}

// "20261215" (CII's format 102) as "2026-12-15".
QString IsoDate(const QString& digits) {
    // Only the length is tested, not that the characters are digits. A text of any other length,
    // such as the empty one of a missing date, passes through unchanged.
    if (digits.size() == 8) {
        return digits.left(4) + u'-' + digits.mid(4, 2) + u'-' + digits.right(2);
    }
    return digits;
}

// Expects a root that ParseEInvoice has already matched as Invoice or CreditNote. Both are read by
// the same paths; only the name of the type code element differs.
void ReadUbl(const xmlNode* root, EInvoice& invoice) {
    invoice.syntax = EInvoice::Syntax::Ubl;
    invoice.credit_note_root = Is(root, {kUblCreditNote, "CreditNote"});
    invoice.profile = Text(root, {{kCbc, "CustomizationID"}});
    invoice.number = Text(root, {{kCbc, "ID"}});
    invoice.issue_date = Text(root, {{kCbc, "IssueDate"}});
    invoice.type_code =
        Text(root, {{kCbc, invoice.credit_note_root ? "CreditNoteTypeCode" : "InvoiceTypeCode"}});
    invoice.currency = Text(root, {{kCbc, "DocumentCurrencyCode"}});
    invoice.due_date = Text(root, {{kCbc, "DueDate"}});
    // May be nullptr; the lookups below it then give empty texts.
    const xmlNode* seller = Find(root, {{kCac, "AccountingSupplierParty"}, {kCac, "Party"}});
    invoice.seller_name = Text(seller, {{kCac, "PartyLegalEntity"}, {kCbc, "RegistrationName"}});
    if (invoice.seller_name.isEmpty()) {
        invoice.seller_name = Text(seller, {{kCac, "PartyName"}, {kCbc, "Name"}});
    }
    invoice.payee_name = Text(root, {{kCac, "PayeeParty"}, {kCac, "PartyName"}, {kCbc, "Name"}});
    invoice.due_amount = Text(root, {{kCac, "LegalMonetaryTotal"}, {kCbc, "PayableAmount"}});
    // Each payment instruction adds one entry to means, even an empty one when its code is
    // missing. EInvoiceRefusal relies on this: an empty list means that no instruction was given
    // at all.
    for (const xmlNode* means : Children(root, {kCac, "PaymentMeans"})) {
        invoice.means.push_back(Text(means, {{kCbc, "PaymentMeansCode"}}));
        // The first instruction with a reference supplies it for the whole invoice. The due date
        // works likewise, but one at document level takes precedence.
        if (invoice.remittance.isEmpty()) {
            invoice.remittance = Text(means, {{kCbc, "PaymentID"}});
        }
        if (invoice.due_date.isEmpty()) {
            invoice.due_date = Text(means, {{kCbc, "PaymentDueDate"}});
        }
        // The flags only ever turn on, so one card or mandate among several instructions marks the
        // whole invoice.
        invoice.card = invoice.card || Find(means, {{kCac, "CardAccount"}});
        invoice.mandate = invoice.mandate || Find(means, {{kCac, "PaymentMandate"}});
        for (const xmlNode* account : Children(means, {kCac, "PayeeFinancialAccount"})) {
            invoice.accounts.push_back(
                {CompactAccount(Text(account, {{kCbc, "ID"}})), Text(account, {{kCbc, "Name"}}),
                 CompactAccount(
                     Text(account, {{kCac, "FinancialInstitutionBranch"}, {kCbc, "ID"}}))});
        }
    }
}

// Fills the same fields as ReadUbl from the CII layout, where payment data sits below the
// settlement element. Dates pass through IsoDate so that both syntaxes deliver them in the same
// form.
void ReadCii(const xmlNode* root, EInvoice& invoice) {
    invoice.syntax = EInvoice::Syntax::Cii;
    invoice.profile = Text(root, {{kRsm, "ExchangedDocumentContext"},
                                  {kRam, "GuidelineSpecifiedDocumentContextParameter"},
                                  {kRam, "ID"}});
    const xmlNode* document = Find(root, {{kRsm, "ExchangedDocument"}});
    invoice.number = Text(document, {{kRam, "ID"}});
    invoice.type_code = Text(document, {{kRam, "TypeCode"}});
    invoice.issue_date =
        IsoDate(Text(document, {{kRam, "IssueDateTime"}, {kUdt, "DateTimeString"}}));
    const xmlNode* trade = Find(root, {{kRsm, "SupplyChainTradeTransaction"}});
    invoice.seller_name = Text(
        trade,
        {{kRam, "ApplicableHeaderTradeAgreement"}, {kRam, "SellerTradeParty"}, {kRam, "Name"}});
    const xmlNode* settlement = Find(trade, {{kRam, "ApplicableHeaderTradeSettlement"}});
    invoice.currency = Text(settlement, {{kRam, "InvoiceCurrencyCode"}});
    invoice.remittance = Text(settlement, {{kRam, "PaymentReference"}});
    invoice.payee_name = Text(settlement, {{kRam, "PayeeTradeParty"}, {kRam, "Name"}});
    invoice.due_date = IsoDate(Text(settlement, {{kRam, "SpecifiedTradePaymentTerms"},
                                                 {kRam, "DueDateDateTime"},
                                                 {kUdt, "DateTimeString"}}));
    invoice.due_amount = Text(
        settlement,
        {{kRam, "SpecifiedTradeSettlementHeaderMonetarySummation"}, {kRam, "DuePayableAmount"}});
    // A direct debit names the payer's account and the creditor's id.
    invoice.mandate = Find(settlement, {{kRam, "CreditorReferenceID"}}) != nullptr;
    for (const xmlNode* means :
         Children(settlement, {kRam, "SpecifiedTradeSettlementPaymentMeans"})) {
        invoice.means.push_back(Text(means, {{kRam, "TypeCode"}}));
        invoice.card =
            invoice.card || Find(means, {{kRam, "ApplicableTradeSettlementFinancialCard"}});
        invoice.mandate =
            invoice.mandate || Find(means, {{kRam, "PayerPartyDebtorFinancialAccount"}});
        // The bank stands beside the accounts in an instruction and not inside them, so its BIC is
        // given to each account of that instruction.
        const QString bic = CompactAccount(
            Text(means, {{kRam, "PayeeSpecifiedCreditorFinancialInstitution"}, {kRam, "BICID"}}));
        for (const xmlNode* account :
             Children(means, {kRam, "PayeePartyCreditorFinancialAccount"})) {
            QString iban = CompactAccount(Text(account, {{kRam, "IBANID"}}));
            // An account without an IBANID falls back to its ProprietaryID, which need not be an
            // IBAN; EInvoiceRefusal checks it later. With neither, the account is still added,
            // with an empty iban.
            if (iban.isEmpty()) {
                iban = CompactAccount(Text(account, {{kRam, "ProprietaryID"}}));
            }
            invoice.accounts.push_back({iban, Text(account, {{kRam, "AccountName"}}), bic});
        }
    }
}

// Lets the unique_ptr in ParseEInvoice free the tree on each way out.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

bool LooksLikeEInvoice(const QByteArray& xml) {
    // The root's namespace is enough to choose; the parse decides.
    return xml.contains(kUblInvoice) || xml.contains(kUblCreditNote) || xml.contains(kRsm);
}

// On failure error must point to a string, and it is written only then. The size test also keeps
// the later cast to int in range: 32 MB is 33554432 bytes.
std::optional<EInvoice> ParseEInvoice(const QByteArray& xml, QString* error) {
    if (xml.size() > kMostInvoiceXmlBytes) {
        *error =
            QStringLiteral("Sie ist mit %1 MB zu groß für eine Rechnung.").arg(xml.size() >> 20);
        return std::nullopt;
    }
    // Must stay ahead of xmlReadMemory, since its purpose is to turn a document away before the
    // parser works on it.
    if (const QString refusal = HostileXmlRefusal(xml, QStringLiteral("Rechnungen"));
        !refusal.isEmpty()) {
        *error = refusal;
        return std::nullopt;
    }
    // Without a recover option, malformed XML yields no document instead of a partial tree.
    // Network access is off, entity substitution is not asked for, and the parser's own messages
    // are suppressed because the user gets the German text instead.
    const std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "rechnung.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // Belongs to doc and is valid only as long as doc lives.
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) {
        *error = QStringLiteral("Sie ist kein lesbares XML (beschädigt oder abgeschnitten).");
        return std::nullopt;
    }
    EInvoice invoice;
    if (Is(root, {kUblInvoice, "Invoice"}) || Is(root, {kUblCreditNote, "CreditNote"})) {
        ReadUbl(root, invoice);
    } else if (Is(root, {kRsm, "CrossIndustryInvoice"})) {
        ReadCii(root, invoice);
    } else {
        *error = QStringLiteral(
            "Sie ist keine elektronische Rechnung (XRechnung, ZUGFeRD oder Factur-X in UBL oder "
            "CII).");
        return std::nullopt;
    }
    // Tests presence only. Whether the amount can be read as euro and cent is decided later by
    // DueCents.
    if (invoice.number.isEmpty() || invoice.due_amount.isEmpty()) {
        *error = QStringLiteral("Ihr fehlt die Rechnungsnummer oder der fällige Betrag.");
        return std::nullopt;
    }
    return invoice;
}
