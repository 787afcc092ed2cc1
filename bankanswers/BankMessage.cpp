/*
 * Turns one camt or pain.002 message into a BankMessage in a single pass of libxml2's SAX parser.
 * The callbacks get a MessageBuilder as their context and forward to it: Start opens a record for
 * the elements that need one, Characters gathers text, and End stores the value according to the
 * element's path. An AppError raised on the way is kept as the builder's failure, and
 * ParseBankMessage throws it once the parser has returned, so that no such exception passes
 * through libxml2's C code.
 */
#include "BankMessage.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <initializer_list>

#include "AppError.h"
#include "BankFate.h"
#include "LibXml.h"
#include "Money.h"
#include "QuotedText.h"
#include "XmlGuard.h"

namespace {

const QString kWhat = QStringLiteral("Meldungen der Bank");

const char kIsoPrefix[] = "urn:iso:std:iso:20022:tech:xsd:";
// ReadBankMessageTypes spells this list out for the user; change both together.
const char* const kTypes[] = {"camt.052.001.02", "camt.052.001.08", "camt.053.001.02",
                              "camt.053.001.08", "camt.054.001.02", "camt.054.001.08",
                              "pain.002.001.03", "pain.002.001.10"};

// An amount (<Amt Ccy="EUR">12.50</Amt>) in cents; only euros in whole
// cents are taken.
qint64 Cents(const QByteArray& text, const QByteArray& currency) {
    if (currency != "EUR") {
        throw AppError(
            QStringLiteral("Sie enthält einen Betrag %1; gelesen werden nur Beträge in Euro.")
                .arg(currency.isEmpty() ? QStringLiteral("ohne Währung")
                                        : QStringLiteral("in der Währung „%1“")
                                              .arg(QuotedText(QString::fromUtf8(currency)))));
    }
    // The direction is told apart (CdtDbtInd): an amount is never negative.
    QString reason;
    // A text such as "-5.00" never reaches DecimalCents, so reason stays empty and the user reads
    // that the amount is not a number.
    const std::optional<qint64> cents =
        text.startsWith('-') ? std::nullopt : DecimalCents(QString::fromUtf8(text), &reason);
    if (!cents) {
        throw AppError(reason.isEmpty() ? QStringLiteral("Der Betrag „%1“ ist keine Zahl.")
                                              .arg(QuotedText(QString::fromUtf8(text)))
                                        : reason);
    }
    return *cents;
}

// NOTPROVIDED is the usual filler where a payment has no reference. It becomes an empty string, so
// that it is not mistaken for a reference that many payments share.
QString Identifier(const QByteArray& id) {
    return id == "NOTPROVIDED" ? QString() : QString::fromUtf8(id);
}

// What the parser meets, turned into the message: each element that holds
// a value is taken as it ends, by its path from the document's root.
class MessageBuilder {
  public:
    BankMessage message;
    QString failure;  // the first reason to refuse the message
    // The place of the first XML error, set by OnError. It is kept apart from failure, which takes
    // precedence when both are set.
    QString xml_error;

    void Start(const char* name, const char* uri, const char* currency) {
        path_.emplace_back(name);
        // Text that stood before a child element is dropped here, so what End sees is the text
        // since the last tag.
        text_.resize(0);  // keeps its room for the next value
        currency_ = currency ? QByteArray(currency) : QByteArray();
        // The root has depth 0. In a statement the path runs Document 0, the message element 1,
        // Stmt 2, Ntry 3, NtryDtls 4, TxDtls 5; the numbers in the tests below and in the End
        // methods count this way.
        const size_t depth = path_.size() - 1;
        if (depth == 0) {
            TakeType(name, uri);
        } else if (!failure.isEmpty() || message.type.isEmpty()) {
            // After a failure no more records are opened, but the name is already on the path, so
            // that End has something to remove.
            return;
        } else if (message.status_report) {
            if (depth == 2 && Is(name, "OrgnlPmtInfAndSts")) {
                // Starts afresh, so that neither a status nor a transfer of the previous block
                // carries over into this one.
                block_ = BankStatus{};
                block_.level = BankStatus::Level::Block;
                transfers_.clear();
            } else if (depth == 3 && Is(name, "TxInfAndSts")) {
                transfer_ = BankStatus{};
                transfer_.level = BankStatus::Level::Transfer;
            }
        } else if (depth == 2 && (Is(name, "Stmt") || Is(name, "Rpt") || Is(name, "Ntfctn"))) {
            message.statements.emplace_back();
        } else if (depth == 3 && Is(name, "Ntry") && !message.statements.empty()) {
            BankStatement& statement = message.statements.back();
            statement.entries.emplace_back();
            // Taken after the entry was added, so positions count from 1 within each statement.
            statement.entries.back().position = static_cast<int>(statement.entries.size());
        } else if (depth == 5 && Is(name, "TxDtls") && Entry()) {
            Entry()->transactions.emplace_back();
        } else if (depth == 6 && Is(name, "RtrInf") && Transaction()) {
            // The element alone marks a return; a reason code may follow or not.
            Transaction()->returned = true;
        }
    }

    void End() {
        // The root and its child hold no values themselves, so values are looked for from depth 2
        // on.
        if (failure.isEmpty() && !message.type.isEmpty() && path_.size() > 2) {
            try {
                if (message.status_report) {
                    EndInReport();
                } else {
                    EndInStatement();
                }
            } catch (const AppError& error) {
                // With failure set, the remaining elements are passed over, which makes this the
                // first reason.
                failure = error.Message();
            }
        }
        // Only now, since the methods above read the path with the ending element still on it.
        path_.pop_back();
        // Keeps a child's text from being taken for its parent's when the parent ends.
        text_.resize(0);
    }

    void Characters(const char* chars, int length) {
        // Only values are kept: the longest of them is a few hundred bytes.
        if (text_.size() < 4096) {
            // The parser may hand over one value in several pieces, so they are joined. The limit
            // is tested before a piece is added: that piece goes in whole, and later ones are
            // dropped.
            text_.append(chars, length);
        }
    }

  private:
    static bool Is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }
    // Whether the path from the root's child on ends with names.
    bool At(std::initializer_list<const char*> names) const {
        // A path shorter than names cannot match, and the iterator below would otherwise start
        // before its beginning.
        if (names.size() > path_.size()) {
            return false;
        }
        // Compares the tail only: for GrpHdr and MsgId, a path of four names is compared from its
        // third on. The callers test the depth as well, which pins the match to one place in the
        // document.
        auto it = path_.end() - static_cast<std::ptrdiff_t>(names.size());
        for (const char* name : names) {
            if (!Is(*it++, name)) {
                return false;
            }
        }
        return true;
    }
    QByteArray Value() const { return text_.trimmed(); }
    QString Text() const { return QString::fromUtf8(text_).trimmed(); }

    // The entry being read is the last one of the last statement; null as long as there is none.
    // Use the pointer at once, since adding another entry may move the entries.
    BankEntry* Entry() {
        if (message.statements.empty() || message.statements.back().entries.empty()) {
            return nullptr;
        }
        return &message.statements.back().entries.back();
    }
    // The last transaction of the current entry, or null when the entry has none yet.
    BankTransaction* Transaction() {
        BankEntry* entry = Entry();
        return entry && !entry->transactions.empty() ? &entry->transactions.back() : nullptr;
    }

    void EndInStatement() {
        const size_t depth = path_.size() - 1;
        if (depth == 3 && At({"GrpHdr", "MsgId"})) {
            message.message_id = Text();
        } else if (depth == 3 && At({"GrpHdr", "CreDtTm"})) {
            // The first ten characters of a time such as 2026-12-17T08:30:00 are its date.
            message.created_date = Text().left(10);
        } else if (message.statements.empty()) {
            return;
        } else if (depth == 3 && Is(path_.back(), "Id")) {
            // At this depth Id is the statement's own number; the Id inside Acct lies one level
            // deeper.
            message.statements.back().id = Text();
        } else if (depth == 5 && At({"Acct", "Id", "IBAN"})) {
            message.statements.back().account_iban = Text();
        } else if (depth >= 4 && Is(path_[3], "Ntry") && Entry()) {
            EndInEntry(*Entry(), depth);
        }
    }

    // Sorts a value by depth: at 4 the entry's own fields, at 5 and 6 its status code, booking
    // date and batch, and below TxDtls the single transaction. An Amt at depth 4 is therefore the
    // entry's amount, one at depth 6 the transaction's.
    void EndInEntry(BankEntry& entry, size_t depth) {
        const char* name = path_.back();
        if (depth == 4) {
            if (Is(name, "Amt")) {
                entry.cents = Cents(Value(), currency_);
            } else if (Is(name, "CdtDbtInd")) {
                entry.debit = Value() == "DBIT";
            } else if (Is(name, "RvslInd")) {
                entry.reversal = Value() == "true";
            } else if (Is(name, "Sts") && !Value().isEmpty()) {
                // With a code inside, Sts ends after its child Cd and has at most white space of
                // its own. The test for an empty value keeps it from wiping out the code that Cd
                // has just stored.
                entry.status = Text();  // .02: the status as text
            } else if (Is(name, "AcctSvcrRef")) {
                entry.servicer_ref = Text();
            }
        } else if (depth == 5) {
            if (At({"Sts", "Cd"})) {
                entry.status = Text();  // .08: a code inside
            } else if (At({"BookgDt", "Dt"}) || At({"BookgDt", "DtTm"})) {
                entry.booking_date = Text().left(10);
            }
        } else if (depth == 6 && At({"Btch", "PmtInfId"})) {
            entry.batch_payment_info_id = Text();
        } else if (depth == 6 && At({"Btch", "NbOfTxs"})) {
            bool ok = false;
            const int count = Value().toInt(&ok);
            // A count that is not a number becomes -1, which keeps it apart from a stated 0.
            entry.batch_count = ok ? count : -1;
        } else if (depth >= 6 && Is(path_[5], "TxDtls") && Transaction()) {
            BankTransaction& t = *Transaction();
            if (depth == 7 && At({"Refs", "AcctSvcrRef"})) {
                t.servicer_ref = Text();
            } else if (depth == 7 && At({"Refs", "InstrId"})) {
                t.instruction_id = Identifier(Value());
            } else if (depth == 7 && At({"Refs", "EndToEndId"})) {
                t.end_to_end_id = Identifier(Value());
            } else if (depth == 7 && At({"Refs", "PmtInfId"})) {
                t.payment_info_id = Text();
            } else if (depth == 6 && Is(name, "Amt")) {
                t.cents = Cents(Value(), currency_);
            } else if (depth == 8 && At({"AmtDtls", "TxAmt", "Amt"}) && t.cents < 0) {
                // Taken only while the transaction's amount is still negative, that is, not yet
                // read. An Amt directly in TxDtls is stored without this test, so it wins
                // whichever of the two comes first.
                t.cents = Cents(Value(), currency_);
            } else if (depth == 9 && At({"RltdPties", "CdtrAcct", "Id", "IBAN"})) {
                t.creditor_iban = Text();
            } else if (depth == 9 && At({"RltdPties", "DbtrAcct", "Id", "IBAN"})) {
                t.debtor_iban = Text();
            } else if (depth == 8 && At({"RtrInf", "Rsn", "Cd"})) {
                t.return_reason = Text();
            }
        }
    }

    // Fills group_, block_ and transfer_ value by value and adds each to the message's statuses
    // when its element ends, transfers only with their block. Where an element such as a reason
    // code repeats, the last one stays.
    void EndInReport() {
        const size_t depth = path_.size() - 1;
        const char* name = path_.back();
        if (depth == 3 && At({"GrpHdr", "MsgId"})) {
            message.message_id = Text();
        } else if (depth == 3 && At({"GrpHdr", "CreDtTm"})) {
            message.created_date = Text().left(10);
        } else if (depth == 3 && At({"OrgnlGrpInfAndSts", "OrgnlMsgId"})) {
            message.original_message_id = Text();
        } else if (depth == 3 && At({"OrgnlGrpInfAndSts", "GrpSts"})) {
            group_.status = Text();
        } else if (depth == 5 && At({"OrgnlGrpInfAndSts", "StsRsnInf", "Rsn", "Cd"})) {
            group_.reason = Text();
        } else if (depth == 2 && Is(name, "OrgnlGrpInfAndSts") && !group_.status.isEmpty()) {
            // A group without a status of its own is left out; its blocks and transfers are still
            // reported.
            message.statuses.push_back(group_);
        } else if (depth == 3 && At({"OrgnlPmtInfAndSts", "OrgnlPmtInfId"})) {
            block_.payment_info_id = Text();
        } else if (depth == 3 && At({"OrgnlPmtInfAndSts", "PmtInfSts"})) {
            block_.status = Text();
        } else if (depth == 5 && At({"OrgnlPmtInfAndSts", "StsRsnInf", "Rsn", "Cd"})) {
            block_.reason = Text();
        } else if (depth == 4 && At({"TxInfAndSts", "OrgnlInstrId"})) {
            transfer_.instruction_id = Identifier(Value());
        } else if (depth == 4 && At({"TxInfAndSts", "OrgnlEndToEndId"})) {
            transfer_.end_to_end_id = Identifier(Value());
        } else if (depth == 4 && At({"TxInfAndSts", "TxSts"})) {
            transfer_.status = Text();
        } else if (depth == 6 && (At({"TxInfAndSts", "StsRsnInf", "Rsn", "Cd"}) ||
                                  At({"TxInfAndSts", "StsRsnInf", "Rsn", "Prtry"}))) {
            // The name check's codes stand where the reasons stand.
            const QString code = Text();
            // A transfer can carry several codes. Those that NameCheckOfCode knows go to
            // name_check and the others to reason, so that one does not overwrite the other.
            if (NameCheckOfCode(code)) {
                transfer_.name_check = code;
            } else {
                transfer_.reason = code;
            }
        } else if (depth == 5 && At({"TxInfAndSts", "StsRsnInf", "AddtlInf"})) {
            // The text may come in several elements: "Muster" and then "GmbH" give "Muster GmbH".
            // simplified() also removes the space put before the first piece.
            transfer_.bank_name = (transfer_.bank_name + u' ' + Text()).simplified();
        } else if ((depth == 6 && At({"OrgnlTxRef", "Cdtr", "Nm"})) ||
                   (depth == 7 && At({"OrgnlTxRef", "Cdtr", "Pty", "Nm"}))) {
            // The name stands directly in Cdtr or one level deeper in Pty, depending on the
            // message's version; both fill the same field.
            transfer_.creditor_name = Text();
        } else if (depth == 6 && At({"OrgnlTxRef", "Amt", "InstdAmt"})) {
            transfer_.cents = Cents(Value(), currency_);
        } else if (depth == 7 && At({"OrgnlTxRef", "CdtrAcct", "Id", "IBAN"})) {
            transfer_.creditor_iban = Text();
        } else if (depth == 3 && Is(name, "TxInfAndSts") &&
                   (!transfer_.status.isEmpty() || !transfer_.name_check.isEmpty())) {
            // A transfer with neither a status nor a name check tells nothing and is dropped.
            transfers_.push_back(transfer_);
        } else if (depth == 2 && Is(name, "OrgnlPmtInfAndSts")) {
            // The block's status goes ahead of those of its transfers. Without one the block is
            // left out, but its transfers are still added.
            if (!block_.status.isEmpty()) {
                message.statuses.push_back(block_);
            }
            // The transfers waited for the end of the block because each one takes over the
            // block's identifier.
            for (BankStatus& transfer : transfers_) {
                transfer.payment_info_id = block_.payment_info_id;
                message.statuses.push_back(transfer);
            }
        }
    }

    void TakeType(const char* name, const char* uri) {
        const QString ns = QString::fromUtf8(uri ? uri : "");
        const QString prefix = QString::fromLatin1(kIsoPrefix);
        // A namespace ending in camt.053.001.08 after the prefix yields just that type. Any other
        // prefix yields an empty string, which matches no entry of kTypes.
        const QString type = ns.startsWith(prefix) ? ns.mid(prefix.size()) : QString();
        bool known = false;
        for (const char* read : kTypes) {
            known = known || type == QString::fromLatin1(read);
        }
        if (!Is(name, "Document") || !known) {
            failure = QStringLiteral(
                          "Sie ist keine Meldung der Bank, die das Programm liest (%1). "
                          "Gelesen werden %2.")
                          .arg(ns.isEmpty() ? QStringLiteral("Element „%1“ ohne Namensraum")
                                                  .arg(QuotedText(QString::fromUtf8(name)))
                                            : QStringLiteral("Namensraum „%1“").arg(QuotedText(ns)),
                               ReadBankMessageTypes());
            // message.type stays empty, and Start and End take nothing further from the document.
            return;
        }
        message.type = type;
        // Decides for the whole document whether values go to EndInReport or to EndInStatement.
        message.status_report = type.startsWith(QStringLiteral("pain.002"));
    }

    std::vector<const char*> path_;  // names from libxml2's dictionary, alive while it parses
    QByteArray text_;
    QByteArray currency_;
    BankStatus group_;
    BankStatus block_;
    BankStatus transfer_;
    // The transfers of the open block, held back until it ends.
    std::vector<BankStatus> transfers_;
};

void OnStart(void* self, const xmlChar* name, const xmlChar*, const xmlChar* uri, int,
             const xmlChar**, int attribute_count, int, const xmlChar** attributes) {
    // Each attribute: local name, prefix, URI, value start, value end.
    const char* currency = nullptr;
    // Lives outside the loop because currency points into it until Start has made its own copy.
    QByteArray value;
    for (int i = 0; i < attribute_count; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        if (std::strcmp(reinterpret_cast<const char*>(attribute[0]), "Ccy") == 0) {
            // libxml2 gives a value as two pointers into its buffer with no terminating zero, so
            // the length is their difference and a terminated copy is needed.
            value = QByteArray(reinterpret_cast<const char*>(attribute[3]),
                               attribute[4] - attribute[3]);
            currency = value.constData();
        }
    }
    static_cast<MessageBuilder*>(self)->Start(reinterpret_cast<const char*>(name),
                                              reinterpret_cast<const char*>(uri), currency);
}

void OnEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    static_cast<MessageBuilder*>(self)->End();
}

void OnCharacters(void* self, const xmlChar* chars, int length) {
    static_cast<MessageBuilder*>(self)->Characters(reinterpret_cast<const char*>(chars), length);
}

void OnSubset(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    // Called when the document has a DOCTYPE. The parser runs on, but with failure set no values
    // are taken and the message is refused.
    static_cast<MessageBuilder*>(self)->failure = DtdRefusal(kWhat);
}

void OnError(void* self, xmlError* error) {
    auto* builder = static_cast<MessageBuilder*>(self);
    // Warnings are passed over, and only the first error is kept, since later ones often just
    // follow from it. int2 holds the column.
    if (builder->xml_error.isEmpty() && error && error->level >= XML_ERR_ERROR) {
        // libxml2's own words are English: the place is what the user can use.
        builder->xml_error =
            QStringLiteral("Fehler in Zeile %1, Spalte %2").arg(error->line).arg(error->int2);
    }
}

}  // namespace

// Calls LibXml for its effect alone. ParseBankMessage calls it too, so parsing does not depend on
// this having run.
void PrepareBankMessageParsing() {
    LibXml();
}

QString ReadBankMessageTypes() {
    return QStringLiteral(
        "camt.052, camt.053 und camt.054 (Versionen .001.02 und .001.08) sowie pain.002 "
        "(.001.03 und .001.10)");
}

BankMessage ParseBankMessage(const QByteArray& xml) {
    // Looks at the raw bytes before the parser gets to see them.
    if (const QString refusal = HostileXmlRefusal(xml, kWhat); !refusal.isEmpty()) {
        throw AppError(refusal);
    }
    // A statement is read as it streams by, no tree is built.
    const LibXmlApi& api = LibXml();
    xmlSAXHandler handler{};
    // Without this mark libxml2 would ignore the namespace-aware element callbacks and the
    // structured error handler set below.
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &OnStart;
    handler.endElementNs = &OnEnd;
    handler.characters = &OnCharacters;
    // Text in a CDATA section counts like any other text.
    handler.cdataBlock = &OnCharacters;
    handler.internalSubset = &OnSubset;
    handler.externalSubset = &OnSubset;
    handler.serror = &OnError;
    MessageBuilder builder;
    // The size is passed as an int, so xml must stay below 2 GiB; documents from ReadBankDocuments
    // hold at most 64 MiB.
    const int result = api.xmlSAXUserParseMemory(&handler, &builder, xml.constData(),
                                                 static_cast<int>(xml.size()));
    // Comes before the XML errors because it says more: a file of a foreign type that is also
    // damaged is reported as foreign.
    if (!builder.failure.isEmpty()) {
        throw AppError(builder.failure);
    }
    if (result != 0 || !builder.xml_error.isEmpty()) {
        throw AppError(
            QStringLiteral("Sie ist kein fehlerfreies XML (%1).")
                .arg(builder.xml_error.isEmpty() ? QStringLiteral("unlesbar") : builder.xml_error));
    }
    // TakeType sets either the type or a failure, so this is reached only when no root element was
    // seen.
    if (builder.message.type.isEmpty()) {
        throw AppError(QStringLiteral("Sie enthält keine Nachricht."));
    }
    // A member of a local object is not moved by a plain return; without std::move all statements
    // would be copied.
    return std::move(builder.message);
}
