/*
 * Groups transfers into blocks and writes them as a pain.001.001.09 credit transfer document.
 * SepaBlocks must come first, because WriteBlock takes debtor and execution date from a block's
 * first transfer and relies on the others having the same. SepaDocument writes the group header
 * with the totals, then one PmtInf for each block through WriteBlock, which calls WriteTransfer
 * for each payment. The schema fixes the order of the elements, so the order of the write calls is
 * part of the format.
 */
#include "SepaDocument.h"

#include <QRandomGenerator>
#include <QXmlStreamWriter>

#include <map>
#include <tuple>

#include "SepaAmount.h"
#include "SepaText.h"

namespace {

const QString kNamespace = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:pain.001.001.09");

qint64 SumOf(const SepaBlock& block) {
    qint64 cents = 0;
    for (const SepaTransfer& transfer : block) {
        cents += transfer.cents;
    }
    return cents;
}

// Writes <name>text</name> for each pair, nested in the elements before it.
void Nested(QXmlStreamWriter& xml, const QStringList& path, const QString& text) {
    // The last name in path holds the text, the ones before it are only opened and closed around
    // it: PmtId and EndToEndId give one element inside the other. Path must not be empty; a single
    // name writes just that element.
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        xml.writeStartElement(path[i]);
    }
    xml.writeTextElement(path.constLast(), text);
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        xml.writeEndElement();
    }
}

void WriteTransfer(QXmlStreamWriter& xml, const SepaTransfer& transfer) {
    xml.writeStartElement(QStringLiteral("CdtTrfTxInf"));
    Nested(xml, {QStringLiteral("PmtId"), QStringLiteral("EndToEndId")}, transfer.end_to_end_id);
    xml.writeStartElement(QStringLiteral("Amt"));
    xml.writeStartElement(QStringLiteral("InstdAmt"));
    xml.writeAttribute(QStringLiteral("Ccy"), QStringLiteral("EUR"));
    xml.writeCharacters(SepaAmountText(transfer.cents));
    xml.writeEndElement();
    xml.writeEndElement();
    // The creditor's bank is optional beside an IBAN, but an empty BICFI would break the schema,
    // so the whole CdtrAgt is left out.
    if (!transfer.creditor_bic.isEmpty()) {
        Nested(xml,
               {QStringLiteral("CdtrAgt"), QStringLiteral("FinInstnId"), QStringLiteral("BICFI")},
               transfer.creditor_bic);
    }
    Nested(xml, {QStringLiteral("Cdtr"), QStringLiteral("Nm")}, transfer.creditor_name);
    Nested(xml, {QStringLiteral("CdtrAcct"), QStringLiteral("Id"), QStringLiteral("IBAN")},
           transfer.creditor_iban);
    // An empty Ustrd is not allowed either, so a transfer without a purpose has no RmtInf at all.
    if (!transfer.purpose.isEmpty()) {
        Nested(xml, {QStringLiteral("RmtInf"), QStringLiteral("Ustrd")}, transfer.purpose);
    }
    xml.writeEndElement();
}

void WriteBlock(QXmlStreamWriter& xml, const SepaBlock& block, const QString& id,
                const SepaFileOptions& options) {
    // The block must hold at least one transfer; SepaBlocks creates a block only to put a transfer
    // into it at once.
    const SepaTransfer& first = block.front();
    xml.writeStartElement(QStringLiteral("PmtInf"));
    xml.writeTextElement(QStringLiteral("PmtInfId"), id);
    xml.writeTextElement(QStringLiteral("PmtMtd"), QStringLiteral("TRF"));
    xml.writeTextElement(QStringLiteral("BtchBookg"),
                         options.batch_booking ? QStringLiteral("true") : QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("NbOfTxs"), QString::number(block.size()));
    // Number and sum cover this block alone; the group header carries those of the whole file. The
    // bank can check both against the transfers.
    xml.writeTextElement(QStringLiteral("CtrlSum"), SepaAmountText(SumOf(block)));
    Nested(xml, {QStringLiteral("PmtTpInf"), QStringLiteral("SvcLvl"), QStringLiteral("Cd")},
           QStringLiteral("SEPA"));
    Nested(xml, {QStringLiteral("ReqdExctnDt"), QStringLiteral("Dt")},
           first.execution.toString(Qt::ISODate));
    Nested(xml, {QStringLiteral("Dbtr"), QStringLiteral("Nm")}, first.debtor_name);
    Nested(xml, {QStringLiteral("DbtrAcct"), QStringLiteral("Id"), QStringLiteral("IBAN")},
           first.debtor_iban);
    // The debtor's bank is known to the bank by the IBAN.
    Nested(xml,
           {QStringLiteral("DbtrAgt"), QStringLiteral("FinInstnId"), QStringLiteral("Othr"),
            QStringLiteral("Id")},
           QStringLiteral("NOTPROVIDED"));
    xml.writeTextElement(QStringLiteral("ChrgBr"), QStringLiteral("SLEV"));
    for (const SepaTransfer& transfer : block) {
        WriteTransfer(xml, transfer);
    }
    xml.writeEndElement();
}

}  // namespace

std::vector<SepaBlock> SepaBlocks(const std::vector<SepaTransfer>& transfers) {
    std::vector<SepaBlock> blocks;
    std::map<std::tuple<QString, QString, QDate>, size_t> index;
    for (const SepaTransfer& transfer : transfers) {
        // The name belongs to the key because a block states one debtor name only: the same IBAN
        // under two spellings makes two blocks. Different execution dates part them as well.
        const auto key =
            std::make_tuple(transfer.debtor_iban, transfer.debtor_name, transfer.execution);
        // The map holds positions in blocks, not the blocks themselves. For the debtors A, B, A
        // the first A gets position 0 and B gets 1; the second A finds 0 again and joins it. The
        // blocks therefore stand in the order of their first transfer and not in the order of the
        // keys.
        const auto [at, added] = index.try_emplace(key, blocks.size());
        if (added) {
            blocks.emplace_back();
        }
        blocks[at->second].push_back(transfer);
    }
    return blocks;
}

QString NewSepaMessageId(const QDateTime& created) {
    // Padding keeps the random part at eight digits even when the number is small. It tells apart
    // two ids made within the same second.
    const QString random =
        QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
    // The id has 30 characters: 7 for the prefix, 14 for the time, a hyphen and 8 random digits.
    // The schema allows 35, which leaves room for the hyphen and block number that SepaDocument
    // appends for PmtInfId.
    return QStringLiteral("UEBERW-%1-%2")
        .arg(created.toString(QStringLiteral("yyyyMMddHHmmss")), random.toUpper());
}

QByteArray SepaDocument(const std::vector<SepaBlock>& blocks, const SepaFileOptions& options,
                        const QDateTime& created, const QString& message_id) {
    // The header precedes the blocks in the file, so count and sum must be known before the first
    // block is written.
    qint64 count = 0;
    qint64 cents = 0;
    for (const SepaBlock& block : blocks) {
        count += static_cast<qint64>(block.size());
        cents += SumOf(block);
    }
    // The cut comes after SepaText, so the limit holds for the text as it is sent. Without an
    // initiator in the options the first block's debtor stands in.
    QString initiator = SepaText(options.initiator).left(70);
    if (initiator.isEmpty() && !blocks.empty()) {
        initiator = blocks.front().front().debtor_name;
    }
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    // Declared before the root element is started, so that the writer uses it as the default
    // namespace; otherwise it would make up a prefix for Document.
    xml.writeDefaultNamespace(kNamespace);
    xml.writeStartElement(kNamespace, QStringLiteral("Document"));
    xml.writeStartElement(QStringLiteral("CstmrCdtTrfInitn"));
    xml.writeStartElement(QStringLiteral("GrpHdr"));
    xml.writeTextElement(QStringLiteral("MsgId"), message_id);
    xml.writeTextElement(QStringLiteral("CreDtTm"),
                         created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    xml.writeTextElement(QStringLiteral("NbOfTxs"), QString::number(count));
    xml.writeTextElement(QStringLiteral("CtrlSum"), SepaAmountText(cents));
    Nested(xml, {QStringLiteral("InitgPty"), QStringLiteral("Nm")}, initiator);
    xml.writeEndElement();
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Numbered from 1, so each PmtInfId is unique within the file and leads back to its
        // message.
        WriteBlock(xml, blocks[i], QStringLiteral("%1-%2").arg(message_id).arg(i + 1), options);
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
