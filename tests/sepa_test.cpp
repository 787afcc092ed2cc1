#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <sys/resource.h>
#include <csignal>

#include "AppError.h"
#include "BankCalendar.h"
#include "FixedClock.h"
#include "MemoryJournal.h"
#include "Money.h"
#include "PrintCommand.h"
#include "ScriptedDialogs.h"
#include "SepaCommand.h"
#include "SepaOrder.h"
#include "SepaReasons.h"
#include "SepaSchema.h"
#include "SepaText.h"
#include "TestSupport.h"

namespace {

const QDate kToday(2026, 12, 15);
const QDateTime kNow(kToday, QTime(10, 42));
const QString kDebtorIban = QStringLiteral("DE02120300000000202051");
const QString kCreditorIban = QStringLiteral("DE89370400440532013000");

// Every text the path selects in a pain.001.001.09 document, read with
// libxml2 (prefix p: for the document's namespace).
QStringList XmlValues(const QByteArray& xml, const char* path) {
    QStringList values;
    xmlDoc* doc = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), "t.xml", nullptr,
                                XML_PARSE_NONET);
    if (!doc) {
        ADD_FAILURE() << "not XML";
        return values;
    }
    xmlXPathContext* context = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(context, BAD_CAST "p",
                       BAD_CAST "urn:iso:std:iso:20022:tech:xsd:pain.001.001.09");
    xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST path, context);
    if (result && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            values << QString::fromUtf8(reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return values;
}

PaymentRecord Order(const QString& name, const QString& betrag, const QString& ident,
                    const QString& leer = QStringLiteral("16.12.26")) {
    return MakeRecord({name, kCreditorIban, "COBADEFFXXX", "Commerzbank", betrag, "", "Rechnung",
                       "Büro Nord", kDebtorIban, leer, ident});
}

class SepaTest : public ::testing::Test {
  protected:
    void SetUp() override { Clock::SetCurrent(&clock_); }
    void TearDown() override { Clock::SetCurrent(nullptr); }

    std::optional<SepaResult> Export(const std::vector<PaymentRecord>& records,
                                     const QString& file = QStringLiteral("sepa.xml")) {
        SepaRequest request;
        qint64 rowid = 0;
        for (const PaymentRecord& record : records) {
            request.orders.push_back({record, ++rowid});
        }
        request.path = tmp_.filePath(file);
        request.file_per_block = file_per_block_;
        request.options = options_;
        SepaCommand command(dialogs_, journal_);
        return command.Run(request, kNow);
    }
    QByteArray Written(const QString& file = QStringLiteral("sepa.xml")) const {
        return ReadFileBytes(tmp_.filePath(file));
    }

    const FixedClock clock_{kToday, QLocale(QLocale::German, QLocale::Germany)};
    QTemporaryDir tmp_;
    ScriptedDialogs dialogs_;
    MemoryJournal journal_;
    bool file_per_block_ = false;
    SepaFileOptions options_;
};

// Since November 2026 a payee whose bank is outside the EEA is paid only
// with the payer's address in the file, structured; a domestic file is
// written as before while no address is set.
TEST_F(SepaTest, APayeeOutsideTheEeaNeedsTheOfficesStructuredAddress) {
    PaymentRecord swiss = Order("Käserei Gruyère SA", "80,00", "1");
    swiss[PaymentField::Emp_Konto] = QStringLiteral("CH9300762011623852957");
    swiss[PaymentField::Emp_Bankleitz] = QStringLiteral("UBSWCHZH80A");
    PaymentRecord british = Order("Tea Ltd", "20,00", "2");
    british[PaymentField::Emp_Konto] = QStringLiteral("GB29NWBK60161331926819");
    british[PaymentField::Emp_Bankleitz] = QStringLiteral("NWBKGB2L");
    PaymentRecord jersey = Order("St Helier Trust", "30,00", "3");
    jersey[PaymentField::Emp_Konto] = QStringLiteral("GB29NWBK60161331926819");
    jersey[PaymentField::Emp_Bankleitz] = QStringLiteral("RBOSJESHXXX");
    const PaymentRecord domestic = Order("Abel", "10,00", "4");

    // Without the address: refused and named, with the setting to fill in.
    for (const PaymentRecord& foreign : {swiss, british, jersey}) {
        try {
            Export({foreign});
            ADD_FAILURE() << "written";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.Message().contains(
                QStringLiteral("außerhalb des EWR; dafür braucht die Datei die Anschrift des "
                               "Auftraggebers: in den Einstellungen (Alt+O, SEPA-Dateien) "
                               "mindestens Ort und Land eintragen")))
                << error.Message().toStdString();
        }
    }
    ASSERT_TRUE(Export({domestic}));
    EXPECT_TRUE(XmlValues(Written(), "//p:Dbtr/p:PstlAdr").isEmpty());
    EXPECT_EQ(XmlValues(Written(), "//p:PmtInf/p:Dbtr/p:Nm"), QStringList{"Büro Nord"});

    // Town and country at least; no empty element for what is not set.
    options_.debtor_address = {QString(), QString(), QString(), QStringLiteral("Lüneburg"),
                               QStringLiteral("DE")};
    journal_.Clear();
    ASSERT_TRUE(Export({swiss, british, jersey}));
    QByteArray xml = Written();
    EXPECT_EQ(SepaSchemaProblem(xml), QString());
    EXPECT_EQ(XmlValues(xml, "//p:Dbtr/p:PstlAdr/p:TwnNm"), QStringList{"Lüneburg"});
    EXPECT_TRUE(XmlValues(xml, "//p:Dbtr/p:PstlAdr/p:StrtNm").isEmpty());
    EXPECT_FALSE(xml.contains("AdrLine"));

    options_.debtor_address = {QStringLiteral("Am Sande"), QStringLiteral("1a"),
                               QStringLiteral("21335"), QStringLiteral("Lüneburg"),
                               QStringLiteral("DE")};
    journal_.Clear();  // the same orders again, unasked
    ASSERT_TRUE(Export({swiss, domestic}));
    xml = Written();
    EXPECT_EQ(SepaSchemaProblem(xml), QString());
    EXPECT_EQ(XmlValues(xml, "//p:PmtInf[1]/p:Dbtr/p:PstlAdr/*"),
              (QStringList{"Am Sande", "1a", "21335", "Lüneburg", "DE"}));
}

// Names reach the bank as written where its set has the letters, so that
// its name check compares what the clerk typed; nothing becomes a run of
// spaces.
TEST(SepaText, OnlyWhatGermanBanksTake) {
    const struct {
        const char16_t* in;
        const char16_t* german;
        const char16_t* basic;
    } cases[] = {
        {u"Größ & Söhne", u"Größ & Söhne", u"Groess + Soehne"},
        {u"Müller & Söhne GmbH", u"Müller & Söhne GmbH", u"Mueller + Soehne GmbH"},
        {u"Straße Öl Ärger Übel", u"Straße Öl Ärger Übel", u"Strasse Oel Aerger Uebel"},
        {u"André Łódź Ørsted Œuvre", u"Andre Lodz Orsted OEuvre", u"Andre Lodz Orsted OEuvre"},
        {u"Ĳssel ﬁle Ａ１", u"IJssel file A1", u"IJssel file A1"},
        {u"Rechnung #4711 @ 5% <b>", u"Rechnung 4711 5% b", u"Rechnung 4711 5 b"},
        {u"Emoji 😀 Ende", u"Emoji Ende", u"Emoji Ende"},
        {u"Zeichen: /-?:().,'+", u"Zeichen: /-?:().,'+", u"Zeichen: /-?:().,'+"},
        {u"  außen  ", u"außen", u"aussen"},
        {u"Preis*Menge $", u"Preis*Menge $", u"Preis Menge"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        EXPECT_EQ(SepaText(in), QString::fromUtf16(c.german)) << in.toStdString();
        EXPECT_EQ(SepaText(in, SepaCharset::Basic), QString::fromUtf16(c.basic))
            << in.toStdString();
        EXPECT_TRUE(IsSepaText(SepaText(in)));
        EXPECT_TRUE(IsSepaText(SepaText(in, SepaCharset::Basic), SepaCharset::Basic));
    }
    EXPECT_TRUE(IsSepaReference(QStringLiteral("R-2026/17")));
    for (const char* bad : {"", "/R17", "R//17", "R_17", "123456789012345678901234567890123456"}) {
        EXPECT_FALSE(IsSepaReference(QString::fromLatin1(bad))) << bad;
    }
}

TEST(Money, TheFormsAmountInWholeCentsAndItsTexts) {
    const std::pair<const char*, qint64> fit[] = {
        {"1234,56", 123456}, {"1.234,56", 123456},
        {"0,01", 1},         {" 5.00", 500},
        {"+12,30", 1230},    {"999.999,99", 99999999},
        {"0012,00", 1200},   {"999999999,99", 99999999999},
    };
    for (const auto& [betrag, cents] : fit) {
        QString reason;
        EXPECT_EQ(OrderAmount(QString::fromLatin1(betrag), &reason), Money{cents}) << betrag;
    }
    const std::pair<const char*, const char*> unfit[] = {
        {"", "kein Betrag"},
        {"12a,00", "ist kein Betrag (Fehler an Stelle 3)"},
        {"0,00", "kleiner als 0,01 EUR"},
        {"-5,00", "nicht eindeutig"},
        {"1e3,00", "nicht eindeutig"},
        {"1.5,00", "nicht eindeutig"},
        {"1000000000,00", "größer als 999.999.999,99 EUR"},
    };
    for (const auto& [betrag, reason_part] : unfit) {
        QString reason;
        EXPECT_FALSE(OrderAmount(QString::fromLatin1(betrag), &reason)) << betrag;
        EXPECT_TRUE(reason.contains(QString::fromUtf8(reason_part))) << reason.toStdString();
    }
    EXPECT_EQ(Money{123456}.DecimalText(), QStringLiteral("1234.56"));
    EXPECT_EQ(Money{5}.DecimalText(), QStringLiteral("0.05"));
    EXPECT_EQ(Money{5}.FormText(), QStringLiteral("0,05"));
    EXPECT_EQ(Money{123456789}.Shown(), QStringLiteral("1.234.567,89 EUR"));
    EXPECT_EQ(ShownAmount(QStringLiteral(" 0001234.50 ")), QStringLiteral("1.234,50 EUR"));
    EXPECT_EQ(ShownAmount(QStringLiteral("12x")), QStringLiteral("12x EUR"));
}

TEST(BankCalendar, TargetHolidaysAndWeekends) {
    const std::pair<QDate, QDate> cases[] = {
        {QDate(2026, 12, 15), QDate(2026, 12, 15)},  // a Tuesday
        {QDate(2026, 12, 24), QDate(2026, 12, 24)},  // open on Christmas Eve
        {QDate(2026, 12, 25), QDate(2026, 12, 28)},  // 25, 26, weekend
        {QDate(2026, 12, 31), QDate(2026, 12, 31)}, {QDate(2027, 1, 1), QDate(2027, 1, 4)},
        {QDate(2027, 3, 26), QDate(2027, 3, 30)},  // Good Friday to after Easter Monday
        {QDate(2026, 4, 3), QDate(2026, 4, 7)},     {QDate(2027, 5, 1), QDate(2027, 5, 3)},
    };
    for (const auto& [from, expected] : cases) {
        EXPECT_EQ(BankWorkingDayFrom(from), expected) << from.toString().toStdString();
    }
}

// Orders of every kind through the export: each file passes the schema, and
// what it says is read back element by element.
// What the bank would refuse or misread is settled before the file: a
// future date the banks do not work moves to the next working day, an
// end-to-end id never ends in "/", a payee outside the SEPA area is
// refused, and one outside the EEA needs a well-formed BIC.
TEST(SepaOrder, DatesIdsAndCountriesAsTheBankTakesThem) {
    struct Case {
        QString leer;
        QString reference;
        QString iban;
        QString bic;
        QString execution;  // dd.MM.yyyy, or the refusal's part
        QString end_to_end;
    };
    const Case cases[] = {
        {"19.12.26", "R-17", kCreditorIban, "", "21.12.2026", "R-17"},  // a Saturday
        {"25.12.26", "R-17", kCreditorIban, "", "28.12.2026", "R-17"},  // Christmas
        {"16.12.26", "R-17/", kCreditorIban, "", "16.12.2026", "7"},
        {"16.12.26", "", "BR1800360305000010009795493C1", "", "gehört nicht zum SEPA-Raum", ""},
        {"16.12.26", "", "CH9300762011623852957", "", "braucht die BIC", ""},
        {"16.12.26", "", "CH9300762011623852957", "UBSW", "„UBSW“ ist keine BIC", ""},
        {"16.12.26", "", "CH9300762011623852957", "UBSWCHZH80A", "16.12.2026", "7"},
        {"16.12.26", "", "GB29NWBK60161331926819", "NWBKGB2L", "16.12.2026", "7"},
    };
    for (const Case& c : cases) {
        const PaymentRecord record = MakeRecord({"Abel", c.iban, c.bic, "", "5,00", c.reference,
                                                 "Rechnung", "Büro", kDebtorIban, c.leer, "7"});
        const SepaOrder order = MapSepaOrder(record, 1, kToday, std::nullopt);
        if (!order.transfer) {
            EXPECT_TRUE(order.refusal.contains(c.execution))
                << c.iban.toStdString() << ": " << order.refusal.toStdString();
            continue;
        }
        EXPECT_EQ(order.transfer->execution.toString(QStringLiteral("dd.MM.yyyy")), c.execution)
            << c.leer.toStdString();
        EXPECT_EQ(order.transfer->end_to_end_id, c.end_to_end) << c.reference.toStdString();
    }
}

TEST_F(SepaTest, FilesPassTheSchemaAndCarryEveryOrderExactly) {
    PaymentRecord umlauts =
        Order(QStringLiteral("Jürgen Weiß"), QStringLiteral("1.234,56"), QStringLiteral("1"));
    umlauts[PaymentField::Kunden_Ref] = QStringLiteral("RE-2026/17");
    PaymentRecord long_name = Order(QString(70, u'N'), QStringLiteral("0,01"), QStringLiteral("2"));
    long_name[PaymentField::Emp_Bankleitz] = QStringLiteral("37040044");  // a bank code: no BIC
    long_name[PaymentField::Zweck] = QString(140, u'z');
    PaymentRecord past = Order(QStringLiteral("Łukasz Żak"), QStringLiteral("999999999,99"),
                               QStringLiteral("3"), QStringLiteral("01.12.26"));
    past[PaymentField::Kunden_Ref] = QStringLiteral("Ref_mit_Unterstrich");  // no EndToEndId
    PaymentRecord other_debtor =
        Order(QStringLiteral("Abel"), QStringLiteral("10,00"), QStringLiteral("4"));
    other_debtor[PaymentField::Konto] = QStringLiteral("DE44 5001 0517 5407 3249 31");
    other_debtor[PaymentField::Inhaber] = QStringLiteral("Zweigstelle");
    // A creditor reference alone, as an invoice's GiroCode gives it.
    other_debtor[PaymentField::Zweck] = QStringLiteral("rf18 5390 0754 7034");

    const std::optional<SepaResult> result = Export({umlauts, long_name, past, other_debtor});
    ASSERT_TRUE(result);
    EXPECT_TRUE(dialogs_.asked.empty());
    const QByteArray xml = Written();
    EXPECT_EQ(SepaSchemaProblem(xml), QString());

    EXPECT_EQ(XmlValues(xml, "/p:Document/p:CstmrCdtTrfInitn/p:GrpHdr/p:NbOfTxs"),
              QStringList{"4"});
    EXPECT_EQ(XmlValues(xml, "//p:GrpHdr/p:CtrlSum"), QStringList{"1000001244.56"});
    EXPECT_EQ(XmlValues(xml, "//p:GrpHdr/p:InitgPty/p:Nm"), QStringList{"Büro Nord"});
    const QString message_id = XmlValues(xml, "//p:GrpHdr/p:MsgId").value(0);
    EXPECT_LE(message_id.size(), 35);
    // One block per debtor account and execution date: the order dated in
    // the past goes on the first bank working day from today on.
    EXPECT_EQ(XmlValues(xml, "//p:PmtInf/p:PmtInfId"),
              (QStringList{message_id + "-1", message_id + "-2", message_id + "-3"}));
    EXPECT_EQ(XmlValues(xml, "//p:PmtInf/p:ReqdExctnDt/p:Dt"),
              (QStringList{"2026-12-16", "2026-12-15", "2026-12-16"}));
    EXPECT_EQ(XmlValues(xml, "//p:PmtInf/p:NbOfTxs"), (QStringList{"2", "1", "1"}));
    EXPECT_EQ(XmlValues(xml, "//p:PmtInf/p:CtrlSum"),
              (QStringList{"1234.57", "999999999.99", "10.00"}));
    EXPECT_EQ(XmlValues(xml, "//p:PmtInf/p:DbtrAcct/p:Id/p:IBAN"),
              (QStringList{kDebtorIban, kDebtorIban, "DE44500105175407324931"}));
    EXPECT_EQ(XmlValues(xml, "//p:CdtTrfTxInf/p:Cdtr/p:Nm"),
              (QStringList{"Jürgen Weiß", QString(70, u'N'), "Lukasz Zak", "Abel"}));
    EXPECT_EQ(XmlValues(xml, "//p:CdtTrfTxInf/p:Amt/p:InstdAmt"),
              (QStringList{"1234.56", "0.01", "999999999.99", "10.00"}));
    EXPECT_EQ(XmlValues(xml, "//p:CdtTrfTxInf/p:Amt/p:InstdAmt/@Ccy"),
              (QStringList{"EUR", "EUR", "EUR", "EUR"}));
    EXPECT_EQ(XmlValues(xml, "//p:CdtTrfTxInf/p:PmtId/p:EndToEndId"),
              (QStringList{"RE-2026/17", "2", "3", "4"}));
    EXPECT_EQ(XmlValues(xml, "//p:CdtTrfTxInf/p:CdtrAgt/p:FinInstnId/p:BICFI"),
              (QStringList{"COBADEFFXXX", "COBADEFFXXX", "COBADEFFXXX"}));
    EXPECT_EQ(
        XmlValues(xml, "//p:CdtTrfTxInf/p:RmtInf/p:Ustrd"),
        (QStringList{"RE-2026/17 Rechnung", QString(140, u'z'), "Ref mit Unterstrich Rechnung"}));
#define REFERENCE "//p:CdtTrfTxInf/p:RmtInf/p:Strd/p:CdtrRefInf"
    EXPECT_EQ(XmlValues(xml, REFERENCE "/p:Ref"), QStringList{"RF18539007547034"});
    EXPECT_EQ(XmlValues(xml, REFERENCE "/p:Tp/p:CdOrPrtry/p:Cd"), QStringList{"SCOR"});
    EXPECT_EQ(XmlValues(xml, REFERENCE "/p:Tp/p:Issr"), QStringList{"ISO"});
#undef REFERENCE

    // Each transfer has an InstrId of its own, which its journal entry
    // keeps with its block's PmtInfId: by these the bank's answers name it.
    const QStringList instruction_ids = XmlValues(xml, "//p:CdtTrfTxInf/p:PmtId/p:InstrId");
    ASSERT_EQ(instruction_ids.size(), 4);
    EXPECT_EQ(QSet<QString>(instruction_ids.begin(), instruction_ids.end()).size(), 4);
    EXPECT_EQ(instruction_ids[0], message_id.section(u'-', 1) + QStringLiteral("-1"));
    QStringList journaled_ids;
    QStringList journaled_blocks;
    for (const JournalEntry& entry : journal_.entries) {
        EXPECT_LE(entry.instruction_id.size(), 35);
        journaled_ids << entry.instruction_id;
        journaled_blocks << entry.payment_info_id;
    }
    EXPECT_EQ(journaled_ids, instruction_ids);
    EXPECT_EQ(journaled_blocks, (QStringList{message_id + "-1", message_id + "-1",
                                             message_id + "-2", message_id + "-3"}));

    // Each order is journaled with the file's name and fingerprint.
    ASSERT_EQ(journal_.entries.size(), 4u);
    for (const JournalEntry& entry : journal_.entries) {
        EXPECT_TRUE(entry.finished);
        EXPECT_EQ(entry.destination, QStringLiteral("SEPA-Datei ") + tmp_.filePath("sepa.xml"));
        EXPECT_EQ(
            entry.sha256,
            QString::fromLatin1(QCryptographicHash::hash(xml, QCryptographicHash::Sha256).toHex()));
    }
    EXPECT_EQ(result->transfers, 4);
    EXPECT_EQ(result->cents, 100000124456);
    // Umlauts and ß reach the bank as written; other letters are spelt.
    EXPECT_FALSE(result->changes.join(u'\n').contains(QStringLiteral("„Jürgen Weiß“ wird")));
    EXPECT_TRUE(result->changes.join(u'\n').contains(QStringLiteral("wird „Lukasz Zak“")))
        << result->changes.join(u'\n').toStdString();

    // One file per block, for banks that take only one.
    file_per_block_ = true;
    journal_.Clear();
    ASSERT_TRUE(Export({umlauts, past}, QStringLiteral("je.xml")));
    for (const char* name : {"je-1.xml", "je-2.xml"}) {
        const QByteArray one = Written(QString::fromLatin1(name));
        EXPECT_EQ(SepaSchemaProblem(one), QString()) << name;
        EXPECT_EQ(XmlValues(one, "//p:GrpHdr/p:NbOfTxs"), QStringList{"1"}) << name;
    }
    EXPECT_FALSE(QFile::exists(tmp_.filePath("je.xml")));
}

// A document the schema refuses is named by its first wrong element.
TEST(SepaSchema, AWrongDocumentNamesItsElement) {
    SepaTransfer transfer;
    transfer.end_to_end_id = QString(36, u'E');  // one more than the schema allows
    transfer.creditor_name = QStringLiteral("Abel");
    transfer.creditor_iban = kCreditorIban;
    transfer.cents = 100;
    transfer.debtor_name = QStringLiteral("Buero");
    transfer.debtor_iban = kDebtorIban;
    transfer.execution = kToday;
    const QByteArray xml = SepaDocument({{transfer}}, {}, kNow, QStringLiteral("UEBERW-1"));
    const QString problem = SepaSchemaProblem(xml);
    EXPECT_TRUE(problem.startsWith(QStringLiteral("Element EndToEndId in Zeile ")))
        << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("entspricht nicht dem Schema")));
    transfer.end_to_end_id = QString(35, u'E');
    EXPECT_EQ(SepaSchemaProblem(SepaDocument({{transfer}}, {}, kNow, QStringLiteral("UEBERW-1"))),
              QString());
    EXPECT_TRUE(SepaSchemaProblem("<Document>kaputt").contains(QStringLiteral("Zeile")));
}

// Every order that cannot go into a file is named with its reason, and
// nothing is written unless the user leaves those orders out.
TEST_F(SepaTest, UnfitOrdersAreNamedAndLeftOutOnlyWhenTheUserSaysSo) {
    struct Case {
        PaymentField field;
        QString value;
        QString reason;
    };
    const Case cases[] = {
        {PaymentField::Emp_Name, "", "Name des Empfängers fehlt"},
        {PaymentField::Emp_Name, QString(71, u'N'),
         "Name des Empfängers ist länger als 70 Zeichen"},
        {PaymentField::Emp_Konto, "", "Konto-Nr. des Empfängers fehlt"},
        {PaymentField::Emp_Konto, "1234567890",
         "Konto-Nr. des Empfängers „1234567890“ ist keine IBAN"},
        {PaymentField::Emp_Konto, "DE89370400440532013001",
         "Konto-Nr. des Empfängers: IBAN-Prüfziffer stimmt nicht"},
        {PaymentField::Betrag, "", "kein Betrag"},
        {PaymentField::Betrag, "12x,00", "Betrag „12x,00“ ist kein Betrag"},
        {PaymentField::Zweck, QString(141, u'z'), "Verwendungszweck ist länger als 140 Zeichen"},
        {PaymentField::Inhaber, "", "Name des Kontoinhabers fehlt"},
        {PaymentField::Konto, "9876543", "Konto-Nr. des Kontoinhabers „9876543“ ist keine IBAN"},
        // A value of 10 MB is quoted by its start and its length.
        {PaymentField::Emp_Konto, QString(10 << 20, u'X'),
         "Konto-Nr. des Empfängers „" + QString(80, u'X') + "… (10485760 Zeichen)“ ist keine IBAN"},
        {PaymentField::Betrag, QString(10 << 20, u'1'),
         "Betrag „" + QString(80, u'1') + "… (10485760 Zeichen)“ ist kein Betrag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        PaymentRecord unfit =
            Order(QStringLiteral("Berg"), QStringLiteral("5,00"), QStringLiteral("9"));
        unfit[c.field] = c.value;
        // Alone it cannot go: an error, and nothing written.
        const QString alone = ErrorOf([&] { Export({unfit}); });
        EXPECT_TRUE(alone.contains(QStringLiteral("Ident 9 ("))) << alone.toStdString();
        EXPECT_TRUE(alone.contains(c.reason)) << alone.left(1000).toStdString();
        EXPECT_LT(alone.size(), 1000);
        // With another: asked, and "Nein" (the default) writes nothing.
        dialogs_.asked.clear();
        EXPECT_FALSE(Export(
            {unfit, Order(QStringLiteral("Abel"), QStringLiteral("1,00"), QStringLiteral("1"))}));
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        EXPECT_EQ(dialogs_.asked[0].caption, kSepaLeaveOutCaption);
        EXPECT_TRUE(dialogs_.asked[0].text.contains(c.reason))
            << dialogs_.asked[0].text.left(1000).toStdString();
        EXPECT_LT(dialogs_.asked[0].text.size(), 1000);
        EXPECT_FALSE(QFile::exists(tmp_.filePath("sepa.xml")));
        EXPECT_TRUE(journal_.entries.empty());
    }
    // "Ja" writes the others.
    PaymentRecord unfit = Order(QString(), QStringLiteral("5,00"), QStringLiteral("9"));
    dialogs_.yes_no = {true};
    ASSERT_TRUE(Export(
        {unfit, Order(QStringLiteral("Abel"), QStringLiteral("1,00"), QStringLiteral("1"))}));
    EXPECT_EQ(XmlValues(Written(), "//p:Cdtr/p:Nm"), QStringList{"Abel"});
    EXPECT_EQ(journal_.entries.size(), 1u);
}

// A file that cannot be written whole leaves nothing behind: no half file,
// no old file changed, no journal entry.
TEST_F(SepaTest, AFailedWriteLeavesNothingHalfWrittenAndNothingJournaled) {
    const std::vector<PaymentRecord> orders = {
        Order(QStringLiteral("Abel"), QStringLiteral("1,00"), QStringLiteral("1"))};
    ASSERT_TRUE(WriteFileBytes(tmp_.filePath("datei"), "kein Ordner"));
    const QString not_a_folder = ErrorOf([&] { Export(orders, QStringLiteral("datei/sepa.xml")); });
    EXPECT_TRUE(not_a_folder.startsWith(QStringLiteral("Die Datei ") +
                                        tmp_.filePath("datei/sepa.xml") +
                                        QStringLiteral(" ließ sich nicht schreiben: ")))
        << not_a_folder.toStdString();
    EXPECT_TRUE(journal_.entries.empty());

    // A disk that takes only a few bytes: the old file stays as it was.
    ASSERT_TRUE(WriteFileBytes(tmp_.filePath("sepa.xml"), "alt"));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QString full = ErrorOf([&] { Export(orders); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_TRUE(full.contains(QStringLiteral("ließ sich nicht schreiben"))) << full.toStdString();
    EXPECT_EQ(Written(), QByteArray("alt"));
    EXPECT_EQ(QDir(tmp_.path()).entryList(QDir::Files | QDir::Hidden).size(),
              2);  // datei, sepa.xml
    EXPECT_TRUE(journal_.entries.empty());
}

// The journal guards both ways: an order printed is asked about before it
// goes into a file, and one in a file before it is printed or exported again.
TEST_F(SepaTest, PrintAndExportAskAboutEachOther) {
    const PaymentRecord order =
        Order(QStringLiteral("Abel"), QStringLiteral("1.234,56"), QStringLiteral("17"));
    PrintCommand print(dialogs_, journal_);
    ASSERT_FALSE(print.Run(order, 1, PrintTarget(tmp_.filePath("drucker.prn"))));
    ASSERT_EQ(journal_.entries.size(), 1u);

    // Printed, then exported: asked; "Nein" writes nothing.
    EXPECT_FALSE(Export({order}));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits gedruckt"));
    EXPECT_TRUE(dialogs_.asked[0].text.endsWith(
        QStringLiteral("wurde am 15.12.2026 um 10:42 bereits gedruckt. Nochmals in eine "
                       "SEPA-Datei aufnehmen?")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(tmp_.filePath("sepa.xml")));
    // "Ja" writes it.
    dialogs_.yes_no = {true};
    ASSERT_TRUE(Export({order}));
    ASSERT_EQ(journal_.entries.size(), 2u);

    // Exported, then printed or exported again: asked, naming the file.
    for (int round = 0; round < 2; ++round) {
        dialogs_.asked.clear();
        if (round == 0) {
            EXPECT_FALSE(print.Run(order, 1, PrintTarget(tmp_.filePath("zwei.prn"))));
            EXPECT_FALSE(QFile::exists(tmp_.filePath("zwei.prn")));
        } else {
            EXPECT_FALSE(Export({order}, QStringLiteral("zwei.xml")));
            EXPECT_FALSE(QFile::exists(tmp_.filePath("zwei.xml")));
        }
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits als SEPA-Datei ausgegeben"));
        EXPECT_TRUE(dialogs_.asked[0].text.contains(
            QStringLiteral("(Ident 17, 1.234,56 EUR, Datum 16.12.26) wurde am 15.12.2026 um "
                           "10:42 bereits als SEPA-Datei ausgegeben. Nochmals ")))
            << dialogs_.asked[0].text.toStdString();
    }
    EXPECT_EQ(journal_.entries.size(), 2u);
}

// The banks' reason codes as the office reads them; what is not in the
// list stands as it is, what is no code is quoted.
TEST(SepaReasons, KnownCodesInGermanOthersAsTheyStand) {
    const std::pair<const char*, const char*> cases[] = {
        {"AC04", "Konto erloschen (AC04)"},
        {" AM04 ", "Deckung nicht ausreichend (AM04)"},
        {"RR03", "Name oder Anschrift des Empfängers fehlt (aufsichtsrechtliche Gründe) (RR03)"},
        {"DUPL", "doppelte Zahlung (DUPL)"},
        {"XY99", "XY99"},
        {"ac04", "Grund „ac04“"},
        {"AC04\x1b[2J", "Grund „AC04\\x1b[2J“"},
        {"", "Grund „“"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(SepaReasonText(QString::fromUtf8(code)), QString::fromUtf8(text)) << code;
    }
}

}  // namespace
