// Never pay a wrong account: the accounts a payee was paid to before, on
// both stores, and the question before an output to a new one.

#include <QFile>

#include "AccountConfirmation.h"
#include "KnownAccounts.h"
#include "PayeeKey.h"
#include "PrintCommand.h"
#include "RecordJournal.h"
#include "ScriptedDialogs.h"
#include "SepaCommand.h"
#include "StoresFixture.h"

namespace {

using namespace store_tests;

const QString kOld = QStringLiteral("DE89370400440532013000");
const QString kNew = QStringLiteral("DE02120300000000202051");
const QString kOther = QStringLiteral("DE44500105175407324931");

PaymentRecord Order(const QString& name, const QString& ident, const QString& iban) {
    PaymentRecord record = NameIdent(name, ident);
    record[PaymentField::Emp_Konto] = iban;
    record[PaymentField::Emp_Bankleitz] = QStringLiteral("COBADEFFXXX");
    record[PaymentField::Betrag] = QStringLiteral("12,50");
    record[PaymentField::Inhaber] = QStringLiteral("Büro");
    record[PaymentField::Konto] = kOther;
    return record;
}

TEST(PayeeKey, NamesAreComparedAsAClerkWould) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Stadtwerke Lüneburg GmbH", "STADTWERKE LUENEBURG G.m.b.H.", true},
        {"Stadtwerke Lüneburg GmbH", "Stadtwerke-Lüneburg  GmbH", true},
        {"Größ & Söhne", "Groess und Soehne", false},
        {"Größ & Söhne", "GROESS SOEHNE", true},
        {"Café Müller", "Cafe Mueller", true},
        {"Müller", "Miller", false},
        {"Bäcker 24", "Baecker 42", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PayeeKey(QString::fromUtf8(c.a)) == PayeeKey(QString::fromUtf8(c.b)), c.same)
            << c.a << " / " << c.b;
    }
    EXPECT_EQ(PayeeKey(QStringLiteral("Ä.Ö-Ü ß 7")), QStringLiteral("aeoeuess7"));
    EXPECT_EQ(PayeeKey(QStringLiteral("--- ")), QString());
}

// The server's own function spells names exactly as the program does.
TEST(PayeeKey, TheServersFunctionAgreesWithTheProgram) {
    ASSERT_TRUE(Server().Running()) << Server().Failure().toStdString();
    const QString uri = NewServerDatabase();
    CreateServerStore(uri);
    const QString database = uri.section(u'?', 0, 0).section(u'/', -1);
    for (const QString& name :
         {QStringLiteral("Stadtwerke Lüneburg GmbH"), QStringLiteral("ÄÖÜẞ äöüß Æøå Ł"),
          QStringLiteral("Café Müller & Co. KG"), QStringLiteral("O'Brien; \"Zitat\"")}) {
        QString quoted = name;
        quoted.replace(u'\'', QStringLiteral("''"));
        const QString out = Server().Query(
            database, QStringLiteral("SELECT ueberweis_namensschluessel('%1')").arg(quoted));
        EXPECT_EQ(out.trimmed(), PayeeKey(name)) << name.toStdString();
    }
}

class KnownAccounts : public BothStores {
  protected:
    // An output of record that went out whole, as the journal keeps it.
    qint64 PaidBefore(const PaymentRecord& record, qint64 rowid, const QString& day) {
        JournalEntry entry = MakeJournalEntry(record, rowid, QStringLiteral("/dev/lp0"), {});
        entry.time_utc = day + QStringLiteral("T09:00:00Z");
        const qint64 number = table_.OutputJournal().BeginPrint(entry);
        table_.OutputJournal().FinishPrint(number);
        return number;
    }
    void BankSays(qint64 number, FateKind kind) {
        BankNote note;
        note.key = QStringLiteral("Auszug %1").arg(number);
        note.number = number;
        note.kind = kind;
        note.date = QStringLiteral("2026-11-04");
        OpenStore(location_)->AddBankNotes({note});
    }
    AccountNews News(const QString& name, const QString& iban) {
        return AccountNewsOf(table_.OutputJournal(), name, iban);
    }
};

INSTANTIATE_TEST_SUITE_P(Stores, KnownAccounts, ::testing::Values(Kind::File, Kind::Server),
                         [](const auto& info) {
                             return info.param == Kind::File ? "File" : "Server";
                         });

// Known, new, and what does not make an account known.
TEST_P(KnownAccounts, AnOutputMakesAnAccountKnownUnlessTheBankSentItBack) {
    Open({});
    const PaymentRecord stadtwerke = Order(QStringLiteral("Stadtwerke Lüneburg GmbH"), "1", kOld);
    for (int i = 0; i < 3; ++i) {
        PaidBefore(stadtwerke, 1, QStringLiteral("2026-11-0%1").arg(i + 1));
    }
    BankSays(PaidBefore(stadtwerke, 1, QStringLiteral("2026-11-03")), FateKind::Booked);
    // Rejected and returned outputs do not count.
    BankSays(PaidBefore(Order(QStringLiteral("Stadtwerke Lüneburg GmbH"), "2", kOther), 2,
                        QStringLiteral("2026-11-05")),
             FateKind::Rejected);
    BankSays(
        PaidBefore(Order(QStringLiteral("Neu AG"), "3", kNew), 3, QStringLiteral("2026-11-06")),
        FateKind::Returned);

    // The same payee, spelt otherwise, to its known account: nothing new.
    AccountNews news = News(QStringLiteral("STADTWERKE LUENEBURG G.m.b.H."), kOld);
    EXPECT_TRUE(news.known);
    EXPECT_FALSE(news.NewForKnownPayee());
    EXPECT_FALSE(news.Noteworthy());

    // To a new account: named with the known one, how often, when, booked.
    news = News(QStringLiteral("Stadtwerke Lüneburg GmbH"),
                QStringLiteral("DE02 1203 0000 0000 2020 51"));
    EXPECT_TRUE(news.NewForKnownPayee());
    ASSERT_EQ(news.payee_accounts.size(), 1u);  // the rejected one is not known
    EXPECT_EQ(news.payee_accounts[0].outputs, 4);
    EXPECT_TRUE(news.payee_accounts[0].booked);
    EXPECT_EQ(NewAccountQuestion(news),
              QStringLiteral("Neue Bankverbindung für „Stadtwerke Lüneburg GmbH“: bisher DE89 3704 "
                             "0044 0532 0130 00, 4 Zahlungen, zuletzt am 03.11.2026 (von der "
                             "Bank gebucht). Wurde die neue Bankverbindung DE02 1203 0000 0000 "
                             "2020 51 auf einem bekannten Weg bestätigt (z. B. Rückruf unter der "
                             "bekannten Nummer)?"));
    // The account the rejected output went to is new all the same.
    EXPECT_TRUE(News(QStringLiteral("Stadtwerke Lüneburg GmbH"), kOther).NewForKnownPayee());
    // A payee whose only output came back is not known: no question.
    EXPECT_FALSE(News(QStringLiteral("Neu AG"), kOther).Noteworthy());
    // A brand-new payee: nothing to say.
    EXPECT_FALSE(News(QStringLiteral("Zeller"), kOther).Noteworthy());
    // The reverse: a known account under another name.
    news = News(QStringLiteral("Zeller"), kOld);
    EXPECT_FALSE(news.NewForKnownPayee());
    ASSERT_EQ(news.account_payees.size(), 1u);
    EXPECT_TRUE(
        AccountNewsNote(news).contains(QStringLiteral("„Stadtwerke Lüneburg GmbH“: 4 Zahlungen")))
        << AccountNewsNote(news).toStdString();
}

// Every output asks before it pays a known payee's new account; the
// confirmation goes into the entry. The unchanged paths go out unasked.
TEST_P(KnownAccounts, APrintOrSepaFileToANewAccountIsConfirmedFirst) {
    const PaymentRecord known = Order(QStringLiteral("Stadtwerke Lüneburg"), "1", kOld);
    const PaymentRecord moved = Order(QStringLiteral("Stadtwerke Lüneburg"), "2", kNew);
    const PaymentRecord fresh = Order(QStringLiteral("Zeller"), "3", kOther);
    Open({known, moved, fresh});
    PaidBefore(known, 1, QStringLiteral("2026-11-03"));
    const QString printer = tmp_.filePath(QStringLiteral("drucker.prn"));

    struct Case {
        PaymentRecord record;
        qint64 rowid;
        std::deque<bool> yes_no;
        std::deque<std::optional<QString>> inputs;
        bool printed;
        bool asked;
    } cases[] = {
        {known, 1, {}, {}, true, false},  // the known account again
        {fresh, 3, {}, {}, true, false},  // a payee never paid
        {moved, 2, {false}, {}, false, true},
        {moved, 2, {true}, {std::nullopt}, false, true},  // "how" cancelled
        {moved, 2, {true}, {QStringLiteral("Rückruf unter 04131 123, Frau Ott")}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record[PaymentField::Emp_Name].toStdString() +
                     std::to_string(c.yes_no.size()));
        QFile::remove(printer);
        ScriptedDialogs dialogs;
        dialogs.yes_no = c.yes_no;
        dialogs.inputs = c.inputs;
        // Earlier prints of the order are asked about too: "Ja".
        const std::optional<JournalEntry> before =
            table_.OutputJournal().LastPrintOf(OrderOf(c.record, c.rowid));
        if (before) {
            dialogs.yes_no.push_front(true);
        }
        PrintCommand(dialogs, table_.OutputJournal()).Run(c.record, c.rowid, PrintTarget(printer));
        EXPECT_EQ(QFile::exists(printer), c.printed);
        const bool asked =
            std::any_of(dialogs.asked.begin(), dialogs.asked.end(),
                        [](const auto& a) { return a.caption == kNewAccountCaption; });
        EXPECT_EQ(asked, c.asked);
        const std::optional<JournalEntry> after =
            table_.OutputJournal().LastPrintOf(OrderOf(c.record, c.rowid));
        EXPECT_EQ(after.has_value() && (!before || after->number != before->number), c.printed);
    }
    // The confirmation stands with the entry.
    const std::optional<JournalEntry> confirmed =
        table_.OutputJournal().LastPrintOf(OrderOf(moved, 2));
    ASSERT_TRUE(confirmed);
    EXPECT_TRUE(confirmed->account_confirmation.startsWith(QStringLiteral("bestätigt von ")));
    EXPECT_TRUE(confirmed->account_confirmation.endsWith(
        QStringLiteral(": Rückruf unter 04131 123, Frau Ott")));

    // The same for a SEPA file: "Nein" leaves it out and names it.
    const PaymentRecord moved_again = Order(QStringLiteral("Zeller"), "4", kNew);
    OpenStore(location_)->Insert(moved_again);
    table_.CommitAndReload();
    for (const bool confirmed : {false, true}) {
        ScriptedDialogs dialogs;
        dialogs.yes_no = {confirmed};
        dialogs.inputs = {QStringLiteral("Brief vom 01.12.")};
        SepaRequest request;
        request.orders = {{moved_again, 4}};
        request.path = tmp_.filePath(QStringLiteral("sepa%1.xml").arg(confirmed));
        const QDateTime now(QDate(2026, 12, 16), QTime(9, 0));
        if (!confirmed) {
            try {
                SepaCommand(dialogs, table_.OutputJournal()).Run(request, now);
                ADD_FAILURE() << "written";
            } catch (const AppError& error) {
                EXPECT_TRUE(error.Message().contains(
                    QStringLiteral("Ident 4 (Zeller): neue Bankverbindung DE02 1203 0000 0000 "
                                   "2020 51 (bisher DE44 5001 0517 5407 3249 31) nicht bestätigt")))
                    << error.Message().toStdString();
            }
        } else {
            ASSERT_TRUE(SepaCommand(dialogs, table_.OutputJournal()).Run(request, now));
            EXPECT_TRUE(table_.OutputJournal()
                            .LastPrintOf(OrderOf(moved_again, 4))
                            ->account_confirmation.endsWith(QStringLiteral(": Brief vom 01.12.")));
        }
    }
}

}  // namespace
