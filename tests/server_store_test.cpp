// What several workstations on one server need: locks, a connection lost or
// stalled, a server that goes away and comes back.

#include "StoresFixture.h"

namespace {

using namespace store_tests;

// A workstation whose session the server dropped cannot take its record's
// lock back while another one edits it: nothing is saved until it can, and
// then the other's value is not overwritten unseen.
TEST_F(ServerStore, AfterADroppedSessionNothingIsSavedWithoutTheLock) {
    PaymentTable first;
    PaymentTable second;
    first.Open(uri_);
    second.Open(uri_);
    first.Edit();
    first.SetField(PaymentField::Betrag, QStringLiteral("12,50"));
    DropSessionsHoldingLocks(uri_);
    EditWhenFree(second);  // the first one's lock goes with its session
    second.SetField(PaymentField::Betrag, QStringLiteral("999,99"));

    EXPECT_EQ(ErrorOf([&] { CommitAfterADrop(first); }),
              QStringLiteral("Der Datensatz wird inzwischen an einem anderen Arbeitsplatz "
                             "bearbeitet. Ihre Eingabe bleibt stehen und wird gespeichert, sobald "
                             "er dort freigegeben ist."));
    EXPECT_EQ(first.State(), RecordState::Editing);
    EXPECT_EQ(first.Field(PaymentField::Betrag), QStringLiteral("12,50"));

    second.CommitAndReload();
    EXPECT_THROW(first.CommitAndReload(), SaveConflict);
    PaymentTable reader;
    reader.Open(uri_);
    EXPECT_EQ(reader.RecordAt(0)[PaymentField::Betrag], QStringLiteral("999,99"));
}

// A connection the server drops between two statements of a transaction
// fails that transaction: the rest never runs on a new session outside it,
// so a batch of journal entries is marked "fertig" whole or not at all.
TEST_F(ServerStore, AConnectionLostInsideATransactionFailsItWhole) {
    const QString database = uri_.section(u'/', 3).section(u'?', 0, 0);
    std::vector<JournalEntry> entries(50);
    for (JournalEntry& entry : entries) {
        entry.time_utc = QStringLiteral("2026-12-16T09:00:00Z");
        entry.rowid = 1;
        entry.ident = QStringLiteral("1");
        entry.betrag = QStringLiteral("5,00");
        entry.destination = QStringLiteral("SEPA-Datei /tmp/a.xml");
        entry.finished = false;
    }
    const std::vector<qint64> numbers = OpenStore(uri_)->AddToJournal(entries);
    const auto finished = [&] {
        return Server().Query(database, QStringLiteral("SELECT count(*) FROM \"DRUCKPROTOKOLL\" "
                                                       "WHERE \"Stand\" = 'fertig'"));
    };

    CuttingProxy proxy(uri_.section(QStringLiteral("host="), 1) + QStringLiteral("/.s.PGSQL.5432"));
    std::unique_ptr<Store> store =
        OpenStore(QStringLiteral("postgresql://postgres@127.0.0.1:%1/%2?sslmode=disable")
                      .arg(proxy.Port())
                      .arg(database));
    proxy.CutAfter(10);  // BEGIN and nine of the fifty
    const QString error = ErrorOf([&] { store->FinishJournalEntries(numbers); });
    EXPECT_TRUE(proxy.HasCut());
    EXPECT_TRUE(error.contains(QStringLiteral("ist unterbrochen"))) << error.toStdString();
    EXPECT_EQ(finished(), QStringLiteral("0"));

    // The next command works on a new session.
    store->FinishJournalEntries(numbers);
    EXPECT_EQ(finished(), QStringLiteral("50"));
}

// A server that takes the connection and then says nothing: given up after
// the connection's time limit, with the reason.
TEST(ServerWaits, AServerThatNeverAnswersIsGivenUpSoon) {
    quint16 port = 0;
    const int listener = LoopbackListener(4, &port);
    ASSERT_GE(listener, 0);
    QElapsedTimer timer;
    timer.start();
    const QString refused = ErrorOf(
        [&] { OpenStore(QStringLiteral("postgresql://buero@127.0.0.1:%1/ueberweis").arg(port)); });
    EXPECT_LT(timer.elapsed(), 8000);
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Der Datenbankserver"))) << refused.toStdString();

    // The window's note, asked from half a second on, may give up sooner.
    std::vector<int> asked_at;
    timer.restart();
    const QString cancelled = ErrorOf([&] {
        OpenStore(QStringLiteral("postgresql://buero@127.0.0.1:%1/ueberweis").arg(port),
                  [&asked_at](int waited_ms, StoreWaitCause) {
                      asked_at.push_back(waited_ms);
                      return waited_ms < 1000;
                  });
    });
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_TRUE(cancelled.startsWith(QStringLiteral("Das Warten auf den Datenbankserver")))
        << cancelled.toStdString();
    ASSERT_FALSE(asked_at.empty());
    EXPECT_GE(asked_at.front(), 500);
    ::close(listener);
}

// A server process that stops answering in the middle of the work: a command
// gives up after the server's silence limit, or at once when the window's
// note says so. What was typed stays, and is saved once the server answers
// again (not before: the stopped session still holds the record's lock).
TEST_F(ServerStore, AStalledServerNeverHoldsACommandForEver) {
    const QString database = uri_.section(u'?', 0, 0).section(u'/', -1);
    // The server process of the newest session on this database.
    auto newest_backend = [&] {
        const QString pid = Server().Query(
            database, QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = '%1' AND "
                                     "pid <> pg_backend_pid() ORDER BY backend_start DESC LIMIT 1")
                          .arg(database));
        return static_cast<pid_t>(pid.toLongLong());
    };
    std::vector<pid_t> stopped;
    struct GoOn {
        std::vector<pid_t>& stopped;
        ~GoOn() {
            for (pid_t pid : stopped) {
                ::kill(pid, SIGCONT);
            }
        }
    } go_on{stopped};

    PaymentTable table;
    table.Open(uri_);
    stopped.push_back(newest_backend());
    ASSERT_GT(stopped.back(), 0);
    table.Edit();
    table.SetField(PaymentField::Betrag, QStringLiteral("12,50"));
    ASSERT_EQ(::kill(stopped.back(), SIGSTOP), 0);
    table.SetServerWait([](int, StoreWaitCause) { return true; }, /*silence_limit_ms=*/1500);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ErrorOf([&] { table.CommitAndReload(); }),
              QStringLiteral("Der Datenbankserver %1 antwortet seit 1 Sekunde nicht. Nichts "
                             "Eingegebenes geht verloren: der nächste Befehl versucht es erneut.")
                  .arg(ShownServerLocation(uri_)));
    EXPECT_LT(timer.elapsed(), 8000);
    EXPECT_EQ(table.State(), RecordState::Editing);
    EXPECT_EQ(table.Field(PaymentField::Betrag), QStringLiteral("12,50"));

    // Another workstation's note: asked from half a second on, "Abbrechen".
    PaymentTable other;
    other.Open(uri_);
    stopped.push_back(newest_backend());
    ASSERT_EQ(::kill(stopped.back(), SIGSTOP), 0);
    std::vector<int> asked_at;
    other.SetServerWait([&asked_at](int waited_ms, StoreWaitCause) {
        asked_at.push_back(waited_ms);
        return waited_ms < 1000;
    });
    timer.restart();
    EXPECT_TRUE(ErrorOf([&] {
                    other.Prints(false);
                }).startsWith(QStringLiteral("Das Warten auf den Datenbankserver")));
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_FALSE(asked_at.empty());
    EXPECT_GE(asked_at.front(), 500);

    // The server answers again; once the stopped sessions are gone, the
    // typing is saved.
    for (pid_t pid : stopped) {
        ::kill(pid, SIGCONT);
    }
    const QDeadlineTimer deadline(20000);
    while (table.State() != RecordState::Browsing && !deadline.hasExpired()) {
        try {
            table.CommitAndReload();
        } catch (const AppError&) {
            QThread::msleep(100);
        }
    }
    EXPECT_EQ(table.State(), RecordState::Browsing);
    PaymentTable reader;
    reader.Open(uri_);
    EXPECT_EQ(reader.RecordAt(0)[PaymentField::Betrag], QStringLiteral("12,50"));
}

TEST_F(ServerStore, ARecordEditedAtOneWorkstationIsLockedForTheOthers) {
    PaymentTable first;
    PaymentTable second;
    first.Open(uri_);
    second.Open(uri_);
    first.Edit();
    first.SetField(PaymentField::Betrag, QStringLiteral("1,00"));

    EXPECT_EQ(ErrorOf([&] { second.Edit(); }),
              QStringLiteral("Der Datensatz wird an einem anderen Arbeitsplatz bearbeitet."));
    EXPECT_EQ(second.State(), RecordState::Browsing);
    second.Next();
    second.Edit();  // another record is free
    second.CommitAndReload();

    // Saving ends the lock; so does dropping an edit. (The second one reads
    // the first one's save before it types over it; typed over unseen, its
    // save would be refused as a conflict.)
    first.CommitAndReload();
    second.Prints(/*of_current_record_only=*/false);  // a round trip: the notice is here
    second.CommitAndReload();
    second.First();
    second.Edit();
    second.SetField(PaymentField::Betrag, QStringLiteral("2,00"));
    EXPECT_FALSE(ErrorOf([&] { first.Edit(); }).isEmpty());
    second.CommitAndReload();
    first.Edit();
    first.CommitAndReload();  // nothing typed: dropped
    second.Edit();
    second.CommitAndReload();

    // A workstation that dies takes its lock with it.
    {
        PaymentTable dying;
        dying.Open(uri_);
        dying.Edit();
        EXPECT_FALSE(ErrorOf([&] { first.Edit(); }).isEmpty());
        ASSERT_TRUE(Server().Sql(uri_.section(u'/', 3).section(u'?', 0, 0),
                                 QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_locks "
                                                "WHERE locktype = 'advisory'")));
    }
    first.Edit();
    EXPECT_EQ(first.State(), RecordState::Editing);
}

TEST_F(ServerStore, AServerThatGoesAwayKeepsWhatWasTypedAndTheWorkGoesOnWhenItIsBack) {
    PaymentTable table;
    table.Open(uri_);
    table.Edit();
    table.SetField(PaymentField::Zweck, QStringLiteral("Rechnung 7"));

    Server().Stop();
    const QString message = ErrorOf([&] { table.CommitAndReload(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Datenbankserver"))) << message.toStdString();
    EXPECT_EQ(table.State(), RecordState::Editing);
    EXPECT_EQ(table.Field(PaymentField::Zweck), QStringLiteral("Rechnung 7"));

    ASSERT_TRUE(Server().Start()) << Server().Failure().toStdString();
    table.CommitAndReload();
    EXPECT_EQ(table.State(), RecordState::Browsing);
    PaymentTable other;
    other.Open(uri_);
    EXPECT_EQ(other.Field(PaymentField::Zweck), QStringLiteral("Rechnung 7"));

    // A restart while nobody works goes unnoticed: the next save just works.
    Server().Stop();
    ASSERT_TRUE(Server().Start()) << Server().Failure().toStdString();
    table.Edit();
    table.SetField(PaymentField::Zweck, QStringLiteral("Rechnung 8"));
    table.CommitAndReload();
    other.CommitAndReload();
    EXPECT_EQ(other.Field(PaymentField::Zweck), QStringLiteral("Rechnung 8"));
}

}  // namespace
