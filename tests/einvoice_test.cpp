/*
 * Turns invoices, made on the fly as XML or as PDFs with embedded XML, into payment orders and
 * checks the fields, the refusals and the questions put to the user. Most tests write a file into
 * the fixture's temporary folder and pass its path to Order, which reads it, builds the order and
 * answers questions from the scripted dialogs. Tests that need earlier payments open a store
 * first, since known invoices and accounts are looked up in its table and journal. The last two
 * tests start real processes, one for the limits on a child and one for the command line program.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include "Clock.h"
#include "EInvoiceFixtures.h"
#include "GiroCode.h"
#include "GiroCodeImage.h"
#include "HostileInvoices.h"
#include "InvoiceCommand.h"
#include "InvoiceFile.h"
#include "InvoicePdf.h"
#include "LimitedChild.h"
#include "PaymentTable.h"
#include "RecordJournal.h"
#include "ScriptedDialogs.h"
#include "Store.h"
#include "TestSupport.h"

namespace {

// The account an unchanged InvoiceFields yields. kOtherIban has to be a valid IBAN too, or tests
// that switch to it would meet the refusal for a wrong IBAN instead of the case they are after.
const QString kIban = QStringLiteral("DE02120300000000202051");
const QString kOtherIban = QStringLiteral("DE89370400440532013000");

using Writer = QByteArray (*)(const InvoiceFields&);
// Pairs a writer with the name shown in failure traces. Tests that loop over kSyntaxes cover a
// further syntax as soon as it has an entry there.
struct Syntax {
    const char* name;
    Writer write;
};
const Syntax kSyntaxes[] = {{"UBL", &UblInvoice}, {"CII", &CiiInvoice}};

// Each test gets a new fixture, so files and recorded questions don't carry over between tests.
// Within one test they do, hence the calls to asked.clear() before questions are counted again.
class EInvoiceTest : public ::testing::Test {
  protected:
    QString Path(const QString& name) const { return tmp_.filePath(name); }

    // Returns the full path so that calls can be nested. Loops reuse one name such as rechnung.xml
    // and count on the new bytes replacing the old.
    QString Write(const QString& name, const QByteArray& bytes) {
        EXPECT_TRUE(WriteFileBytes(Path(name), bytes));
        return Path(name);
    }

    // The order the file makes, read as the window reads it; the
    // AppError's message in error when it is refused.
    std::optional<InvoiceOrder> Order(const QString& path, QString* error = nullptr,
                                      Store* store = nullptr, InvoiceAnswers answers = {}) {
        // Only AppError counts as a refusal; another exception leaves this function and fails the
        // test.
        try {
            return OrderFromInvoiceFile(dialogs_, store, path, ReadInvoiceFile(path), answers);
        } catch (const AppError& e) {
            // A caller that passes no error pointer expects no refusal, so one is reported as a
            // failure here. That is why EXPECT_FALSE(Order(file)) proves a cancelled question: an
            // empty result without a failure can't come from an AppError.
            if (error) {
                *error = e.Message();
            } else {
                ADD_FAILURE() << e.Message().toStdString();
            }
            return std::nullopt;
        }
    }

    // The text stays empty if an order was made or a question cancelled, so the callers' checks on
    // the message fail in those cases as well.
    QString Refusal(const QString& path) {
        QString error;
        EXPECT_FALSE(Order(path, &error)) << path.toStdString();
        return error;
    }

    // A PDF invoice with xml embedded as ZUGFeRD and Factur-X embed it, by
    // Debian's qpdf; code_page as WriteInvoicePdf takes it.
    QString PdfWithXml(const QString& name, const QByteArray& xml, const QImage& code = {},
                       int code_page = -1) {
        WriteInvoicePdf(Path(name + ".bare.pdf"), code, code_page);
        // qpdf names an attachment after its file unless told otherwise, so the XML has to lie on
        // disk under the name the embedded invoice is to have. Later calls may overwrite it,
        // because qpdf has finished by then.
        Write(QStringLiteral("factur-x.xml"), xml);
        QProcess qpdf;
        // The lone "--" ends the options of the attachment; the path after it is the output file.
        // Without it qpdf would take that path for one more attachment option.
        qpdf.start(QStringLiteral("qpdf"),
                   {Path(name + ".bare.pdf"), QStringLiteral("--add-attachment"),
                    Path(QStringLiteral("factur-x.xml")), QStringLiteral("--mimetype=text/xml"),
                    QStringLiteral("--"), Path(name)});
        EXPECT_TRUE(qpdf.waitForFinished(30000));
        // qpdf exits with 3 when it only has warnings, so a PDF it had to complain about fails
        // here too.
        EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardError().toStdString();
        return Path(name);
    }

    QTemporaryDir tmp_;
    // Records each question in asked and answers it from choices. The tests rely on an answer
    // being used up by its question, and on the default button being taken once choices is empty.
    ScriptedDialogs dialogs_;
};

// text in UTF-16 with its byte order mark, as an XML file may be written.
QByteArray Utf16(const QString& text) {
    // The mark is the little-endian one, while utf16() gives code units in the machine's own
    // order, so the two match on a little-endian machine. The length is passed explicitly because
    // ASCII text in UTF-16 is full of zero bytes, at which a plain C string would end:
    // "<Invoice/>" has 10 characters and becomes 2 + 20 = 22 bytes.
    return QByteArray("\xFF\xFE") +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Payee and reference are those of the default invoice, so a code can disagree with it only in the
// account or amount passed in. Zweck is the bare invoice number, which lets a test tell an order
// taken from the code from one taken from the invoice, whose purpose begins with "Rechnung".
QImage CodeFor(const QString& iban, const QString& betrag) {
    PaymentRecord order;
    order[PaymentField::Emp_Name] = QStringLiteral("Stadtwerke Musterstadt GmbH");
    order[PaymentField::Emp_Konto] = iban;
    order[PaymentField::Betrag] = betrag;
    order[PaymentField::Zweck] = QStringLiteral("R-2026-0815");
    QString reason;
    return QrCodeImage(GiroCodePayload(order, &reason), 4);
}

// Both syntaxes become the same order field for field: the payee before the
// seller, the remittance information before the invoice number, the purpose
// with the invoice's date and its due date.
TEST_F(EInvoiceTest, BothSyntaxesBecomeOrdersFieldForField) {
    struct Case {
        const char* what;
        InvoiceFields fields;
        QString name, reference, purpose;
    };
    InvoiceFields plain;
    InvoiceFields payee = plain;
    payee.payee = QStringLiteral("Inkasso Nord GmbH & Co. KG");
    payee.remittance = QStringLiteral("RF18539007547034");
    InvoiceFields undated = plain;
    undated.due_date.clear();
    // With a single decimal the amount must be padded, "99.9" to "99,90"; the check below picks
    // its expected text by this value.
    undated.amount = QStringLiteral("99.9");
    const Case cases[] = {
        {"seller", plain, QStringLiteral("Stadtwerke Musterstadt GmbH"),
         QStringLiteral("R-2026-0815"),
         QStringLiteral("Rechnung R-2026-0815 vom 01.12.2026, fällig 31.12.2026")},
        {"payee", payee, QStringLiteral("Inkasso Nord GmbH & Co. KG"),
         QStringLiteral("RF18539007547034"),
         QStringLiteral("Rechnung R-2026-0815 vom 01.12.2026, fällig 31.12.2026")},
        {"no due date", undated, QStringLiteral("Stadtwerke Musterstadt GmbH"),
         QStringLiteral("R-2026-0815"), QStringLiteral("Rechnung R-2026-0815 vom 01.12.2026")},
    };
    for (const Syntax& syntax : kSyntaxes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(syntax.name) + " " + c.what);
            const std::optional<InvoiceOrder> made =
                Order(Write(QStringLiteral("rechnung.xml"), syntax.write(c.fields)));
            // Has to be an ASSERT, since made is dereferenced right after it.
            ASSERT_TRUE(made);
            const PaymentRecord& order = made->order;
            EXPECT_EQ(order[PaymentField::Emp_Name], c.name);
            EXPECT_EQ(order[PaymentField::Emp_Konto], kIban);
            EXPECT_EQ(order[PaymentField::Emp_Bankleitz], QStringLiteral("BYLADEM1001"));
            EXPECT_EQ(order[PaymentField::Betrag], c.fields.amount == QStringLiteral("99.9")
                                                       ? QStringLiteral("99,90")
                                                       : QStringLiteral("1234,50"));
            EXPECT_EQ(order[PaymentField::Kunden_Ref], c.reference);
            EXPECT_EQ(order[PaymentField::Zweck], c.purpose);
            // Leer comes from TodayText(), not from the invoice, whose own dates go into Zweck.
            EXPECT_EQ(order[PaymentField::Leer], TodayText());
            EXPECT_TRUE(order[PaymentField::Inhaber].isEmpty());
            EXPECT_TRUE(made->description.contains(QStringLiteral("Nr. R-2026-0815")));
        }
    }
    // Six orders, three cases in two syntaxes, and no question: there is one account in each and
    // no store to look anything up in.
    EXPECT_TRUE(dialogs_.asked.empty());
}

// Every invoice that must not be paid by transfer is refused with its
// reason, in both syntaxes, and nothing comes of it.
TEST_F(EInvoiceTest, InvoicesNotToBeTransferredAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::function<void(InvoiceFields&)> change;
        QString expected;
    };
    const QString debit =
        QStringLiteral("Diese Rechnung wird per Lastschrift eingezogen, nicht überweisen.");
    // Amounts are not rounded to fit: 12.345 is refused for its third decimal, while 0.00 and
    // -12.00 are readable amounts refused because nothing is due.
    const Case cases[] = {
        {"SEPA direct debit (59)", [](InvoiceFields& s) { s.means[0].code = QStringLiteral("59"); },
         debit},
        {"direct debit (49)", [](InvoiceFields& s) { s.means[0].code = QStringLiteral("49"); },
         debit},
        {"a mandate under 58", [](InvoiceFields& s) { s.mandate = true; }, debit},
        {"credit card (54)",
         [](InvoiceFields& s) {
             s.means[0].code = QStringLiteral("54");
             s.card = true;
         },
         QStringLiteral("mit Karte bezahlt")},
        {"credit note (381)", [](InvoiceFields& s) { s.type_code = QStringLiteral("381"); },
         QStringLiteral("Gutschrift")},
        {"nothing due", [](InvoiceFields& s) { s.amount = QStringLiteral("0.00"); },
         QStringLiteral("nichts zu zahlen (fälliger Betrag 0,00 EUR)")},
        {"less than nothing due", [](InvoiceFields& s) { s.amount = QStringLiteral("-12.00"); },
         QStringLiteral("nichts zu zahlen")},
        {"a third decimal", [](InvoiceFields& s) { s.amount = QStringLiteral("12.345"); },
         QStringLiteral("kein Betrag in Euro und Cent")},
        {"dollars", [](InvoiceFields& s) { s.currency = QStringLiteral("USD"); },
         QStringLiteral("lautet auf „USD“, nicht auf Euro")},
        {"cash", [](InvoiceFields& s) { s.means[0].code = QStringLiteral("10"); },
         QStringLiteral("Zahlungsart „10“, keine Überweisung")},
        {"a wrong IBAN",
         [](InvoiceFields& s) { s.means[0].iban = QStringLiteral("DE02120300000000202052"); },
         QStringLiteral("keine gültige IBAN")},
        {"MINIMUM without an account",
         [](InvoiceFields& s) {
             // The account can be missing in two ways: here there is no payment means at all, in
             // the BASIC WL case one remains but its IBAN is empty. Both messages must name the
             // profile, as that explains the gap.
             s.profile = QStringLiteral("urn:factur-x.eu:1p0:minimum");
             s.means.clear();
         },
         QStringLiteral("im Profil MINIMUM und nennt darum kein Konto")},
        {"BASIC WL without an account",
         [](InvoiceFields& s) {
             s.profile = QStringLiteral("urn:factur-x.eu:1p0:basicwl");
             s.means[0].iban.clear();
         },
         QStringLiteral("im Profil BASIC WL")},
        {"no account", [](InvoiceFields& s) { s.means.clear(); },
         QStringLiteral("nennt kein Konto (IBAN)")},
    };
    for (const Syntax& syntax : kSyntaxes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(syntax.name) + " " + c.what);
            // Starts from the defaults in each round, so the one change made by the case is the
            // only thing that can cause the refusal.
            InvoiceFields fields;
            c.change(fields);
            const QString error =
                Refusal(Write(QStringLiteral("rechnung.xml"), syntax.write(fields)));
            EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
            EXPECT_TRUE(error.endsWith(QStringLiteral("Es wurde nichts eingefügt.")));
        }
    }
    // A UBL credit note is one by its document alone.
    InvoiceFields credit;
    credit.credit_note = true;
    EXPECT_TRUE(Refusal(Write(QStringLiteral("gutschrift.xml"), UblInvoice(credit)))
                    .contains(QStringLiteral("Gutschrift (Nr. R-2026-0815)")));
}

// Several accounts: the user picks one, or cancels and nothing comes; the
// command line names one.
TEST_F(EInvoiceTest, OfSeveralAccountsTheUserPicksOne) {
    InvoiceFields fields;
    // The default account stays at index 0 and this one gets index 1, which is what the choice of
    // 1 below picks.
    fields.means.push_back({QStringLiteral("58"), kOtherIban, QStringLiteral("Sparkonto"), {}});
    for (const Syntax& syntax : kSyntaxes) {
        SCOPED_TRACE(syntax.name);
        const QString file = Write(QStringLiteral("zwei-konten.xml"), syntax.write(fields));
        dialogs_.asked.clear();
        dialogs_.choices = {1};
        std::optional<InvoiceOrder> made = Order(file);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->order[PaymentField::Emp_Konto], kOtherIban);
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Mehrere Konten"));

        EXPECT_FALSE(Order(file));  // the default: "Abbrechen"

        InvoiceAnswers answers;
        // Written in groups of four on purpose: it must match the invoice's account, which has no
        // spaces. Were the question still asked, the empty choices would cancel it and made would
        // be empty.
        answers.account_iban = QStringLiteral("DE02 1203 0000 0000 2020 51");
        made = Order(file, nullptr, nullptr, answers);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->order[PaymentField::Emp_Konto], kIban);
    }
}

// The same invoice (seller and number) in the table, or in the journal
// after its order was deleted: asked, "Nein" the default. Another seller's
// invoice of the same number, or a number that only begins the same, is
// no question.
TEST_F(EInvoiceTest, AnInvoiceAlreadyThereIsAskedAboutWithNoAsDefault) {
    const QString dir = Path(QStringLiteral("daten"));
    QDir().mkpath(dir);
    PaymentRecord paid = MakeRecord({"Stadtwerke Musterstadt GmbH", kIban, "", "", "1234,50",
                                     "R-2026-0815", "Rechnung R-2026-0815 vom 01.12.2026", "Büro",
                                     "DE89370400440532013000", "15.12.2026", "7"});
    // Differs in name, account and number, and R-2026-08150 begins with the invoice's R-2026-0815.
    // Zweck is left as copied and still names R-2026-0815, so finding the number in a row of
    // another seller must not be enough for a question.
    PaymentRecord similar = paid;
    similar[PaymentField::Emp_Name] = QStringLiteral("Gaswerke Musterstadt");
    similar[PaymentField::Emp_Konto] = kOtherIban;
    similar[PaymentField::Kunden_Ref] = QStringLiteral("R-2026-08150");
    WriteStore(dir, {similar});
    std::unique_ptr<Store> store = OpenStore(dir);
    const QString file = Write(QStringLiteral("rechnung.xml"), CiiInvoice({}));
    EXPECT_TRUE(Order(file, nullptr, store.get()));
    EXPECT_TRUE(dialogs_.asked.empty());

    // Inserted only after the unasked run above, so the question that follows can come from this
    // row alone. The row id is kept for the journal entry and the deletion.
    const qint64 rowid = store->Insert(paid);
    EXPECT_FALSE(Order(file, nullptr, store.get()));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Rechnung schon erfasst"));
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("in der Tabelle (Ident 7")))
        << dialogs_.asked[0].text.toStdString();
    dialogs_.choices = {0};
    EXPECT_TRUE(Order(file, nullptr, store.get()));

    // Printed, then deleted from the table: the journal still knows it.
    store->AddToJournal(MakeJournalEntry(paid, rowid, QStringLiteral("/dev/lp0"), QString()));
    // With the row gone, the journal is the only place left that knows the invoice.
    store->Delete(rowid);
    dialogs_.asked.clear();
    // The UBL form of an invoice read as CII until now: it must be recognised by seller and
    // number, whatever its syntax. It also replaces the file behind the variable file, which the
    // last check reads again.
    EXPECT_FALSE(
        Order(Write(QStringLiteral("rechnung.xml"), UblInvoice({})), nullptr, store.get()));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("im Druckprotokoll: gedruckt")))
        << dialogs_.asked[0].text.toStdString();
    InvoiceAnswers again;
    // Answers the question in advance. choices is empty at this point, so a question asked after
    // all would take "Nein" and no order would come.
    again.again = true;
    EXPECT_TRUE(Order(file, nullptr, store.get(), again));
}

// An invoice naming another account than its payee was paid to before says
// so before anything is filled in, "Abbrechen" the default; an account the
// payee was paid to, or a payee never paid, goes in unasked.
TEST_F(EInvoiceTest, AnInvoiceWithANewAccountOfAKnownPayeeIsStoppedFirst) {
    const QString dir = Path(QStringLiteral("daten"));
    QDir().mkpath(dir);
    WriteStore(dir, {});
    std::unique_ptr<Store> store = OpenStore(dir);
    const QString file = Write(QStringLiteral("rechnung.xml"), CiiInvoice({}));
    EXPECT_TRUE(Order(file, nullptr, store.get()));  // never paid: nothing to say
    EXPECT_TRUE(dialogs_.asked.empty());

    // The name is written differently, in capitals and with "G.m.b.H.", and must still count as
    // the same payee. The number is another one, R-2026-0700, to keep the question about an
    // invoice already entered out of this test.
    PaymentRecord paid = MakeRecord({"STADTWERKE MUSTERSTADT G.m.b.H.", kOtherIban, "", "", "99,00",
                                     "R-2026-0700", "", "Büro", kIban, "", "3"});
    // The table stays empty throughout, so the earlier payment is known from the journal only.
    // FinishJournalEntry takes what AddToJournal returned, which fixes the order of the two calls.
    store->FinishJournalEntry(
        store->AddToJournal(MakeJournalEntry(paid, 0, QStringLiteral("/dev/lp0"), QString())));
    EXPECT_FALSE(Order(file, nullptr, store.get()));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Neue Bankverbindung"));
    // Both accounts must appear in groups of four, though invoice and journal hold them without
    // spaces.
    EXPECT_TRUE(dialogs_.asked[0].text.startsWith(
        QStringLiteral("Die Rechnung nennt für „Stadtwerke Musterstadt GmbH“ die Bankverbindung "
                       "DE02 1203 0000 0000 2020 51. Bezahlt wurde bisher an DE89 3704 0044 0532 "
                       "0130 00.")))
        << dialogs_.asked[0].text.toStdString();
    dialogs_.choices = {0};
    EXPECT_TRUE(Order(file, nullptr, store.get()));
    // Set in advance, this answer lets the order through without the question; asked is cleared
    // first so that it can show this.
    InvoiceAnswers told;
    told.new_account = true;
    dialogs_.asked.clear();
    EXPECT_TRUE(Order(file, nullptr, store.get(), told));
    EXPECT_TRUE(dialogs_.asked.empty());

    // Paid to the invoice's account before: nothing to say.
    paid[PaymentField::Emp_Konto] = kIban;
    // The journal now holds payments to both accounts, and one that matches the invoice is enough
    // to go ahead unasked.
    store->FinishJournalEntry(
        store->AddToJournal(MakeJournalEntry(paid, 0, QStringLiteral("/dev/lp0"), QString())));
    EXPECT_TRUE(Order(file, nullptr, store.get()));
    EXPECT_TRUE(dialogs_.asked.empty());
}

// A ZUGFeRD / Factur-X PDF: its embedded invoice is read, not typed; a
// GiroCode on it that agrees changes nothing, one that disagrees is put to
// the user, and nothing is filled in until the user chooses.
TEST_F(EInvoiceTest, PdfsWithAnEmbeddedInvoicePreferItAndAskWhenTheirCodeDisagrees) {
    const QString agreeing = PdfWithXml(QStringLiteral("einig.pdf"), CiiInvoice({}),
                                        CodeFor(kIban, QStringLiteral("1234,50")), 0);
    std::optional<InvoiceOrder> made = Order(agreeing);
    ASSERT_TRUE(made);
    // The long purpose shows that the embedded invoice was used, for the code holds only the bare
    // number.
    EXPECT_EQ(made->order[PaymentField::Zweck],
              QStringLiteral("Rechnung R-2026-0815 vom 01.12.2026, fällig 31.12.2026"));
    EXPECT_TRUE(dialogs_.asked.empty());

    const QString other_account = PdfWithXml(QStringLiteral("konto.pdf"), UblInvoice({}),
                                             CodeFor(kOtherIban, QStringLiteral("1234,50")), 0);
    // 1243,50 against 1234,50: two swapped digits are a disagreement like any other.
    const QString other_amount = PdfWithXml(QStringLiteral("betrag.pdf"), UblInvoice({}),
                                            CodeFor(kIban, QStringLiteral("1243,50")), 0);
    for (const QString& file : {other_account, other_amount}) {
        SCOPED_TRACE(file.toStdString());
        dialogs_.asked.clear();
        EXPECT_FALSE(Order(file));  // the default: "Abbrechen"
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        EXPECT_EQ(dialogs_.asked[0].caption,
                  QStringLiteral("Rechnung und GiroCode widersprechen sich"));
        // Choice 0 takes the invoice, choice 1 the code. The invoice's account and amount are
        // checked in both rounds, since each file disagrees in just one of them.
        dialogs_.choices = {0};
        made = Order(file);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->order[PaymentField::Emp_Konto], kIban);
        EXPECT_EQ(made->order[PaymentField::Betrag], QStringLiteral("1234,50"));
        dialogs_.choices = {1};
        made = Order(file);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->order[PaymentField::Zweck], QStringLiteral("R-2026-0815"));
    }

    // A direct-debit invoice is refused from a PDF too, code or not.
    InvoiceFields debit;
    // The code on this PDF could be paid by itself, yet the reader must not fall back on it when
    // the invoice forbids a transfer.
    debit.means[0].code = QStringLiteral("59");
    EXPECT_TRUE(Refusal(PdfWithXml(QStringLiteral("lastschrift.pdf"), UblInvoice(debit),
                                   CodeFor(kIban, QStringLiteral("1234,50")), 0))
                    .startsWith(QStringLiteral("Diese Rechnung wird per Lastschrift")));
}

// Files made to harm: each refused with a German message within the
// reader's limits, and the next invoice is read as ever.
TEST_F(EInvoiceTest, HostileFilesAreRefusedAndReadingGoesOn) {
    const QByteArray good = UblInvoice({});
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    // Each of the nine levels names the one below it ten times, and lol1 names lol ten times.
    // Expanded, lol9 would be 10^9 copies of three letters, about 3 GB from a file of very modest
    // size.
    for (int i = 1; i < 10; ++i) {
        laughs += QStringLiteral("<!ENTITY lol%1 \"%2\">")
                      .arg(i)
                      .arg(QStringLiteral("&lol%1;")
                               .arg(i == 1 ? QString() : QString::number(i - 1))
                               .repeated(10))
                      .toUtf8();
    }
    laughs +=
        "]>\n<Invoice "
        "xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\">&lol9;</Invoice>\n";
    QByteArray external = good;
    external.replace("<Invoice ",
                     "<!DOCTYPE Invoice [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<Invoice ");
    // Puts the entity where the invoice number stood, so a reader that resolved it would carry the
    // content of a local file into the order.
    external.replace("R-2026-0815", "&x;");
    const struct {
        const char* what;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"cut off", good.left(good.size() / 2), QStringLiteral("kein lesbares XML")},
        {"billion laughs", laughs, QStringLiteral("DTD")},
        {"external entity", external, QStringLiteral("DTD")},
        {"UTF-16", Utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><Invoice/>")),
         QStringLiteral("kein XML in UTF-8")},
        {"no invoice", "<?xml version=\"1.0\"?><html/>",
         QStringLiteral("keine elektronische Rechnung")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString error = Refusal(Write(QStringLiteral("boese.xml"), c.bytes));
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
    }

    // 200 MB: not even handed to the reader.
    {
        // resize() only moves the end of the file, so where the file system keeps holes hardly
        // anything is written. The block closes the file before it is read below.
        QFile big(Path(QStringLiteral("gross.xml")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write("<?xml version=\"1.0\"?><Invoice>");
        ASSERT_TRUE(big.resize(qint64(200) << 20));
    }
    EXPECT_TRUE(Refusal(Path(QStringLiteral("gross.xml")))
                    .contains(QStringLiteral("mit 200 MB zu groß für eine Rechnung")));
    // 40 MB: the reader itself refuses it.
    {
        QFile big(Path(QStringLiteral("gross.xml")));
        // Not opened this time: QFile can resize a closed file by its name, here from 200 MB down
        // to 40 MB, below the size that is turned away before reading.
        ASSERT_TRUE(big.resize(qint64(40) << 20));
    }
    EXPECT_TRUE(Refusal(Path(QStringLiteral("gross.xml"))).contains(QStringLiteral("zu groß")));

    // Files that would take more memory than the reader has: refused in
    // German, by their size where it shows, else when memory runs out.
    const struct {
        // The PNG claims 30000 × 30000 = 900 million pixels, a size its head already shows. In the
        // last entry qint64(2) << 30 is 2,147,483,648, one more than a 32-bit int can hold, hence
        // the qint64.
        const char* name;
        QByteArray bytes;
        QString expected;
    } greedy[] = {
        {"riesig.png", PngHead(30000, 30000),
         QStringLiteral("ist mit 30000 × 30000 Bildpunkten zu groß")},
        {"dreitausend.pdf", PdfWithEmbeddedZeros(3000, qint64(1) << 20),
         QStringLiteral("keine E-Rechnung und kein GiroCode")},
#if !defined(__SANITIZE_ADDRESS__) && !defined(UEBERWEIS_ADDRESS_SANITIZER)
        // (Under AddressSanitizer the reader has no memory limit to run into.)
        {"bombe.pdf", PdfWithEmbeddedZeros(1, qint64(2) << 30),
         QStringLiteral("ist zu groß, um sie zu lesen")},
#endif
    };
    for (const auto& c : greedy) {
        SCOPED_TRACE(c.name);
        const QString error = Refusal(Write(QString::fromLatin1(c.name), c.bytes));
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        // The name of a C++ exception, such as std::bad_alloc, must not reach the user.
        EXPECT_FALSE(error.contains(QStringLiteral("std::"))) << error.toStdString();
    }

    EXPECT_TRUE(Order(Write(QStringLiteral("gut.xml"), good)));
}

// The reader's process is held to its limits: one that hangs is stopped
// after its time, one that crashes or overruns its memory only ends.
TEST(LimitedChild, HangsCrashesAndGreedAreContained) {
    // One set of limits is changed step by step, so a limit set for one run stays in force for
    // those after it.
    ChildLimits limits;
    limits.wall_ms = 300;
    ChildOutcome outcome =
        RunLimitedChild(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, limits);
    EXPECT_TRUE(outcome.timed_out);
    EXPECT_EQ(outcome.signal, SIGKILL);

    // Raised from 300 ms to 10 s so that the runs below end for their own reason and not by the
    // clock.
    limits.wall_ms = 10000;
    // In sh, $$ is the shell's own process id, so the child ends itself by the signal a crash
    // would raise.
    outcome = RunLimitedChild(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("kill -SEGV $$")}, limits);
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.signal, SIGSEGV);

#if !defined(__SANITIZE_ADDRESS__) && !defined(UEBERWEIS_ADDRESS_SANITIZER)
    // 64 MB against the 200 MB Python asks for. Whether it then exits with an error or is ended by
    // a signal is left open; only a normal end with code 0 is wrong.
    limits.memory_bytes = qint64(64) << 20;
    outcome =
        RunLimitedChild(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QStringLiteral("x = bytearray(200 << 20)")}, limits);
    EXPECT_FALSE(outcome.exited && outcome.exit_code == 0);
#endif

    limits.most_output = 1000;
    outcome = RunLimitedChild(QStringLiteral("/usr/bin/yes"), {}, limits);
    EXPECT_TRUE(outcome.too_much);
    // yes writes without end, so the output must be cut at the limit as well as reported as too
    // much.
    EXPECT_LE(outcome.output.size(), 1000);
}

// ueberweis-db rechnung-lesen: an invoice becomes a saved order; a direct
// debit is refused with exit code 1; the same invoice again only with
// --nochmals.
TEST_F(EInvoiceTest, TheCommandLineReadsInvoicesIntoTheTable) {
    const QString dir = Path(QStringLiteral("daten"));
    QDir().mkpath(dir);
    WriteStore(dir, {});
    const QString file = Write(QStringLiteral("rechnung.xml"), UblInvoice({}));
    QString output;
    // Runs the built program as a process of its own and checks its exit code; the rows are read
    // back afterwards from the store on disk, which shows the order was really saved.
    EXPECT_EQ(RunMerged(QStringLiteral(UEBERWEIS_DB), {QStringLiteral("rechnung-lesen"), file, dir},
                        &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Als neue Anordnung eingefügt")))
        << output.toStdString();
    std::vector<PaymentRecord> rows = ReadStore(dir);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][PaymentField::Emp_Konto], kIban);
    EXPECT_EQ(rows[0][PaymentField::Betrag], QStringLiteral("1234,50"));

    EXPECT_EQ(RunMerged(QStringLiteral(UEBERWEIS_DB), {QStringLiteral("rechnung-lesen"), file, dir},
                        &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("Rechnung schon erfasst"))) << output.toStdString();
    EXPECT_EQ(RunMerged(QStringLiteral(UEBERWEIS_DB),
                        {QStringLiteral("rechnung-lesen"), file, dir, QStringLiteral("--nochmals")},
                        &output),
              0);
    // One row from the first run and one from --nochmals; the refused run between them added none.
    EXPECT_EQ(ReadStore(dir).size(), 2u);

    InvoiceFields debit;
    debit.means[0].code = QStringLiteral("59");
    EXPECT_EQ(RunMerged(QStringLiteral(UEBERWEIS_DB),
                        {QStringLiteral("rechnung-lesen"),
                         Write(QStringLiteral("ls.xml"), CiiInvoice(debit)), dir},
                        &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("per Lastschrift eingezogen")))
        << output.toStdString();
    // No folder is given here: showing an invoice needs no table. The count of rows at the end,
    // still two, covers this run and the refused direct debit.
    EXPECT_EQ(RunMerged(QStringLiteral(UEBERWEIS_DB),
                        {QStringLiteral("rechnung-lesen"), file, QStringLiteral("--nur-zeigen")},
                        &output),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("Verkäufer: Stadtwerke Musterstadt GmbH")))
        << output.toStdString();
    EXPECT_EQ(ReadStore(dir).size(), 2u);
}

}  // namespace
