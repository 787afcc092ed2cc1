/*
 * Groups transfers into payment blocks and writes them as one XML document. SepaBlocks does the
 * grouping; SepaDocument then adds up the totals, writes the group header and lets WriteBlock and
 * WriteTransfer append to the same XmlText. Block and instruction ids are both derived from the
 * one message id, and a running place is carried from block to block. The transfers are expected
 * to come checked, as MapSepaOrder leaves them, since IBANs and text lengths are not tested again
 * here.
 */
#include "SepaDocument.h"

#include <QRandomGenerator>

#include <initializer_list>
#include <iterator>
#include <map>
#include <tuple>

#include "Money.h"
#include "SepaText.h"

namespace {

// The elements written below, such as BICFI and the Dt within ReqdExctnDt, fit this version of the
// schema, so the name and the elements have to change together.
const QString kNamespace = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:pain.001.001.09");

qint64 SumOf(const SepaBlock& block) {
    qint64 cents = 0;
    for (const SepaTransfer& transfer : block) {
        cents += transfer.cents;
    }
    return cents;
}

// The document as UTF-8 text, written straight into one buffer: the
// elements of a transfer are few and always the same, and a file of ten
// thousand transfers is written in a blink.
class XmlText {
  public:
    // <a><b>text</b></a> for path {a, b}.
    void Element(std::initializer_list<const char*> path, const QString& text, int depth) {
        // After the opening loop, level is one past the innermost tag, and the closing loop counts
        // it down again. For {a, b} at depth 4 the tags open at 4 and 5, level reaches 6, and they
        // close at 5 and 4.
        int level = depth;
        for (auto it = path.begin(); it != path.end(); ++it, ++level) {
            Indent(level);
            out_ += '<';
            out_ += *it;
            out_ += '>';
            // Only outer tags end their line. The innermost one is followed directly by the text,
            // and its closing tag gets no indent, so that no white space becomes part of the
            // value.
            if (std::next(it) != path.end()) {
                out_ += '\n';
            }
        }
        Escaped(text);
        for (auto it = std::rbegin(path); it != std::rend(path); ++it) {
            --level;
            if (it != std::rbegin(path)) {
                Indent(level);
            }
            out_ += "</";
            out_ += *it;
            out_ += ">\n";
        }
    }
    void Open(const char* name, int depth) {
        Indent(depth);
        out_ += '<';
        out_ += name;
        out_ += ">\n";
    }
    void Close(const char* name, int depth) {
        Indent(depth);
        out_ += "</";
        out_ += name;
        out_ += ">\n";
    }
    // Nothing is escaped here, so this is for fixed markup only; values go through Escaped.
    void Raw(const char* text) { out_ += text; }
    // Works byte by byte, which UTF-8 allows: the bytes of a character beyond ASCII are all 0x80
    // or higher and cannot be taken for one of the three signs. Quotes are left alone, so a text
    // that may hold a quote must not be put into an attribute this way.
    void Escaped(const QString& text) {
        for (const char c : text.toUtf8()) {
            switch (c) {
                case '&':
                    out_ += "&amp;";
                    break;
                case '<':
                    out_ += "&lt;";
                    break;
                case '>':
                    out_ += "&gt;";
                    break;
                default:
                    out_ += c;
            }
        }
    }
    // Moves the buffer out, so it is called once, when the document is complete.
    QByteArray Take() { return std::move(out_); }

  private:
    void Indent(int depth) { out_.append(2 * depth, ' '); }

    QByteArray out_;
};

// The schema prescribes the sequence of the elements, so the calls cannot be reordered freely.
void WriteTransfer(XmlText& xml, const SepaTransfer& transfer, const QString& instruction_id) {
    xml.Open("CdtTrfTxInf", 3);
    xml.Open("PmtId", 4);
    xml.Element({"InstrId"}, instruction_id, 5);
    xml.Element({"EndToEndId"}, transfer.end_to_end_id, 5);
    xml.Close("PmtId", 4);
    xml.Open("Amt", 4);
    // Element writes no attributes, so this line is put together by hand; its ten spaces are the
    // indent of depth 5.
    xml.Raw("          <InstdAmt Ccy=\"EUR\">");
    xml.Escaped(Money{transfer.cents}.DecimalText());
    xml.Raw("</InstdAmt>\n");
    xml.Close("Amt", 4);
    // Without a BIC the whole CdtrAgt is left out, as an empty BICFI would not fit the schema.
    if (!transfer.creditor_bic.isEmpty()) {
        xml.Element({"CdtrAgt", "FinInstnId", "BICFI"}, transfer.creditor_bic, 4);
    }
    xml.Element({"Cdtr", "Nm"}, transfer.creditor_name, 4);
    xml.Element({"CdtrAcct", "Id", "IBAN"}, transfer.creditor_iban, 4);
    // MapSepaOrder fills either the reference or the purpose. With both empty, RmtInf is left out.
    if (!transfer.creditor_reference.isEmpty()) {
        // ISO 11649: type SCOR, issued under ISO.
        xml.Open("RmtInf", 4);
        xml.Open("Strd", 5);
        xml.Open("CdtrRefInf", 6);
        xml.Open("Tp", 7);
        xml.Element({"CdOrPrtry", "Cd"}, QStringLiteral("SCOR"), 8);
        xml.Element({"Issr"}, QStringLiteral("ISO"), 8);
        xml.Close("Tp", 7);
        xml.Element({"Ref"}, transfer.creditor_reference, 7);
        xml.Close("CdtrRefInf", 6);
        xml.Close("Strd", 5);
        xml.Close("RmtInf", 4);
    } else if (!transfer.purpose.isEmpty()) {
        xml.Element({"RmtInf", "Ustrd"}, transfer.purpose, 4);
    }
    xml.Close("CdtTrfTxInf", 3);
}

void WriteBlock(XmlText& xml, const SepaBlock& block, const QString& id,
                const SepaFileOptions& options, const QString& message_id, qsizetype& place) {
    // The block must not be empty. Its first transfer speaks for all of them, because SepaBlocks
    // puts only transfers of the same debtor IBAN, debtor name and execution date together.
    const SepaTransfer& first = block.front();
    xml.Open("PmtInf", 2);
    xml.Element({"PmtInfId"}, id, 3);
    xml.Element({"PmtMtd"}, QStringLiteral("TRF"), 3);
    xml.Element({"BtchBookg"},
                options.batch_booking ? QStringLiteral("true") : QStringLiteral("false"), 3);
    xml.Element({"NbOfTxs"}, QString::number(block.size()), 3);
    xml.Element({"CtrlSum"}, Money{SumOf(block)}.DecimalText(), 3);
    xml.Element({"PmtTpInf", "SvcLvl", "Cd"}, QStringLiteral("SEPA"), 3);
    xml.Element({"ReqdExctnDt", "Dt"}, first.execution.toString(Qt::ISODate), 3);
    xml.Open("Dbtr", 3);
    xml.Element({"Nm"}, first.debtor_name, 4);
    const SepaAddress& address = options.debtor_address;
    if (address.Complete()) {
        // Structured, never as address lines alone; no element left empty.
        xml.Open("PstlAdr", 4);
        for (const auto& [name, value] :
             {std::pair{"StrtNm", &address.street}, std::pair{"BldgNb", &address.building},
              std::pair{"PstCd", &address.postcode}, std::pair{"TwnNm", &address.town},
              std::pair{"Ctry", &address.country}}) {
            if (!value->isEmpty()) {
                // The address is converted here because InBasicCharset covers only the texts of
                // the transfers.
                xml.Element({name}, SepaText(*value, options.charset), 5);
            }
        }
        xml.Close("PstlAdr", 4);
    }
    xml.Close("Dbtr", 3);
    xml.Element({"DbtrAcct", "Id", "IBAN"}, first.debtor_iban, 3);
    // The debtor's bank is known to the bank by the IBAN.
    xml.Element({"DbtrAgt", "FinInstnId", "Othr", "Id"}, QStringLiteral("NOTPROVIDED"), 3);
    xml.Element({"ChrgBr"}, QStringLiteral("SLEV"), 3);
    for (const SepaTransfer& transfer : block) {
        // place belongs to the caller and runs on through the file: blocks of two and three
        // transfers get 1 and 2, then 3, 4 and 5. Starting again in each block would give the same
        // InstrId twice.
        WriteTransfer(xml, transfer, SepaInstructionId(message_id, ++place));
    }
    xml.Close("PmtInf", 2);
}

}  // namespace

// The debtor's name is part of the key too, so one account under two spellings of the name gives
// two blocks.
std::vector<SepaBlock> SepaBlocks(const std::vector<SepaTransfer>& transfers) {
    std::vector<SepaBlock> blocks;
    std::map<std::tuple<QString, QString, QDate>, size_t> index;
    for (const SepaTransfer& transfer : transfers) {
        const auto key =
            std::make_tuple(transfer.debtor_iban, transfer.debtor_name, transfer.execution);
        // blocks.size() is the index the new block will have; for a known key try_emplace keeps
        // the index stored before. Debtors A, B, A give 0, 1, 0, hence two blocks with the first
        // and third transfer in the first one. The map only finds blocks, while the vector keeps
        // them in order of appearance.
        const auto [at, added] = index.try_emplace(key, blocks.size());
        if (added) {
            blocks.emplace_back();
        }
        blocks[at->second].push_back(transfer);
    }
    return blocks;
}

QString NewSepaMessageId(const QDateTime& created) {
    // A 32-bit number has at most eight hex digits. Padding keeps the length fixed: 0xABCD becomes
    // "0000ABCD", and the id is 7 + 14 + 1 + 8 = 30 characters long.
    const QString random =
        QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
    return QStringLiteral("UEBERW-%1-%2")
        .arg(created.toString(QStringLiteral("yyyyMMddHHmmss")), random.toUpper());
}

// With a message id of 30 characters and the hyphen, four digits still fit into the 35 characters
// the schema allows.
QString SepaPaymentInfoId(const QString& message_id, qsizetype block_number) {
    return QStringLiteral("%1-%2").arg(message_id).arg(block_number);
}

// section drops everything up to the first hyphen, which leaves 23 characters of a 30-character
// message id and so room for a long place.
QString SepaInstructionId(const QString& message_id, qsizetype place) {
    // "UEBERW-20261215104200-0000ABCD" gives "20261215104200-0000ABCD-17".
    return QStringLiteral("%1-%2").arg(message_id.section(u'-', 1)).arg(place);
}

namespace {

// The blocks with their texts in the basic set, for a bank that takes no more.
std::vector<SepaBlock> InBasicCharset(std::vector<SepaBlock> blocks) {
    // Works on its own copy, so the caller's blocks keep their texts. IBANs, ids and creditor
    // references are not touched.
    for (SepaBlock& block : blocks) {
        for (SepaTransfer& transfer : block) {
            for (QString* text :
                 {&transfer.creditor_name, &transfer.debtor_name, &transfer.purpose}) {
                *text = SepaText(*text, SepaCharset::Basic);
            }
        }
    }
    return blocks;
}

}  // namespace

QByteArray SepaDocument(const std::vector<SepaBlock>& given_blocks, const SepaFileOptions& options,
                        const QDateTime& created, const QString& message_id) {
    // The copy is made only for the basic set; otherwise blocks refers straight to the caller's.
    // basic_blocks is a named variable because blocks may refer to it until the end of the
    // function.
    const std::vector<SepaBlock> basic_blocks = options.charset == SepaCharset::Basic
                                                    ? InBasicCharset(given_blocks)
                                                    : std::vector<SepaBlock>();
    const std::vector<SepaBlock>& blocks =
        options.charset == SepaCharset::Basic ? basic_blocks : given_blocks;
    // The group header stands before the blocks but carries the totals of them all, so they are
    // added up first.
    qint64 count = 0;
    qint64 cents = 0;
    for (const SepaBlock& block : blocks) {
        count += static_cast<qint64>(block.size());
        cents += SumOf(block);
    }
    // The initiator is cut to 70 characters, whereas MapSepaOrder refuses an order whose names are
    // longer.
    QString initiator = SepaText(options.initiator, options.charset).left(70);
    if (initiator.isEmpty() && !blocks.empty()) {
        // Taken from blocks, not given_blocks, so the name is already in the chosen character set.
        initiator = blocks.front().front().debtor_name;
    }
    XmlText xml;
    xml.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"");
    xml.Escaped(kNamespace);
    xml.Raw("\">\n");
    xml.Open("CstmrCdtTrfInitn", 1);
    xml.Open("GrpHdr", 2);
    xml.Element({"MsgId"}, message_id, 3);
    xml.Element({"CreDtTm"}, created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), 3);
    xml.Element({"NbOfTxs"}, QString::number(count), 3);
    xml.Element({"CtrlSum"}, Money{cents}.DecimalText(), 3);
    xml.Element({"InitgPty", "Nm"}, initiator, 3);
    xml.Close("GrpHdr", 2);
    // Raised before each use, so the first transfer gets place 1.
    qsizetype place = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        WriteBlock(xml, blocks[i], SepaPaymentInfoId(message_id, qsizetype(i) + 1), options,
                   message_id, place);
    }
    xml.Close("CstmrCdtTrfInitn", 1);
    xml.Raw("</Document>\n");
    return xml.Take();
}
