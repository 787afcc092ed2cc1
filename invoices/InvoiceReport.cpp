/*
 * Carries an InvoiceReport from the reader process to the program as one compact JSON object,
 * written by WrittenReport and taken apart by ReadReport. Both directions spell out their keys by
 * hand, so a new field needs the same key on both sides or it is lost without an error. A key that
 * is missing or of the wrong type reads as an empty text, false or an empty list; only bytes that
 * are no JSON object are rejected as a whole.
 */
#include "InvoiceReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonArray Strings(const std::vector<QString>& texts) {
    QJsonArray array;
    for (const QString& text : texts) {
        array.append(text);
    }
    return array;
}

// The way back from the array. An element that is no string becomes an empty text, so the number
// of entries stays the same.
std::vector<QString> Strings(const QJsonValue& value) {
    std::vector<QString> texts;
    for (const QJsonValue& text : value.toArray()) {
        texts.push_back(text.toString());
    }
    return texts;
}

// Counterpart of Read below; the accounts become objects of their own because each has three
// parts.
QJsonObject Written(const EInvoice& invoice) {
    QJsonArray accounts;
    for (const InvoiceAccount& account : invoice.accounts) {
        accounts.append(
            QJsonObject{{"iban", account.iban}, {"name", account.name}, {"bic", account.bic}});
    }
    return QJsonObject{
        {"syntax", invoice.syntax == EInvoice::Syntax::Cii ? "CII" : "UBL"},
        {"credit_note_root", invoice.credit_note_root},
        {"profile", invoice.profile},
        {"number", invoice.number},
        {"issue_date", invoice.issue_date},
        {"type_code", invoice.type_code},
        {"currency", invoice.currency},
        {"due_date", invoice.due_date},
        {"seller_name", invoice.seller_name},
        {"payee_name", invoice.payee_name},
        {"due_amount", invoice.due_amount},
        {"remittance", invoice.remittance},
        {"means", Strings(invoice.means)},
        {"card", invoice.card},
        {"mandate", invoice.mandate},
        {"accounts", accounts},
    };
}

EInvoice Read(const QJsonObject& o) {
    EInvoice invoice;
    // Any text but "CII", a missing one included, reads as UBL.
    invoice.syntax =
        o["syntax"].toString() == "CII" ? EInvoice::Syntax::Cii : EInvoice::Syntax::Ubl;
    invoice.credit_note_root = o["credit_note_root"].toBool();
    invoice.profile = o["profile"].toString();
    invoice.number = o["number"].toString();
    invoice.issue_date = o["issue_date"].toString();
    invoice.type_code = o["type_code"].toString();
    invoice.currency = o["currency"].toString();
    invoice.due_date = o["due_date"].toString();
    invoice.seller_name = o["seller_name"].toString();
    invoice.payee_name = o["payee_name"].toString();
    invoice.due_amount = o["due_amount"].toString();
    invoice.remittance = o["remittance"].toString();
    invoice.means = Strings(o["means"]);
    invoice.card = o["card"].toBool();
    invoice.mandate = o["mandate"].toBool();
    for (const QJsonValue& value : o["accounts"].toArray()) {
        const QJsonObject account = value.toObject();
        invoice.accounts.push_back(
            {account["iban"].toString(), account["name"].toString(), account["bic"].toString()});
    }
    return invoice;
}

}  // namespace

QByteArray WrittenReport(const InvoiceReport& report) {
    QJsonArray codes;
    for (const QByteArray& code : report.codes) {
        // A payload is raw bytes and need not be valid UTF-8, which a JSON string must be. Base64
        // keeps it exact: the single byte 0xFC travels as "/A==".
        codes.append(QString::fromLatin1(code.toBase64()));
    }
    QJsonObject o{{"codes", codes},
                  {"invoice_source", report.invoice_source},
                  {"invoice_problem", report.invoice_problem},
                  {"error", report.error}};
    // The key is left out when there is no invoice; its presence is what ReadReport goes by.
    if (report.invoice) {
        o["invoice"] = Written(*report.invoice);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<InvoiceReport> ReadReport(const QByteArray& bytes) {
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse_error);
    // Output that is empty or cut off fails to parse, and a bare array is no report either.
    if (parse_error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject o = document.object();
    InvoiceReport report;
    for (const QJsonValue& code : o["codes"].toArray()) {
        report.codes.push_back(QByteArray::fromBase64(code.toString().toLatin1()));
    }
    // Asking for the key keeps "no invoice" apart from an invoice whose fields are all empty.
    if (o.contains("invoice")) {
        report.invoice = Read(o["invoice"].toObject());
    }
    report.invoice_source = o["invoice_source"].toString();
    report.invoice_problem = o["invoice_problem"].toString();
    report.error = o["error"].toString();
    return report;
}
