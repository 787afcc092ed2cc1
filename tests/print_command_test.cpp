#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "AccountCheck.h"
#include "AppError.h"
#include "JournalTexts.h"
#include "MemoryJournal.h"
#include "PrintCommand.h"
#include "PrintJob.h"
#include "PrintJournal.h"
#include "RecordJournal.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"

namespace {

PaymentRecord Order(const QString& betrag = QStringLiteral("1234,56")) {
    return MakeRecord({"Abel", "123", "", "", betrag, "", "", "", "", "15.12.26", "17"});
}

class PrintCommandTest : public ::testing::Test {
  protected:
    std::optional<MessageRequest> Print(const PaymentRecord& record,
                                        const QString& device = QString(), qint64 rowid = 4) {
        QFile::remove(printer());
        PrintCommand command(dialogs_, journal_);
        return command.Run(record, rowid, PrintTarget(device.isEmpty() ? printer() : device));
    }
    QString printer() const { return tmp_.filePath(QStringLiteral("drucker.prn")); }

    QTemporaryDir tmp_;
    ScriptedDialogs dialogs_;
    MemoryJournal journal_;
};

// An order the journal holds is printed again only on "Ja"; the question
// says whether the last print was finished and names failing account fields.
TEST_F(PrintCommandTest, AnOrderInTheJournalIsPrintedAgainOnlyOnYes) {
    ASSERT_FALSE(Print(Order()));
    ASSERT_EQ(journal_.entries.size(), 1u);
    EXPECT_TRUE(journal_.entries[0].finished);
    EXPECT_EQ(journal_.entries[0].rowid, 4);
    EXPECT_EQ(journal_.entries[0].destination, printer());
    EXPECT_TRUE(dialogs_.asked.empty());

    struct Case {
        bool last_finished;
        bool yes;
        PaymentRecord record;
        QString question_end;
    };
    PaymentRecord wrong_iban = Order();
    wrong_iban[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013001");
    const Case cases[] = {
        {true, false, Order(), QStringLiteral("bereits gedruckt. Nochmals drucken?")},
        {false, true, Order(),
         QStringLiteral("möglicherweise gedruckt (der Druck wurde nicht zu Ende gemeldet). "
                        "Nochmals drucken?")},
        {true, true, wrong_iban,
         QStringLiteral("Nochmals drucken?\nKonto-Nr. des Empfängers: ") +
             IbanProblem(wrong_iban[PaymentField::Emp_Konto])},
    };
    for (const Case& c : cases) {
        journal_.entries.back().finished = c.last_finished;
        const size_t entries = journal_.entries.size();
        dialogs_.asked.clear();
        dialogs_.yes_no = {c.yes};
        // A form with a fault is asked about first ("Ja" here).
        const bool faulty = !AccountProblemLines(c.record).isEmpty();
        if (faulty) {
            dialogs_.yes_no.push_front(true);
        }
        EXPECT_FALSE(Print(c.record));
        ASSERT_EQ(dialogs_.asked.size(), faulty ? 2u : 1u);
        if (faulty) {
            EXPECT_EQ(dialogs_.asked[0].caption, kFaultyFormCaption);
            EXPECT_TRUE(
                dialogs_.asked[0].text.contains(IbanProblem(c.record[PaymentField::Emp_Konto])));
        }
        const auto& question = dialogs_.asked.back();
        EXPECT_EQ(question.caption, QStringLiteral("Bereits gedruckt"));
        EXPECT_TRUE(question.text.endsWith(c.question_end)) << question.text.toStdString();
        EXPECT_EQ(QFile::exists(printer()), c.yes);
        EXPECT_EQ(journal_.entries.size(), entries + (c.yes ? 1 : 0));
    }
    // The same row with its amount corrected is the same order: the first
    // form may be at the bank already, so the question names what went out.
    dialogs_.asked.clear();
    dialogs_.yes_no = {false};
    EXPECT_FALSE(Print(Order(QStringLiteral("5,00"))));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_TRUE(dialogs_.asked[0].text.startsWith(QStringLiteral("Ident 17 wurde am ")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_TRUE(dialogs_.asked[0].text.contains(
        QStringLiteral(" mit 1.234,56 EUR (Datum 15.12.26) bereits gedruckt. Seither geändert: "
                       "Betrag 1.234,56 EUR → 5,00 EUR; IBAN DE89370400440532013001 → 123. "
                       "Nochmals drucken?")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(printer()));
    // Another row with another amount is another order.
    dialogs_.asked.clear();
    EXPECT_FALSE(Print(Order(QStringLiteral("5,00")), QString(), 5));
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_TRUE(QFile::exists(printer()));
}

// The journal guards the output: a journal that cannot be read or take the
// entry lets nothing out (this failed open before); the output failing
// takes its entry back; an entry that cannot be marked done stays begun.
TEST_F(PrintCommandTest, TheJournalGuardsTheOutputAndFailsClosed) {
    // A form that cannot be printed: a warning, nothing opened, nothing journaled.
    std::optional<MessageRequest> told = Print(Order(QStringLiteral("12x,00")));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->caption, QStringLiteral("Warnung"));
    EXPECT_EQ(told->text, QStringLiteral("Error at position: 3"));
    EXPECT_FALSE(QFile::exists(printer()));
    EXPECT_TRUE(journal_.entries.empty());

    // An output that takes nothing: the error, and the begun entry is gone.
    const QString error =
        ErrorOf([&] { Print(Order(), tmp_.filePath(QStringLiteral("fehlt/drucker.prn"))); });
    EXPECT_EQ(error, QStringLiteral("E/A-Fehler 2"));
    EXPECT_TRUE(journal_.entries.empty());

    // A journal that cannot be read, or that refuses the entry: nothing printed.
    const std::pair<bool MemoryJournal::*, QString> closed[] = {
        {&MemoryJournal::refuse_reading, QStringLiteral("Protokoll unlesbar")},
        {&MemoryJournal::refuse_begin, QStringLiteral("Protokoll voll")},
    };
    for (const auto& [refusal, reason] : closed) {
        journal_.*refusal = true;
        EXPECT_EQ(ErrorOf([&] { Print(Order()); }),
                  QStringLiteral("Das Formular wurde nicht gedruckt, denn das Druckprotokoll ließ "
                                 "sich nicht lesen oder schreiben: ") +
                      reason);
        journal_.*refusal = false;
        EXPECT_FALSE(QFile::exists(printer()));
        EXPECT_TRUE(journal_.entries.empty());
    }

    // A journal that refuses the entry's end: printed, told, and it stays begun.
    journal_.refuse_finish = true;
    told = Print(Order());
    journal_.refuse_finish = false;
    EXPECT_TRUE(QFile::exists(printer()));
    ASSERT_TRUE(told);
    EXPECT_EQ(told->caption, QStringLiteral("Druckprotokoll"));
    EXPECT_TRUE(told->text.endsWith(QStringLiteral("Protokoll gesperrt")))
        << told->text.toStdString();
    ASSERT_EQ(journal_.entries.size(), 1u);
    EXPECT_FALSE(journal_.entries[0].finished);
}

// Another workstation that prints the order between the question and the
// entry: the order is asked about afresh, never let through on the old
// answer (or on none at all).
TEST_F(PrintCommandTest, AnOutputElsewhereBetweenQuestionAndEntryIsAskedAbout) {
    const PaymentRecord order = Order();
    int others = 0;
    journal_.before_begin = [&] {
        if (others++ == 0) {
            journal_.BeginPrint(MakeJournalEntry(order, 4, QStringLiteral("anderswo"), {}));
        }
    };
    // Nothing in the journal yet: no question, but the other print came in.
    dialogs_.yes_no = {false};
    EXPECT_FALSE(Print(order));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits gedruckt"));
    EXPECT_FALSE(QFile::exists(printer()));
    EXPECT_EQ(journal_.entries.size(), 1u);

    // Asked, "Ja", and another print came in meanwhile: asked once more.
    others = 0;
    dialogs_.asked.clear();
    dialogs_.yes_no = {true, true};
    EXPECT_FALSE(Print(order));
    EXPECT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_TRUE(QFile::exists(printer()));
    EXPECT_EQ(journal_.entries.size(), 3u);
}

}  // namespace
