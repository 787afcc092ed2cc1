// The bank's statements and status reports: every order the program put out
// gets its fate, on the file and on the server, and nothing is guessed.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <map>

#include "BankAnswers.h"
#include "BankMessage.h"
#include "FixedClock.h"
#include "JournalListing.h"
#include "JournalTexts.h"
#include "MemoryJournal.h"
#include "OpenEntries.h"
#include "PgStore.h"
#include "PrivatePostgres.h"
#include "RecordJournal.h"
#include "ScriptedDialogs.h"
#include "SepaCommand.h"
#include "StatementCommand.h"
#include "Store.h"
#include "StoreFile.h"
#include "StoreJournal.h"
#include "TestSupport.h"

namespace {

// A fixed Wednesday. The bank day counts in the tests below depend on the weekday and on the
// Christmas holidays that follow, so another date would change their results.
const QDate kToday(2026, 12, 16);
const QDateTime kNow(kToday, QTime(10, 42));
const QString kAccountA = QStringLiteral("DE02120300000000202051");
const QString kAccountB = QStringLiteral("DE44500105175407324931");
// All orders here go to this one account. The payee account alone therefore never tells two of
// them apart; that takes an id or the amount.
const QString kPayee = QStringLiteral("DE89370400440532013000");

// The server starts on the first call and is shared by all later ones. A run with only the File
// variants never starts it.
PrivatePostgres& Server() {
    static PrivatePostgres server;
    return server;
}

// The fields are given by position, so their order here must not change. The amount is German text
// such as "100,00", and payee, purpose and date are the same for every order.
PaymentRecord Order(const QString& name, const QString& betrag, const QString& ident,
                    const QString& debtor) {
    return MakeRecord({name, kPayee, "COBADEFFXXX", "Commerzbank", betrag, "", "Rechnung",
                       "Buero Nord", debtor, "16.12.26", ident});
}

// BANK_SCHEMAS has to be a string literal, since it is joined to the slash at compile time.
QString SchemaPath(const char* name) {
    return QStringLiteral(BANK_SCHEMAS "/") + QString::fromLatin1(name);
}

// The kind of store a test runs against. Every TEST_P below runs once for each value and must give
// the same result for both.
enum class Kind { File, Server };

// A table with six orders; the first five went out in one SEPA file (two
// blocks: accounts A and B), the sixth was printed.
class Statements : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        // The clock is set before the store is created, so nothing done in the store sees the real
        // date.
        Clock::SetCurrent(&clock_);
        if (GetParam() == Kind::File) {
            CreateStore(tmp_.path());
            location_ = tmp_.path();
        } else {
            // If this fails, the test body is skipped and store_ stays null. TearDown still runs.
            ASSERT_TRUE(Server().Running()) << Server().Failure().toStdString();
            static int count = 0;
            // The tests share one server, so the counter gives each a location of its own:
            // kontoauszug1, kontoauszug2 and so on. Without it a test would meet the orders of the
            // one before.
            location_ = Server().Uri(QStringLiteral("kontoauszug%1").arg(++count));
            CreateServerStore(location_);
        }
        store_ = OpenStore(location_);
        // Idents 1 to 3 and 6 pay from account A, 4 and 5 from account B. The amounts all differ,
        // so amount and payee account together single out one order.
        const std::vector<PaymentRecord> orders = {
            Order("Anna", "100,00", "1", kAccountA),  Order("Bernd", "200,00", "2", kAccountA),
            Order("Clara", "300,00", "3", kAccountA), Order("Dora", "400,00", "4", kAccountB),
            Order("Emil", "500,00", "5", kAccountB),  Order("Fritz", "60,00", "6", kAccountA),
        };
        for (const PaymentRecord& order : orders) {
            // Keeps each order with the row number the store gave it, since both the SEPA request
            // and the journal entries need the pair. The index in rows_ is the ident minus one.
            rows_.push_back({order, store_->Insert(order)});
        }
    }
    // The current clock points at clock_, a member of this fixture, and must be let go before the
    // fixture is destroyed.
    void TearDown() override { Clock::SetCurrent(nullptr); }

    // The first five into a SEPA file, the sixth onto paper.
    void PutOut() {
        StoreJournal journal(*store_);
        SepaRequest request;
        request.orders.assign(rows_.begin(), rows_.begin() + 5);
        request.path = tmp_.filePath(QStringLiteral("sepa.xml"));
        // No answers are scripted, as nothing has been put out yet and no question about an
        // earlier output is due.
        ScriptedDialogs none;
        ASSERT_TRUE(SepaCommand(none, journal).Run(request, kNow));
        // The ids are read back from the finished file, the way the bank gets to know them. The
        // answers built later then refer to what was really sent.
        sent_ = TransfersOf(ReadFileBytes(request.path));
        ASSERT_EQ(sent_.size(), 5u);
        const auto& [paper, rowid] = rows_[5];
        // A print is journalled in two steps, and FinishPrint needs what BeginPrint returned. A
        // paper form has no ids a bank could send back, so it can be recognised only by amount,
        // accounts and date.
        journal.FinishPrint(journal.BeginPrint(MakeJournalEntry(paper, rowid, "/dev/lp0", "ab")));
    }

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = tmp_.filePath(name);
        QFile file(path);
        // A check that does not return is used because the ASSERT macros work only in functions
        // without a return value. The path is returned so that calls can be nested in Read.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    StatementResult Read(const QStringList& paths) {
        // A new command is made for each read, so whatever a second read still knows has to come
        // from the store. dialogs_ is shared, however: answers queued in it beforehand serve the
        // next read that asks.
        return StatementCommand(dialogs_, *store_).Run(paths);
    }

    // Each order's state (by ident) as the journal list shows it.
    std::map<QString, QString> States() {
        std::vector<JournalEntry> entries = store_->JournalEntries(std::nullopt);
        // The entries come from the store without the bank's answers. ShownState would have
        // nothing to show if AddFates had not filled them in first.
        store_->AddFates(entries);
        std::map<QString, QString> states;
        for (const JournalEntry& entry : entries) {
            // An order put out twice has two entries under one ident, and the one listed last
            // overwrites the other. Tests with repeated outputs use EntryStates instead.
            states[entry.ident] = ShownState(entry);
        }
        return states;
    }

    // Each entry's state by its journal number, oldest first.
    std::vector<QString> EntryStates() {
        std::vector<JournalEntry> entries = store_->JournalEntries(std::nullopt);
        store_->AddFates(entries);
        // Sorted by number, the index follows the order of output: after PutOut the entries 0 to 4
        // are the SEPA transfers, 5 is the printed form, and a further output gets index 6.
        std::sort(entries.begin(), entries.end(),
                  [](const JournalEntry& a, const JournalEntry& b) { return a.number < b.number; });
        std::vector<QString> states;
        for (const JournalEntry& entry : entries) {
            states.push_back(ShownState(entry));
        }
        return states;
    }

    // Orders into a SEPA file of their own, answering every question with
    // "Ja"; the transfers as the bank sees them.
    std::vector<SentTransfer> PutOutAgain(const std::vector<size_t>& rows, const QString& name) {
        StoreJournal journal(*store_);
        SepaRequest request;
        for (size_t row : rows) {
            // Takes indices into rows_, not idents; at() throws on an index that is out of range.
            request.orders.push_back(rows_.at(row));
        }
        request.path = tmp_.filePath(name);
        ScriptedDialogs yes;
        // The script holds four answers of each sort. In choices 0 stands for "Ja" and 1 for
        // "Nein".
        yes.yes_no = {true, true, true, true};
        yes.choices = {0, 0, 0, 0};
        EXPECT_TRUE(SepaCommand(yes, journal).Run(request, kNow));
        return TransfersOf(ReadFileBytes(request.path));
    }

    // The bank's whole answer to the file: a status report, the statements
    // of both accounts, a notification with the batch's details and a return.
    QStringList Answers() {
        // Needs PutOut to have run, as sent_ is empty before. The letter names the account and the
        // digit the ident, so b4 is Dora's transfer from account B.
        const SentTransfer& a1 = sent_[0];
        const SentTransfer& a2 = sent_[1];
        const SentTransfer& a3 = sent_[2];
        const SentTransfer& b4 = sent_[3];
        const SentTransfer& b5 = sent_[4];
        QStringList paths;
        // The report accepts the first transfer, refuses the second and calls the fifth executed.
        // The fifth comes without an instruction id, so it has to be found by its EndToEndId
        // together with amount and payee account. Nothing is said about the third and fourth.
        paths << Write(
            "status.xml",
            Pain002Document("10", "STATUS-1", a1.message_id, "PART",
                            {{a1.payment_info_id,
                              {},
                              {},
                              {{a1.instruction_id, a1.end_to_end_id, "ACCP", {}},
                               {a2.instruction_id, a2.end_to_end_id, "RJCT", "AC04"}}},
                             {b5.payment_info_id,
                              {},
                              {},
                              {{{}, b5.end_to_end_id, "ACSC", {}, b5.cents, b5.creditor_iban}}}}));
        // One booking for the whole block of account A: 100,00 and 300,00 make 400,00 EUR for two
        // transfers. The 200,00 are missing because the bank refused them, so the sum fits only
        // once that transfer is left out.
        CamtEntry batch;
        batch.cents = a1.cents + a3.cents;
        batch.servicer_ref = "BATCH-A";
        batch.batch_payment_info_id = a1.payment_info_id;
        batch.batch_count = 2;
        // Has neither id, only amount and accounts. It fits the printed form but is no proof, so
        // it may only be offered.
        CamtEntry paper;
        paper.cents = 6000;
        paper.servicer_ref = "PAPER-6";
        paper.transfers = {{{}, {}, 6000, kPayee, kAccountA, {}}};
        // A debit with an EndToEndId, an amount and a payee that belong to no order of the table.
        // It must end up in the unmatched list.
        CamtEntry stranger;
        stranger.cents = 7777;
        stranger.servicer_ref = "FREMD";
        stranger.transfers = {{{}, "R-99", 7777, "DE75512108001245126199", kAccountA, {}}};
        // Money coming in with no return reason, and below it a debit that is not yet booked.
        // Neither says anything about an order; they are the two entries counted as left aside.
        CamtEntry income;
        income.debit = false;
        income.cents = 12345;
        income.servicer_ref = "EINGANG";
        CamtEntry pending;
        pending.status = "PDNG";
        pending.cents = 999;
        paths << Write("auszug-a.xml", CamtDocument(CamtKind::Statement, "08", kAccountA,
                                                    {batch, paper, stranger, income, pending}));
        // Identified by its EndToEndId, amount and accounts only, as the instruction id is left
        // out.
        CamtEntry single;
        single.cents = b4.cents;
        single.servicer_ref = "SINGLE-B";
        single.transfers = {DetailsOf(b4, /*with_instruction_id=*/false)};
        paths << Write("auszug-b.xml",
                       CamtDocument(CamtKind::Statement, "08", kAccountB, {single}, "AUSZUG-B"));
        // The same batch booking once more under another reference, now with its two transfers
        // listed. It tells of money already booked and must not count a second time.
        CamtEntry details = batch;
        details.servicer_ref = "BATCH-A-DETAILS";
        details.transfers = {DetailsOf(a1), DetailsOf(a3)};
        paths << Write("avis.xml",
                       CamtDocument(CamtKind::Notification, "08", kAccountA, {details}, "AVIS-1"));
        // The 300,00 EUR of the third order come back as a credit four days after the booking. The
        // return reason and the EndToEndId mark it as a return and not as ordinary income.
        CamtEntry back;
        back.debit = false;
        back.cents = a3.cents;
        back.date = "2026-12-21";
        back.servicer_ref = "RETOURE-3";
        CamtTransfer returned = DetailsOf(a3, /*with_instruction_id=*/false);
        returned.return_reason = "AC06";
        back.transfers = {returned};
        paths << Write("auszug-a2.xml",
                       CamtDocument(CamtKind::Statement, "08", kAccountA, {back}, "AUSZUG-A-2"));
        return paths;
    }

    // Declared first and so destroyed last. In the same way tmp_ outlives store_, which is closed
    // before its folder is removed.
    const FixedClock clock_{kToday, QLocale(QLocale::German, QLocale::Germany)};
    QTemporaryDir tmp_;
    QString location_;
    std::unique_ptr<Store> store_;
    std::vector<std::pair<PaymentRecord, qint64>> rows_;
    std::vector<SentTransfer> sent_;
    ScriptedDialogs dialogs_;
};

// Gives the variants readable names in the test output in place of running numbers.
INSTANTIATE_TEST_SUITE_P(Stores, Statements, ::testing::Values(Kind::File, Kind::Server),
                         [](const auto& info) {
                             return info.param == Kind::File ? "File" : "Server";
                         });

TEST_P(Statements, ASepaFileAnsweredByTheBankLeavesEveryOrderWithItsFate) {
    PutOut();
    const QStringList answers = Answers();
    // The printed form is offered for confirmation, never taken unasked.
    // The status report comes last: the batch booking, which leaves out the
    // transfer the bank refused, is matched all the same.
    dialogs_.checks.push_back(std::vector<bool>{true});
    // mid(1) drops the status report and the operator puts it back at the end, so all statements
    // are read before it.
    const StatementResult result = Read(answers.mid(1) << answers.front());
    EXPECT_TRUE(result.refusals.isEmpty()) << result.refusals.join('\n').toStdString();
    // The strongest news wins for each order: the first was accepted and then booked, the third
    // booked and then returned. The fifth was only reported as executed and carries the report's
    // date, since no booking names it.
    const std::map<QString, QString> expected = {
        {"1", "gebucht 17.12.2026"},
        {"2", "abgelehnt 16.12.2026: Konto erloschen (AC04)"},
        {"3", "zurückgekommen 21.12.2026: Konto gesperrt (AC06)"},
        {"4", "gebucht 17.12.2026"},
        {"5", "ausgeführt 16.12.2026"},
        {"6", "gebucht 17.12.2026"},
    };
    EXPECT_EQ(States(), expected);
    ASSERT_EQ(dialogs_.lists.size(), 1u);
    ASSERT_EQ(dialogs_.lists[0].rows.size(), 1u);
    EXPECT_EQ(dialogs_.lists[0].rows[0].value(3), QStringLiteral("6"));
    // The form was offered with its box unticked. It was taken only because the test ticked it.
    EXPECT_EQ(dialogs_.checked_offered[0], std::vector<bool>{false});
    // The stranger's debit is listed, not guessed; income and pending left aside.
    ASSERT_EQ(result.unmatched.size(), 1u);
    EXPECT_TRUE(result.unmatched[0].what.contains("R-99"));
    EXPECT_EQ(result.left_aside, 2);
    EXPECT_EQ(result.paper_taken, 1);
    EXPECT_TRUE(StatementResultText(result).contains("Nicht zugeordnet"));

    // Read again: nothing new, nothing offered again.
    const size_t notes = store_->BankNotes(std::nullopt).size();
    // This time the status report is read first. Neither the changed order nor the repetition may
    // add a note: the number of notes and all states stay as they were.
    const StatementResult again = Read(answers);
    EXPECT_EQ(again.booked + again.rejected + again.returned + again.executed, 0);
    EXPECT_GT(again.known, 0);
    EXPECT_EQ(again.paper_offered, 0);
    EXPECT_EQ(store_->BankNotes(std::nullopt).size(), notes);
    EXPECT_EQ(States(), expected);
}

TEST_P(Statements, TheQuestionBeforeAnotherOutputNamesTheBanksWord) {
    PutOut();
    dialogs_.checks.push_back(std::vector<bool>{true});
    Read(Answers());

    StoreJournal journal(*store_);
    ScriptedDialogs asked;
    // These two answers serve the refused and the returned order, which are asked as a choice. The
    // other three questions have no scripted answer and take their default, "Nein". With every
    // order declined, Run gives no result.
    asked.choices = {1, 1};  // "Nein" to what the bank refused or sent back
    SepaRequest request;
    request.orders.assign(rows_.begin(), rows_.begin() + 5);
    request.path = tmp_.filePath(QStringLiteral("nochmal.xml"));
    EXPECT_FALSE(SepaCommand(asked, journal).Run(request, kNow));
    std::map<QString, ScriptedDialogs::Asked> by_caption;
    QStringList texts;
    // All questions are joined into one text, so the checks depend on the wording and not on the
    // order in which the orders are asked about.
    for (const auto& question : asked.asked) {
        texts << question.caption + ": " + question.text;
    }
    const QString all = texts.join('\n');
    EXPECT_TRUE(
        all.contains("Bereits gebucht: Diese Anordnung (Ident 1, 100,00 EUR, Datum "
                     "16.12.26) wurde am 16.12.2026 um 10:42 bereits als SEPA-Datei "
                     "ausgegeben und laut Kontoauszug am 17.12.2026 gebucht. Trotzdem "
                     "nochmals in eine SEPA-Datei aufnehmen?"))
        << all.toStdString();
    EXPECT_TRUE(
        all.contains("Von der Bank abgelehnt: Diese Anordnung (Ident 2, 200,00 EUR, Datum "
                     "16.12.26) wurde am 16.12.2026 um 10:42 als SEPA-Datei ausgegeben, "
                     "von der Bank aber am 16.12.2026 abgelehnt: Konto erloschen (AC04). "
                     "Neu ausgeben?"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("Zurückgekommen: Diese Anordnung (Ident 3"));
    EXPECT_TRUE(all.contains("von der Bank am 16.12.2026 ausgeführt. Trotzdem nochmals"));
    // "Ja" is the default only where paying again is right.
    ScriptedDialogs defaults;
    // Same orders, but now no answer is scripted and every question takes its default. The two
    // left in the file show which defaults are "Ja": the refused order and the returned one.
    request.path = tmp_.filePath(QStringLiteral("neu.xml"));
    const std::optional<SepaResult> anew = SepaCommand(defaults, journal).Run(request, kNow);
    ASSERT_TRUE(anew);
    EXPECT_EQ(TransfersOf(ReadFileBytes(request.path)).size(), 2u);  // 2 and 3

    // The printed order has a question of its own. It is built from the last print in the journal
    // and names the booking in the same way.
    const std::optional<JournalEntry> printed = journal.LastPrintOf(OrderOf(rows_[5].first));
    ASSERT_TRUE(printed);
    EXPECT_TRUE(ReprintQuestion(OrderOf(rows_[5].first), *printed)
                    .endsWith("gedruckt und laut Kontoauszug am 17.12.2026 gebucht. Trotzdem "
                              "nochmals drucken?"));
}

// Orders that share a customer reference share their EndToEndId: a status
// names one of them only by amount and payee account as well, and where
// those fit several, nothing is guessed. (The first one was marked rejected
// before, and the truly rejected one kept out as "bereits ausgegeben".)
TEST_P(Statements, AStatusIsPinnedOnlyWhereIdAmountAndAccountAgree) {
    // Builds an ordinary order and then sets the shared customer reference, which becomes the
    // EndToEndId of its transfer.
    const auto order = [](const char* name, const char* betrag, const char* ident) {
        PaymentRecord o = Order(name, betrag, ident, kAccountA);
        o[PaymentField::Kunden_Ref] = QStringLiteral("R-7");
        return o;
    };
    for (const PaymentRecord& o : {order("Xaver", "100,00", "7"), order("Yvonne", "250,00", "8"),
                                   order("Zora", "100,00", "9")}) {
        // The three get the indices 6, 7 and 8. PutOut is not called in this test, so the journal
        // holds only their three entries.
        rows_.push_back({o, store_->Insert(o)});
    }
    const std::vector<SentTransfer> sent = PutOutAgain({6, 7, 8}, "r7.xml");
    ASSERT_EQ(sent.size(), 3u);
    // The test means nothing unless the ids really are the same, so this is checked before the
    // report is built.
    ASSERT_EQ(sent[0].end_to_end_id, QStringLiteral("R-7"));
    ASSERT_EQ(sent[2].end_to_end_id, QStringLiteral("R-7"));
    // Three statuses for the same id, without instruction ids. 250,00 fits Yvonne alone and is
    // taken. 100,00 fits both Xaver and Zora, so it is not assigned. The third has no amount or
    // account and cannot be compared with any transfer.
    const QString report =
        Write("status-r7.xml", Pain002Document("10", "STATUS-R7", sent[0].message_id, "PART",
                                               {{sent[0].payment_info_id,
                                                 {},
                                                 {},
                                                 {{{}, "R-7", "RJCT", "AC04", 25000, kPayee},
                                                  {{}, "R-7", "RJCT", "AC01", 10000, kPayee},
                                                  {{}, "R-7", "ACSC", {}}}}}));
    const StatementResult result = Read({report});
    EXPECT_EQ(result.rejected, 1);
    EXPECT_EQ(result.executed, 0);
    ASSERT_EQ(result.unmatched.size(), 2u) << StatementResultText(result).toStdString();
    // The unmatched statuses keep the order of the report: first the one with several candidates,
    // marked as not assigned, then the one without any.
    EXPECT_TRUE(result.unmatched[0].what.contains(kNotAssigned))
        << result.unmatched[0].what.toStdString();
    EXPECT_FALSE(result.unmatched[1].what.contains(kNotAssigned));  // no amount: no candidate
    EXPECT_EQ(EntryStates(),
              (std::vector<QString>{"", "abgelehnt 16.12.2026: Konto erloschen (AC04)", ""}));

    // The next file of the day: "Ja" the default for Yvonne alone.
    StoreJournal journal(*store_);
    // Xaver and Zora have no word from the bank and default to "Nein" because they have already
    // gone out. The one transfer left is the refused one over 250,00 EUR.
    ScriptedDialogs defaults;
    SepaRequest request;
    request.orders.assign(rows_.begin() + 6, rows_.end());
    request.path = tmp_.filePath(QStringLiteral("r7-neu.xml"));
    ASSERT_TRUE(SepaCommand(defaults, journal).Run(request, kNow));
    const std::vector<SentTransfer> anew = TransfersOf(ReadFileBytes(request.path));
    ASSERT_EQ(anew.size(), 1u);
    EXPECT_EQ(anew[0].cents, 25000);
}

// A return belongs to the output that went out and was booked: read again
// from the day's statement it is the same event; a newer output of the
// order still on its way is never the one returned; an id on a credit of
// another amount or account returns nothing.
TEST_P(Statements, AReturnBelongsToTheBookedOutputItReturns) {
    PutOut();
    const SentTransfer& a1 = sent_[0];
    const SentTransfer& a2 = sent_[1];
    // The first output has to be booked before the return arrives, because only a booked output
    // can be returned.
    CamtEntry booked;
    booked.cents = a1.cents;
    booked.transfers = {DetailsOf(a1)};
    ASSERT_EQ(Read({Write("gebucht.xml",
                          CamtDocument(CamtKind::Statement, "08", kAccountA, {booked}, "A-1"))})
                  .booked,
              1);
    // Anna's order goes out once more before the return is known: booked
    // already, the question's "Ja" is said here.
    const std::vector<SentTransfer> again = PutOutAgain({0}, "nochmal.xml");
    // This output becomes the seventh entry, after the six of PutOut, and so has index 6 in
    // EntryStates.
    ASSERT_EQ(again.size(), 1u);

    // The return comes without an instruction id, and its EndToEndId, amount and account fit both
    // outputs of Anna's order. Only the booking tells them apart.
    CamtEntry back;
    back.debit = false;
    back.cents = a1.cents;
    back.date = "2026-12-21";
    CamtTransfer returned = DetailsOf(a1, /*with_instruction_id=*/false);
    returned.return_reason = "AC06";
    back.transfers = {returned};
    // A credit of 1,00 EUR from another account with the InstrId of Bernd's transfer.
    CamtEntry forged;
    // The ids belong to Bernd's transfer, but the amount is 1,00 instead of 200,00 EUR and the
    // account is a foreign one. Matching ids alone must not mark his order as returned, so the
    // entry ends up unmatched.
    forged.debit = false;
    forged.cents = 100;
    forged.date = "2026-12-21";
    forged.transfers = {{a2.instruction_id, a2.end_to_end_id, 100, "DE75512108001245126199",
                         "DE75512108001245126199", "AC04"}};
    // An intraday report, read before the day's statement. Both may carry the same booking.
    const StatementResult intraday =
        Read({Write("bericht.xml", CamtDocument(CamtKind::Report, "08", kAccountA, {back, forged},
                                                "BERICHT-21"))});
    EXPECT_EQ(intraday.returned, 1);
    ASSERT_EQ(intraday.unmatched.size(), 1u);
    EXPECT_EQ(intraday.unmatched[0].cents, 100);
    std::vector<QString> states = EntryStates();
    ASSERT_EQ(states.size(), 7u);
    EXPECT_EQ(states[0], QStringLiteral("zurückgekommen 21.12.2026: Konto gesperrt (AC06)"));
    EXPECT_EQ(states[1], QString());  // Bernd's: untouched by the forged credit
    EXPECT_EQ(states[6], QString());  // the newer output, still on its way

    // The day's statement brings the same return again, under another id.
    const StatementResult day = Read({Write(
        "tag.xml", CamtDocument(CamtKind::Statement, "08", kAccountA, {back}, "AUSZUG-21"))});
    // The same return in another kind of message with another message id counts as known. It must
    // not move on to the newer output just because the first one already has its return.
    EXPECT_EQ(day.returned, 0);
    EXPECT_EQ(day.known, 1);
    EXPECT_EQ(EntryStates(), states);

    // Once the newer output is booked, a second return (another reason,
    // another day) is the newer one's.
    CamtEntry booked_again;
    // The booking and the return stand in one statement. The booking has to take effect first, or
    // the return would find no booked output that has not been returned yet.
    booked_again.cents = again[0].cents;
    booked_again.date = "2026-12-22";
    booked_again.transfers = {DetailsOf(again[0])};
    // A copy of the first return, still with the EndToEndId of the first output. Only its day and
    // reason differ, and that is enough to make it a new event and not the known one.
    CamtEntry back_again = back;
    back_again.date = "2026-12-23";
    back_again.transfers[0].return_reason = "AC04";
    ASSERT_EQ(Read({Write("spaeter.xml", CamtDocument(CamtKind::Statement, "08", kAccountA,
                                                      {booked_again, back_again}, "AUSZUG-23"))})
                  .returned,
              1);
    // The last entry is the newer output. It got the return although the id was taken from the
    // older one.
    EXPECT_EQ(EntryStates().back(),
              QStringLiteral("zurückgekommen 23.12.2026: Konto erloschen (AC04)"));
}

// What older bank software still writes: camt.053.001.02 and pain.002.001.03.
TEST_P(Statements, TheOlderVersionsGiveTheSameFates) {
    PutOut();
    const SentTransfer& a1 = sent_[0];
    const SentTransfer& a2 = sent_[1];
    const SentTransfer& a3 = sent_[2];
    const SentTransfer& b4 = sent_[3];
    // No number of transfers is given here, so the batch has to be matched by its block id and its
    // sum: 100,00 and 300,00 EUR, without the refused 200,00.
    CamtEntry batch;
    batch.cents = a1.cents + a3.cents;
    batch.servicer_ref = "ALT-BATCH";
    batch.batch_payment_info_id = a1.payment_info_id;
    CamtEntry single;
    single.cents = b4.cents;
    single.servicer_ref = "ALT-B";
    single.transfers = {DetailsOf(b4)};
    // The status report is read before the statements in this test, so the refusal is already
    // known when the batch is matched.
    const StatementResult result =
        Read({Write("status-03.xml",
                    Pain002Document("03", "STATUS-ALT", a2.message_id, {},
                                    {{a2.payment_info_id,
                                      {},
                                      {},
                                      {{a2.instruction_id, a2.end_to_end_id, "RJCT", "MS03"}}}})),
              Write("auszug-a-02.xml", CamtDocument(CamtKind::Statement, "02", kAccountA, {batch})),
              Write("auszug-b-02.xml",
                    CamtDocument(CamtKind::Statement, "02", kAccountB, {single}, "ALT-B"))});
    EXPECT_TRUE(result.refusals.isEmpty()) << result.refusals.join('\n').toStdString();
    // The fifth and sixth orders are not mentioned in any of the messages, and their state stays
    // empty instead of being guessed from the others.
    const std::map<QString, QString> expected = {
        {"1", "gebucht 17.12.2026"},
        {"2", "abgelehnt 16.12.2026: von der Bank abgelehnt, ohne Angabe von Gründen (MS03)"},
        {"3", "gebucht 17.12.2026"},
        {"4", "gebucht 17.12.2026"},
        {"5", ""},
        {"6", ""},
    };
    EXPECT_EQ(States(), expected);
}

TEST_P(Statements, BadInputIsRefusedWholeWithItsReason) {
    PutOut();
    const SentTransfer& a1 = sent_[0];
    // The one entry that is right in itself. The bad inputs below are mostly made from it or from
    // the statement around it, each with one thing wrong.
    CamtEntry good;
    good.cents = a1.cents;
    good.servicer_ref = "GUT";
    good.transfers = {DetailsOf(a1)};
    const QByteArray statement = CamtDocument(CamtKind::Statement, "08", kAccountA, {good});
    // Puts the good entry in front of the bad one. If the command stored entries as it met them,
    // the good one would be noted before the error showed.
    const auto with = [&](CamtEntry entry, const QString& account = kAccountA) {
        return CamtDocument(CamtKind::Statement, "08", account, {good, entry});
    };
    CamtEntry three_decimals = good;
    three_decimals.amount_text = "100.001";
    CamtEntry dollars = good;
    dollars.currency = "USD";
    // Each entity repeats the one before: a has 10 characters, b ten times a makes 100, c eight
    // times b makes 800. The text is harmless at this size; it is refused because it declares a
    // DTD at all.
    QByteArray laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>";
    // Cuts the original XML declaration away, as the new prologue already brings one, and then
    // uses the entity inside the message id, where a reader that expands entities would have to
    // resolve it.
    laughs += statement.mid(statement.indexOf("<Document"));
    laughs.replace("<Id>AUSZUG", "<Id>&c;AUSZUG");
    // This entity points to a local file. It is refused for its DTD just like the one before, so
    // the file's contents never become part of the message.
    QByteArray external =
        "<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY x SYSTEM "
        "\"file:///etc/passwd\">]>";
    external += statement.mid(statement.indexOf("<Document"));
    external.replace("<Id>AUSZUG", "<Id>&x;AUSZUG");
    // A version between the two that are read, .02 and .08. It must be refused by name and not
    // read as if it were one of its neighbours.
    QByteArray old_version = statement;
    old_version.replace("camt.053.001.08", "camt.053.001.04");
    // 70 MiB of zeros shrink to very little in a ZIP file. The size of the archive gives no hint,
    // and the limit of 64 MB has to apply to the unpacked data.
    const QByteArray zeros(70 * 1024 * 1024, '\0');

    // Each name serves twice: it is the file that gets written, and the refusal has to start with
    // it. The length given for utf16.xml is needed because its bytes contain zeros, where a plain
    // literal would end.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"kaputt.xml", statement.left(statement.size() / 2), "kein fehlerfreies XML"},
        {"falsches-tag.xml", QByteArray(statement).replace("<GrpHdr>", "<GrpHdr><<"),
         "kein fehlerfreies XML (Fehler in Zeile 2, Spalte"},
        {"fremd.xml", "<html><body>Hallo</body></html>", "keine Meldung der Bank"},
        {"utf16.xml", QByteArray("<\0D\0o\0c\0>\0", 10), "kein XML in UTF-8"},
        {"alt.xml", old_version, "Gelesen werden camt.052, camt.053 und camt.054"},
        {"lachen.xml", laughs, "DTD"},
        {"extern.xml", external, "DTD"},
        {"tausendstel.xml", with(three_decimals), "mehr als zwei Nachkommastellen"},
        {"dollar.xml", with(dollars), "Währung „USD“"},
        {"anderes-konto.xml", CamtDocument(CamtKind::Statement, "08", kPayee, {good}),
         "von dem keine Anordnung der Tabelle zahlt"},
        {"fremder-status.xml", Pain002Document("10", "S-9", "UEBERW-ANDERS", "RJCT", {}),
         "die das Druckprotokoll dieser Tabelle nicht kennt"},
        {"bombe.zip", ZipOf({{"gross.xml", zeros}}), "Sie ist größer als 64 MB"},
        {"verschachtelt.zip", ZipOf({{"innen.zip", ZipOf({{"a.xml", statement}})}}),
         "Sie ist selbst eine ZIP-Datei"},
        {"abgeschnitten.zip", ZipOf({{"a.xml", statement}}).left(60), "ZIP-Datei"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StatementResult result = Read({Write(QString::fromLatin1(c.name), c.bytes)});
        // Exactly one refusal for each file, so that a single fault does not give a chain of
        // messages.
        ASSERT_EQ(result.refusals.size(), 1) << StatementResultText(result).toStdString();
        EXPECT_TRUE(result.refusals[0].contains(QString::fromUtf8(c.reason)))
            << result.refusals[0].toStdString();
        EXPECT_TRUE(result.refusals[0].startsWith(QString::fromLatin1(c.name)))
            << result.refusals[0].toStdString();
        // Checked after every case: a refused message leaves nothing in the store, not even the
        // good entry in front of the bad one. The cases therefore do not affect each other.
        EXPECT_TRUE(store_->BankNotes(std::nullopt).empty());
    }
    // One message refused leaves the others of the same ZIP file whole.
    const StatementResult mixed = Read(
        {Write("gemischt.zip", ZipOf({{"gut.xml", statement}, {"schlecht.xml", with(dollars)}}))});
    // The unit that is refused is the message, not the archive around it: the statement in gut.xml
    // is booked although its neighbour has an entry in dollars.
    EXPECT_EQ(mixed.refusals.size(), 1);
    EXPECT_EQ(mixed.booked, 1);
    EXPECT_EQ(States().at("1"), QStringLiteral("gebucht 17.12.2026"));
}

TEST_P(Statements, PrintedFormsAreMatchedOnlyWithinTenBankDaysAndOnlyWhenConfirmed) {
    PutOut();
    // A debit without ids over the amount of the printed form. Only the reference and the date
    // vary, so the date alone decides in the checks below.
    const auto debit = [](const QString& ref, const QString& date) {
        CamtEntry e;
        e.cents = 6000;
        e.date = date;
        e.servicer_ref = ref;
        e.transfers = {{{}, {}, 6000, kPayee, kAccountA, {}}};
        return e;
    };
    // Printed on 16.12.: the tenth bank working day after is 31.12.2026
    // (weekends and 25 and 26 December do not count).
    EXPECT_EQ(LastPaperBookingDay(kToday), QDate(2026, 12, 31));
    // The ten days are 17, 18, 21, 22, 23, 24, 28, 29, 30 and 31 December, so 4 January is too
    // late. The other debit is dated the day before the form was printed and is too early.
    const QString late = Write("spaet.xml", CamtDocument(CamtKind::Statement, "08", kAccountA,
                                                         {debit("SPAET", "2027-01-04")}));
    const QString early = Write("frueh.xml", CamtDocument(CamtKind::Statement, "08", kAccountA,
                                                          {debit("FRUEH", "2026-12-15")}));
    const StatementResult outside = Read({late, early});
    EXPECT_EQ(outside.paper_offered, 0);
    EXPECT_EQ(outside.unmatched.size(), 2u);

    // A form's customer reference may come back as the booking's
    // EndToEndId: no transfer of ours has it, so the form is offered.
    CamtEntry with_reference = debit("MIT-REF", "2026-12-18");
    // An id that none of our transfers has does not rule out a paper form. Were it treated like a
    // foreign transfer, the debit would be listed as unmatched.
    with_reference.transfers[0].end_to_end_id = QStringLiteral("Rechnung 6");
    const StatementResult by_reference = Read({Write(
        "referenz.xml", CamtDocument(CamtKind::Statement, "08", kAccountA, {with_reference}))});
    EXPECT_EQ(by_reference.paper_offered, 1);
    EXPECT_TRUE(by_reference.unmatched.empty());

    const QString in_time = Write("passt.xml", CamtDocument(CamtKind::Statement, "08", kAccountA,
                                                            {debit("PASST", "2026-12-31")}));
    // The same file is read three times: with the dialog cancelled, with the box left empty and
    // with the box ticked. Only the last one stores anything; the first two must not mark the
    // debit as known, or it could never be confirmed later.
    const StatementResult cancelled = Read({in_time});  // the dialog is cancelled
    EXPECT_EQ(cancelled.paper_offered, 1);
    EXPECT_EQ(cancelled.paper_taken, 0);
    EXPECT_EQ(States().at("6"), QString());
    dialogs_.checks.push_back(std::vector<bool>{false});
    EXPECT_EQ(Read({in_time}).paper_taken, 0);
    dialogs_.checks.push_back(std::vector<bool>{true});
    EXPECT_EQ(Read({in_time}).paper_taken, 1);
    // The date is the booking day from the statement, the last day allowed, so the limit itself
    // still counts as in time.
    EXPECT_EQ(States().at("6"), QStringLiteral("gebucht 31.12.2026"));
}

TEST(StatementFixtures, FollowTheSchemasOfTheirVersions) {
    // The other tests are only worth as much as their made-up messages. This entry therefore fills
    // ids, batch details and transfers, so that the schema check covers those parts of the
    // generated XML.
    CamtEntry entry;
    entry.cents = 12345;
    entry.servicer_ref = "REF";
    entry.batch_payment_info_id = "UEBERW-1-1";
    entry.batch_count = 1;
    entry.transfers = {{"I-1", "E-1", 12345, kPayee, kAccountA, {}}};
    // A copy turned into a credit with a return reason. The block id is cleared because a single
    // returned transfer is no batch booking.
    CamtEntry back = entry;
    back.debit = false;
    back.batch_payment_info_id.clear();
    back.transfers[0].return_reason = "AC04";
    for (const char* version : {"08", "02"}) {
        SCOPED_TRACE(version);
        const QByteArray report =
            CamtDocument(CamtKind::Report, QString::fromLatin1(version), kAccountA, {entry, back});
        // SchemaProblemOf gives an empty text when the message fits its schema. Comparing it with
        // "" prints the problem itself when the test fails, where a plain true or false would hide
        // it.
        EXPECT_EQ(SchemaProblemOf(report, SchemaPath(version[0] == '0' && version[1] == '8'
                                                         ? "camt.052.001.08.xsd"
                                                         : "camt.052.001.02.xsd"))
                      .toStdString(),
                  "");
    }
    // Covers a refused and an accepted transfer in one block, the mixture that a partly accepted
    // file brings.
    const std::vector<BlockStatus> blocks = {
        {"UEBERW-1-1", "PART", {}, {{"I-1", "E-1", "RJCT", "AC04"}, {"I-2", "E-2", "ACCP", {}}}}};
    EXPECT_EQ(SchemaProblemOf(Pain002Document("10", "S-1", "UEBERW-1", "PART", blocks),
                              SchemaPath("pain.002.001.10.xsd"))
                  .toStdString(),
              "");
    // .03 as the German banks write it: it reports rejections only.
    const std::vector<BlockStatus> rejections = {
        {"UEBERW-1-1", {}, {}, {{"I-1", "E-1", "RJCT", "AC04"}}}};
    EXPECT_EQ(SchemaProblemOf(Pain002Document("03", "S-1", "UEBERW-1", {}, rejections),
                              SchemaPath("pain.002.001.03.xsd"))
                  .toStdString(),
              "");
}

TEST(BankMessages, TheOlderVersionsReadAsTheNewOnes) {
    CamtEntry entry;
    entry.cents = 12345;
    entry.servicer_ref = "REF";
    entry.transfers = {{"I-1", "E-1", 12345, kPayee, kAccountA, "AC04"}};
    // Three kinds in two versions make six messages with the same content. What is read has to be
    // the same each time, so the code that uses it need not know the version.
    for (const CamtKind kind : {CamtKind::Report, CamtKind::Statement, CamtKind::Notification}) {
        for (const char* version : {"02", "08"}) {
            const BankMessage message = ParseBankMessage(
                CamtDocument(kind, QString::fromLatin1(version), kAccountA, {entry}));
            ASSERT_EQ(message.statements.size(), 1u);
            const BankStatement& statement = message.statements[0];
            EXPECT_EQ(statement.account_iban, kAccountA);
            ASSERT_EQ(statement.entries.size(), 1u);
            const BankEntry& read = statement.entries[0];
            EXPECT_EQ(read.status, QStringLiteral("BOOK")) << version;
            EXPECT_EQ(read.cents, 12345);
            // The entry sets no date, so this is the default of the test messages. It is also why
            // the bookings in the tests above show 17.12.2026 wherever they give no date.
            EXPECT_EQ(read.booking_date, QStringLiteral("2026-12-17"));
            ASSERT_EQ(read.transactions.size(), 1u);
            EXPECT_EQ(read.transactions[0].cents, 12345) << version;
            EXPECT_EQ(read.transactions[0].instruction_id, QStringLiteral("I-1"));
            EXPECT_EQ(read.transactions[0].creditor_iban, kPayee);
            EXPECT_EQ(read.transactions[0].return_reason, QStringLiteral("AC04"));
        }
    }
    const BankMessage status = ParseBankMessage(
        Pain002Document("03", "S-1", "UEBERW-1", "PART",
                        {{"UEBERW-1-1", {}, {}, {{"I-1", "E-1", "RJCT", "AC01"}}}}));
    EXPECT_TRUE(status.status_report);
    EXPECT_EQ(status.original_message_id, QStringLiteral("UEBERW-1"));
    // The first status is the PART of the whole file, the second the refused transfer. The block
    // has no status of its own and adds none.
    ASSERT_EQ(status.statuses.size(), 2u);
    EXPECT_EQ(status.statuses[1].reason, QStringLiteral("AC01"));
}

TEST(JournalListing, OpenAreThoseWithoutBookingAfterTheBankDays) {
    JournalEntry out;
    // 09:42 UTC is 10:42 in German winter time, the same moment as kNow.
    out.time_utc = QStringLiteral("2026-12-16T09:42:00Z");
    JournalEntry booked = out;
    booked.fate = BankNote{};
    booked.fate->kind = FateKind::Booked;
    // Executed is not booked: this entry stays open until a statement shows the money leaving the
    // account. That is why the open cases count two of the three entries.
    JournalEntry executed = out;
    executed.fate = BankNote{};
    executed.fate->kind = FateKind::Executed;
    // An entry is open only after its last waiting day has passed. With three days that day is the
    // 21st: nothing is open on the 21st itself, and two are on the 22nd. With one day the change
    // comes between the 17th and the 18th.
    const struct {
        QDate today;
        int days;
        size_t open;
    } cases[] = {
        {QDate(2026, 12, 18), 3, 0},                               // 17, 18, 21: due on 21.12.
        {QDate(2026, 12, 21), 3, 0}, {QDate(2026, 12, 22), 3, 2},  // the one booked is never open
        {QDate(2026, 12, 18), 1, 2}, {QDate(2026, 12, 17), 1, 0},
        {QDate(2026, 12, 16), 0, 2},  // no days to wait: today's outputs are open
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenEntries({out, booked, executed}, c.today, c.days).size(), c.open)
            << c.today.toString().toStdString() << " " << c.days;
    }
}

// ueberweis-db, its output and error output together.
int RunDb(const QStringList& args, QString* output) {
    // Starts the built program as a process of its own and returns its exit code. It shares
    // nothing with the test but the files on disk.
    return RunMerged(QStringLiteral(UEBERWEIS_DB), args, output);
}

TEST(StatementCommandLine, ListsPaperMatchesAndTakesThemOnlyWhenConfirmed) {
    // Put out long ago, so that --offen finds what is still open whatever today is.
    const FixedClock clock(QDate(2026, 1, 5), QLocale(QLocale::German, QLocale::Germany));
    // The fixed clock applies only to the outputs made in this process. The program started later
    // does not see it, which is why the date has to lie far in the past.
    Clock::SetCurrent(&clock);
    QTemporaryDir tmp;
    CreateStore(tmp.path());
    std::vector<std::pair<PaymentRecord, qint64>> rows;
    {
        // The block ends the store's life before the program opens the same folder, so what was
        // written is there for it to find.
        std::unique_ptr<Store> store = OpenStore(tmp.path());
        for (const PaymentRecord& order :
             {Order("Anna", "100,00", "1", kAccountA), Order("Bernd", "200,00", "2", kAccountA),
              Order("Fritz", "60,00", "6", kAccountA)}) {
            rows.push_back({order, store->Insert(order)});
        }
        StoreJournal journal(*store);
        SepaRequest request;
        // Anna and Bernd go into the SEPA file, Fritz onto paper. The statement will then book
        // Anna by her ids, offer Fritz and leave Bernd out.
        request.orders.assign(rows.begin(), rows.begin() + 2);
        request.path = tmp.filePath(QStringLiteral("sepa.xml"));
        ScriptedDialogs none;
        // The time given here is not the one the journal shows: the question at the end names
        // 10:42, not 9:00.
        ASSERT_TRUE(SepaCommand(none, journal).Run(request, QDateTime(clock.Today(), QTime(9, 0))));
        journal.FinishPrint(
            journal.BeginPrint(MakeJournalEntry(rows[2].first, rows[2].second, "/dev/lp0", "ab")));
    }
    // Has to happen before the local clock goes out of scope. The rest of the test needs no fixed
    // date.
    Clock::SetCurrent(nullptr);
    const std::vector<SentTransfer> sent = TransfersOf(ReadFileBytes(tmp.filePath("sepa.xml")));
    ASSERT_EQ(sent.size(), 2u);
    // Booked by its ids on 6 January. The paper booking below has no ids and is dated the 7th, so
    // the two can be told apart in the listing by their dates.
    CamtEntry first;
    first.cents = sent[0].cents;
    first.date = "2026-01-06";
    first.servicer_ref = "A-1";
    first.transfers = {DetailsOf(sent[0])};
    CamtEntry paper;
    paper.cents = 6000;
    paper.date = "2026-01-07";
    paper.servicer_ref = "P-6";
    paper.transfers = {{{}, {}, 6000, kPayee, kAccountA, {}}};
    const QString zip = tmp.filePath(QStringLiteral("auszuege.zip"));
    QFile file(zip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ZipOf(
        {{"2026-01-07.xml", CamtDocument(CamtKind::Statement, "08", kAccountA, {first, paper})}}));
    // The data may still be in the buffer until the file is closed, and the program started next
    // has to find the archive complete.
    file.close();

    QString output;
    // Without the option the sure match is stored at once, while the paper match is only listed.
    // That still counts as success, with exit code 0.
    EXPECT_EQ(RunDb({"kontoauszug", tmp.path(), zip}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Neu zugeordnet: 1 gebucht")) << output.toStdString();
    EXPECT_TRUE(output.contains("Mit --bestaetigen werden sie übernommen."))
        << output.toStdString();
    EXPECT_TRUE(output.contains("Gedruckte Formulare: 1 vorgeschlagen, 0 bestätigt."));
    // The same archive is read again. Anna's booking is known by now, and the option takes the
    // form that was only proposed before.
    EXPECT_EQ(RunDb({"kontoauszug", tmp.path(), zip, "--bestaetigen"}, &output), 0);
    EXPECT_TRUE(output.contains("Gedruckte Formulare: 1 vorgeschlagen, 1 bestätigt."))
        << output.toStdString();

    EXPECT_EQ(RunDb({"protokoll", tmp.path()}, &output), 0);
    // Each booking shows once although the archive was read twice.
    EXPECT_EQ(output.count("gebucht 06.01.2026"), 1) << output.toStdString();
    EXPECT_EQ(output.count("gebucht 07.01.2026"), 1) << output.toStdString();
    // Only Bernd is left: his order went out long ago and no statement names it. Anna was booked
    // by her ids and Fritz by the confirmed form.
    EXPECT_EQ(RunDb({"protokoll", tmp.path(), "--offen", "--tage", "3"}, &output), 0);
    EXPECT_TRUE(output.contains("Bernd")) << output.toStdString();
    EXPECT_FALSE(output.contains("Anna"));
    EXPECT_FALSE(output.contains("Fritz"));

    // The question before another file names the booking, and the command
    // line answers it with its default.
    EXPECT_EQ(RunDb({"sepa", tmp.path(), "--datum", "16.12.26", tmp.filePath("noch.xml")}, &output),
              1);
    EXPECT_TRUE(
        output.contains("Bereits gebucht: Diese Anordnung (Ident 1, 100,00 EUR, Datum "
                        "16.12.26) wurde am 05.01.2026 um 10:42 bereits als SEPA-Datei "
                        "ausgegeben und laut Kontoauszug am 06.01.2026 gebucht. Trotzdem "
                        "nochmals in eine SEPA-Datei aufnehmen?\n→ Nein"))
        << output.toStdString();

    // The file sent to the bank is valid XML too, but an order and not an answer. Giving it by
    // mistake has to end in an error that names the file.
    EXPECT_EQ(RunDb({"kontoauszug", tmp.path(), tmp.filePath("sepa.xml")}, &output), 1);
    EXPECT_TRUE(output.contains("sepa.xml: Sie ist keine Meldung der Bank"))
        << output.toStdString();
}

// The bank's report of its name check (Verification of Payee), read as a
// pain.002: the result stands by each output, in the list and in the
// question before the order goes out again; a close match offers the
// bank's name. Where the German banks put the code (Rsn/Cd or Rsn/Prtry)
// and the name (AddtlInf or the original Cdtr) both are read.
TEST_P(Statements, TheBanksNameCheckStandsByEachOutput) {
    PutOut();
    // Builds one transfer of the report by hand. The inner text carries the reason, and a creditor
    // name is added only when one is given. The amount is written in whole euros with fixed zeros
    // after the point, which fits the orders of this fixture. As the placeholders are filled in
    // several steps, the inner text must not contain any itself.
    const auto tx = [&](const SentTransfer& t, const QString& inner, const QString& creditor = {}) {
        return QStringLiteral(
                   "<TxInfAndSts><OrgnlInstrId>%1</OrgnlInstrId><OrgnlEndToEndId>%2</"
                   "OrgnlEndToEndId>%3<OrgnlTxRef><Amt><InstdAmt Ccy=\"EUR\">%4.00</InstdAmt></"
                   "Amt>%5<CdtrAcct><Id><IBAN>%6</IBAN></Id></CdtrAcct></OrgnlTxRef></TxInfAndSts>")
            .arg(t.instruction_id, t.end_to_end_id, inner)
            .arg(t.cents / 100)
            .arg(creditor.isEmpty()
                     ? QString()
                     : QStringLiteral("<Cdtr><Pty><Nm>%1</Nm></Pty></Cdtr>").arg(creditor),
                 t.creditor_iban);
    };
    // Two blocks as in the file sent: the first three transfers are in that of account A, the last
    // two in that of account B. The code stands in Cd for some and in Prtry for others, and the
    // bank's name for Bernd comes as free text, for Emil as the creditor.
    const QString report = Write(
        "vop.xml",
        (QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
             "xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.10\"><CstmrPmtStsRpt>"
             "<GrpHdr><MsgId>VOP-1</MsgId><CreDtTm>2026-12-16T16:30:00</CreDtTm></GrpHdr>"
             "<OrgnlGrpInfAndSts><OrgnlMsgId>%1</OrgnlMsgId><OrgnlMsgNmId>pain.001.001.09"
             "</OrgnlMsgNmId></OrgnlGrpInfAndSts><OrgnlPmtInfAndSts><OrgnlPmtInfId>%2"
             "</OrgnlPmtInfId>")
             .arg(sent_[0].message_id, sent_[0].payment_info_id) +
         tx(sent_[0], "<StsRsnInf><Rsn><Prtry>RCVC</Prtry></Rsn></StsRsnInf>") +
         tx(sent_[1],
            "<StsRsnInf><Rsn><Cd>RVMC</Cd></Rsn><AddtlInf>Bernd Maier "
            "GmbH</AddtlInf></StsRsnInf>") +
         tx(sent_[2], "<StsRsnInf><Rsn><Cd>RVNM</Cd></Rsn></StsRsnInf>") +
         QStringLiteral("</OrgnlPmtInfAndSts><OrgnlPmtInfAndSts><OrgnlPmtInfId>%1</OrgnlPmtInfId>")
             .arg(sent_[3].payment_info_id) +
         tx(sent_[3], "<StsRsnInf><Rsn><Prtry>RVNA</Prtry></Rsn></StsRsnInf>") +
         tx(sent_[4], "<StsRsnInf><Rsn><Prtry>RVMC</Prtry></Rsn></StsRsnInf>", "Emil Schulze") +
         QStringLiteral("</OrgnlPmtInfAndSts></CstmrPmtStsRpt></Document>\n"))
            .toUtf8());
    StatementResult result = Read({report});
    EXPECT_EQ(result.name_checks, 5) << StatementResultText(result).toStdString();
    // The report has the form of a status report, but its codes must not be taken for a refusal or
    // an execution of the payment.
    EXPECT_EQ(result.executed + result.rejected, 0);  // about names, not the money
    std::map<QString, QString> states = States();
    // The five results follow the codes: a match, a close match with the name from the free text,
    // no match, not checkable, and a close match with the name from the creditor.
    EXPECT_EQ(states["1"], QStringLiteral("Name passt"));
    EXPECT_EQ(states["2"], QStringLiteral("Name passt fast – die Bank kennt „Bernd Maier GmbH“"));
    EXPECT_EQ(states["3"], QStringLiteral("Name passt nicht"));
    EXPECT_EQ(states["4"], QStringLiteral("Name nicht prüfbar"));
    EXPECT_EQ(states["5"], QStringLiteral("Name passt fast – die Bank kennt „Emil Schulze“"));
    EXPECT_TRUE(
        StatementResultText(result).contains(QStringLiteral("Namensprüfungen der Bank: 5")));

    // Read again: nothing new.
    EXPECT_EQ(Read({report}).name_checks, 0);

    // The question before Clara's order goes out again says it.
    std::vector<JournalEntry> entries = store_->JournalEntries(rows_[2].second);
    // The entries were fetched for this one row only. As in States, the bank's word has to be
    // added before the question can name it.
    store_->AddFates(entries);
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(ReprintQuestion(entries[0].Order(), entries[0])
                    .contains(QStringLiteral("(Namensprüfung der Bank: Name passt nicht)")))
        << ReprintQuestion(entries[0].Order(), entries[0]).toStdString();

    // A close match offers the bank's name: "Ja" for Bernd, "Nein" for Emil.
    ASSERT_EQ(result.bank_names.size(), 2u);
    // The offers come from the first read of the report, whose result was kept; one is for Bernd
    // and one for Emil, the two close matches that bring a name.
    ScriptedDialogs offers;
    offers.yes_no = {true, false};
    // Returns how many names were taken over, here one of two.
    EXPECT_EQ(OfferBankNames(offers, *store_, result), 1);
    // The row is read from the store again, because the name has to be changed in the table itself
    // and not just in the result. Emil's row keeps its name, as his offer was declined.
    EXPECT_EQ(store_->ReadRows({rows_[1].second}).front()[PaymentField::Emp_Name],
              QStringLiteral("Bernd Maier GmbH"));
    EXPECT_EQ(store_->ReadRows({rows_[4].second}).front()[PaymentField::Emp_Name],
              QStringLiteral("Emil"));
}

}  // namespace
