/*
 * Reads the transfers out of a pain.001 file and builds the bank's replies to them as camt and
 * pain.002 XML, so that tests can play both sides. The usual path is TransfersOf on the sent file,
 * DetailsOf on each transfer, then CamtDocument with the entries; Pain002Document takes its
 * statuses ready made. The XML is put together as text in the order the ISO schemas prescribe, so
 * moving an append can make a document invalid. SchemaProblemOf checks such a document against a
 * schema, and ZipOf packs documents into an archive in memory.
 */
#include "BankAnswers.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <zip.h>

#include <QFile>

#include "Money.h"

namespace {

// Needed for ids that may hold &, < or quotes; "A&B" becomes "A&amp;B". Values inserted without it
// must already be fit for XML.
QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString Amount(qint64 cents, const QString& currency = QStringLiteral("EUR")) {
    return QStringLiteral("<Amt Ccy=\"%1\">%2</Amt>").arg(currency, Money{cents}.DecimalText());
}

// Evaluates path from the context's current node and takes the first hit, trimmed. No hit gives an
// empty string, so a caller cannot tell a missing element from an empty one.
QString Text(xmlXPathContext* context, const char* path) {
    xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST path, context);
    QString text;
    if (result && result->nodesetval && result->nodesetval->nodeNr > 0) {
        // The content is a copy that belongs to the caller, hence the xmlFree after converting it.
        xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[0]);
        text = QString::fromUtf8(reinterpret_cast<const char*>(content));
        xmlFree(content);
    }
    xmlXPathFreeObject(result);
    return text.trimmed();
}

// Builds the TxDtls of one transfer. The two layouts differ in two places: version 08 puts the
// amount and its direction directly into TxDtls and wraps party names in Pty, while the older one
// has the amount under AmtDtls and the name directly under the party.
QString Transfer(const CamtTransfer& t, bool v08, bool debit) {
    QString xml = QStringLiteral("<TxDtls><Refs>");
    if (!t.instruction_id.isEmpty()) {
        xml += QStringLiteral("<InstrId>%1</InstrId>").arg(Escaped(t.instruction_id));
    }
    // EndToEndId is written even without an id, using the SEPA placeholder NOTPROVIDED.
    xml += QStringLiteral("<EndToEndId>%1</EndToEndId></Refs>")
               .arg(t.end_to_end_id.isEmpty() ? QStringLiteral("NOTPROVIDED")
                                              : Escaped(t.end_to_end_id));
    // A negative amount means the transfer states none; 0 is still written.
    if (t.cents >= 0) {
        xml += v08 ? Amount(t.cents) +
                         QStringLiteral("<CdtDbtInd>%1</CdtDbtInd>")
                             .arg(debit ? QStringLiteral("DBIT") : QStringLiteral("CRDT"))
                   : QStringLiteral("<AmtDtls><TxAmt>%1</TxAmt></AmtDtls>").arg(Amount(t.cents));
    }
    xml += QStringLiteral("<RltdPties>");
    // A template filled in twice below: with "Dbtr" and a name, version 08 gives
    // <Dbtr><Pty><Nm>…</Nm></Pty></Dbtr>. The name is written only together with an account.
    const QString party = v08 ? QStringLiteral("<%1><Pty><Nm>%2</Nm></Pty></%1>")
                              : QStringLiteral("<%1><Nm>%2</Nm></%1>");
    if (!t.debtor_iban.isEmpty()) {
        xml += party.arg(QStringLiteral("Dbtr"), QStringLiteral("Buero Nord")) +
               QStringLiteral("<DbtrAcct><Id><IBAN>%1</IBAN></Id></DbtrAcct>").arg(t.debtor_iban);
    }
    if (!t.creditor_iban.isEmpty()) {
        xml += party.arg(QStringLiteral("Cdtr"), QStringLiteral("Empfaenger")) +
               QStringLiteral("<CdtrAcct><Id><IBAN>%1</IBAN></Id></CdtrAcct>").arg(t.creditor_iban);
    }
    xml += QStringLiteral("</RltdPties>");
    if (!t.return_reason.isEmpty()) {
        xml += QStringLiteral("<RtrInf><Rsn><Cd>%1</Cd></Rsn></RtrInf>").arg(t.return_reason);
    }
    return xml + QStringLiteral("</TxDtls>");
}

}  // namespace

// Flattens the file: each transfer carries the message id and its block's id and debtor account
// along. Bytes that are not XML give an empty list.
std::vector<SentTransfer> TransfersOf(const QByteArray& pain001) {
    std::vector<SentTransfer> transfers;
    xmlDoc* doc = xmlReadMemory(pain001.constData(), static_cast<int>(pain001.size()), "p.xml",
                                nullptr, XML_PARSE_NONET);
    if (!doc) {
        return transfers;
    }
    xmlXPathContext* context = xmlXPathNewContext(doc);
    // XPath 1.0 knows no default namespace, so the elements are reachable only through a bound
    // prefix. A file of another pain.001 version matches nothing and yields no transfers.
    xmlXPathRegisterNs(context, BAD_CAST "p",
                       BAD_CAST "urn:iso:std:iso:20022:tech:xsd:pain.001.001.09");
    const QString message_id = Text(context, "//p:GrpHdr/p:MsgId");
    xmlXPathObject* blocks = xmlXPathEvalExpression(BAD_CAST "//p:PmtInf", context);
    for (int b = 0; blocks && blocks->nodesetval && b < blocks->nodesetval->nodeNr; ++b) {
        // Relative paths start at this node. The block's own values must be read before the inner
        // loop moves the node on to the single transfers.
        context->node = blocks->nodesetval->nodeTab[b];
        const QString block = Text(context, "p:PmtInfId");
        const QString debtor = Text(context, "p:DbtrAcct/p:Id/p:IBAN");
        xmlXPathObject* txs = xmlXPathEvalExpression(BAD_CAST "p:CdtTrfTxInf", context);
        for (int t = 0; txs && txs->nodesetval && t < txs->nodesetval->nodeNr; ++t) {
            context->node = txs->nodesetval->nodeTab[t];
            SentTransfer sent;
            sent.message_id = message_id;
            sent.payment_info_id = block;
            sent.debtor_iban = debtor;
            sent.instruction_id = Text(context, "p:PmtId/p:InstrId");
            sent.end_to_end_id = Text(context, "p:PmtId/p:EndToEndId");
            sent.creditor_iban = Text(context, "p:CdtrAcct/p:Id/p:IBAN");
            const QString amount = Text(context, "p:Amt/p:InstdAmt");
            // Rounding is needed because the product can fall just short: "19.99" times 100 is
            // 1998.9999999999998 as a double, which truncation would turn into 1998. A missing
            // amount gives 0.
            sent.cents = qRound64(amount.toDouble() * 100);
            transfers.push_back(sent);
        }
        xmlXPathFreeObject(txs);
    }
    xmlXPathFreeObject(blocks);
    // The XPath results only point into the document, so the document is freed last.
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return transfers;
}

// Turns a sent transfer into the details a statement shows for it. Leaving out the instruction id
// makes a reply that can be matched only by its other data; the return reason stays empty for the
// caller to fill.
CamtTransfer DetailsOf(const SentTransfer& sent, bool with_instruction_id) {
    CamtTransfer t;
    t.instruction_id = with_instruction_id ? sent.instruction_id : QString();
    t.end_to_end_id = sent.end_to_end_id;
    t.cents = sent.cents;
    t.creditor_iban = sent.creditor_iban;
    t.debtor_iban = sent.debtor_iban;
    return t;
}

QByteArray CamtDocument(CamtKind kind, const QString& version, const QString& account,
                        const std::vector<CamtEntry>& entries, const QString& id) {
    // Only "08" selects the newer layout; another version gets the older one, though its text goes
    // into the namespace as given.
    const bool v08 = version == QStringLiteral("08");
    // Number, root element and inner element are chosen by the same kind and must agree: a
    // Statement is camt.053 with BkToCstmrStmt around Stmt.
    const char* type = kind == CamtKind::Report      ? "052"
                       : kind == CamtKind::Statement ? "053"
                                                     : "054";
    const char* root = kind == CamtKind::Report      ? "BkToCstmrAcctRpt"
                       : kind == CamtKind::Statement ? "BkToCstmrStmt"
                                                     : "BkToCstmrDbtCdtNtfctn";
    const char* part = kind == CamtKind::Report      ? "Rpt"
                       : kind == CamtKind::Statement ? "Stmt"
                                                     : "Ntfctn";
    // All values are filled in by one call, so a "%1" inside an id is not taken for a placeholder.
    // The id serves twice, for the message and for the report within it.
    QString xml = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
                      "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.%1.001.%2\"><%3><GrpHdr>"
                      "<MsgId>%4</MsgId><CreDtTm>2026-12-17T18:00:00</CreDtTm></GrpHdr><%5>"
                      "<Id>%4</Id><CreDtTm>2026-12-17T18:00:00</CreDtTm><Acct><Id><IBAN>%6</"
                      "IBAN></Id></Acct>")
                      .arg(QString::fromLatin1(type), version, QString::fromLatin1(root), id,
                           QString::fromLatin1(part), account);
    for (const CamtEntry& e : entries) {
        xml += QStringLiteral("<Ntry>");
        // A given amount_text wins over cents and is not checked, which allows amounts that cents
        // cannot express.
        xml += e.amount_text.isEmpty()
                   ? Amount(e.cents, e.currency)
                   : QStringLiteral("<Amt Ccy=\"%1\">%2</Amt>").arg(e.currency, e.amount_text);
        xml += QStringLiteral("<CdtDbtInd>%1</CdtDbtInd>")
                   .arg(e.debit ? QStringLiteral("DBIT") : QStringLiteral("CRDT"));
        if (e.reversal) {
            xml += QStringLiteral("<RvslInd>true</RvslInd>");
        }
        // Version 08 holds the status as a code inside Sts, the older layout as plain text.
        xml += v08 ? QStringLiteral("<Sts><Cd>%1</Cd></Sts>").arg(e.status)
                   : QStringLiteral("<Sts>%1</Sts>").arg(e.status);
        xml +=
            QStringLiteral("<BookgDt><Dt>%1</Dt></BookgDt><ValDt><Dt>%1</Dt></ValDt>").arg(e.date);
        if (!e.servicer_ref.isEmpty()) {
            xml += QStringLiteral("<AcctSvcrRef>%1</AcctSvcrRef>").arg(e.servicer_ref);
        }
        // The schema demands this element but none of its parts, so an empty one is enough.
        xml += QStringLiteral("<BkTxCd/>");
        // An entry with neither batch nor transfers gets no NtryDtls at all, like a booking
        // without details.
        if (!e.batch_payment_info_id.isEmpty() || !e.transfers.empty()) {
            xml += QStringLiteral("<NtryDtls>");
            if (!e.batch_payment_info_id.isEmpty()) {
                xml += QStringLiteral("<Btch><PmtInfId>%1</PmtInfId>").arg(e.batch_payment_info_id);
                // The count is independent of the transfers listed, so a batch can state 3
                // transfers and show none; a negative count is left out.
                if (e.batch_count >= 0) {
                    xml += QStringLiteral("<NbOfTxs>%1</NbOfTxs>").arg(e.batch_count);
                }
                xml += QStringLiteral("</Btch>");
            }
            for (const CamtTransfer& t : e.transfers) {
                // Each transfer takes over the direction of its entry.
                xml += Transfer(t, v08, e.debit);
            }
            xml += QStringLiteral("</NtryDtls>");
        }
        xml += QStringLiteral("</Ntry>");
    }
    xml += QStringLiteral("</%1></%2></Document>\n")
               .arg(QString::fromLatin1(part), QString::fromLatin1(root));
    return xml.toUtf8();
}

// Reports on up to three levels: the whole file, its blocks and their transfers. An empty status
// leaves out the element for the file or the block, while a transfer's status is always written.
QByteArray Pain002Document(const QString& version, const QString& message_id,
                           const QString& original_message_id, const QString& group_status,
                           const std::vector<BlockStatus>& blocks) {
    const auto reason = [](const QString& code) {
        return code.isEmpty()
                   ? QString()
                   : QStringLiteral("<StsRsnInf><Rsn><Cd>%1</Cd></Rsn></StsRsnInf>").arg(code);
    };
    QString xml =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
            "xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.%1\"><CstmrPmtStsRpt><GrpHdr>"
            "<MsgId>%2</MsgId><CreDtTm>2026-12-16T16:30:00</CreDtTm></GrpHdr>"
            "<OrgnlGrpInfAndSts><OrgnlMsgId>%3</OrgnlMsgId><OrgnlMsgNmId>pain.001.001.09</"
            "OrgnlMsgNmId>")
            .arg(version, message_id, original_message_id);
    if (!group_status.isEmpty()) {
        xml += QStringLiteral("<GrpSts>%1</GrpSts>").arg(group_status);
    }
    xml += QStringLiteral("</OrgnlGrpInfAndSts>");
    for (const BlockStatus& block : blocks) {
        xml += QStringLiteral("<OrgnlPmtInfAndSts><OrgnlPmtInfId>%1</OrgnlPmtInfId>")
                   .arg(block.payment_info_id);
        // The block's reason depends on its status: without a status the reason is dropped too.
        if (!block.status.isEmpty()) {
            xml += QStringLiteral("<PmtInfSts>%1</PmtInfSts>").arg(block.status) +
                   reason(block.reason);
        }
        for (const TransferStatus& t : block.transfers) {
            xml += QStringLiteral("<TxInfAndSts>");
            if (!t.instruction_id.isEmpty()) {
                xml += QStringLiteral("<OrgnlInstrId>%1</OrgnlInstrId>").arg(t.instruction_id);
            }
            xml += QStringLiteral("<OrgnlEndToEndId>%1</OrgnlEndToEndId><TxSts>%2</TxSts>")
                       .arg(t.end_to_end_id, t.status) +
                   reason(t.reason);
            // The German banks' .03 always names the original transfer.
            if (t.cents >= 0 || !t.creditor_iban.isEmpty()) {
                // The reference holds just the parts that are given, the amount, the account or
                // both.
                xml += QStringLiteral("<OrgnlTxRef>");
                if (t.cents >= 0) {
                    // The cents are padded to two digits: 1205 gives "12.05", not "12.5".
                    xml += QStringLiteral("<Amt><InstdAmt Ccy=\"EUR\">%1.%2</InstdAmt></Amt>")
                               .arg(t.cents / 100)
                               .arg(t.cents % 100, 2, 10, QChar(u'0'));
                }
                if (!t.creditor_iban.isEmpty()) {
                    xml += QStringLiteral("<CdtrAcct><Id><IBAN>%1</IBAN></Id></CdtrAcct>")
                               .arg(t.creditor_iban);
                }
                xml += QStringLiteral("</OrgnlTxRef>");
            } else if (version == QStringLiteral("03")) {
                xml += QStringLiteral("<OrgnlTxRef/>");
            }
            xml += QStringLiteral("</TxInfAndSts>");
        }
        xml += QStringLiteral("</OrgnlPmtInfAndSts>");
    }
    return (xml + QStringLiteral("</CstmrPmtStsRpt></Document>\n")).toUtf8();
}

namespace {

// Called by libxml2 for each schema error; self is the QString handed over with the callback.
// Later errors are ignored because they often just follow from the first.
void FirstSchemaError(void* self, xmlError* error) {
    auto* text = static_cast<QString*>(self);
    if (text->isEmpty() && error) {
        *text = QStringLiteral("Zeile %1: %2")
                    .arg(error->line)
                    .arg(QString::fromUtf8(error->message).trimmed());
    }
}

}  // namespace

// Reports trouble with the schema, with parsing and with validity in turn; an empty result means
// that the document passed all three.
QString SchemaProblemOf(const QByteArray& xml, const QString& xsd_path) {
    xmlSchemaParserCtxt* parser = xmlSchemaNewParserCtxt(QFile::encodeName(xsd_path).constData());
    xmlSchema* schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!schema) {
        return QStringLiteral("Schema %1 nicht lesbar").arg(xsd_path);
    }
    xmlDoc* doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "a.xml", nullptr,
                                XML_PARSE_NONET);
    QString problem;
    if (!doc) {
        problem = QStringLiteral("kein XML");
    } else {
        xmlSchemaValidCtxt* validator = xmlSchemaNewValidCtxt(schema);
        xmlSchemaSetValidStructuredErrors(validator, &FirstSchemaError, &problem);
        // Validation can fail without having called the handler, for instance on an internal
        // error; this keeps such a failure from looking like success.
        if (xmlSchemaValidateDoc(validator, doc) != 0 && problem.isEmpty()) {
            problem = QStringLiteral("ungültig");
        }
        xmlSchemaFreeValidCtxt(validator);
        xmlFreeDoc(doc);
    }
    xmlSchemaFree(schema);
    return problem;
}

QByteArray ZipOf(const std::vector<std::pair<QString, QByteArray>>& files) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close gives up the archive's hold on the buffer; this extra reference keeps it alive for
    // reading the result.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    // The contents must live until the archive is closed.
    std::vector<QByteArray> kept;
    kept.reserve(files.size());
    for (const auto& [name, bytes] : files) {
        kept.push_back(bytes);
        // The last argument 0 means that libzip borrows the bytes and does not free them.
        zip_source_t* source = zip_source_buffer(archive, kept.back().constData(),
                                                 static_cast<zip_uint64_t>(kept.back().size()), 0);
        zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    }
    // The archive is written into the buffer only here, so reading has to come after.
    zip_close(archive);
    QByteArray zip;
    zip_source_open(target);
    // Seeking to the end yields the size; the second seek goes back for the read.
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    zip.resize(static_cast<qsizetype>(size));
    zip_source_read(target, zip.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(target);
    // Releases the reference kept above.
    zip_source_free(target);
    zip_error_fini(&error);
    return zip;
}
