// The journal on both stores: every output begun before it goes out, found again,
// never twice from many workstations at once.

#include "StoresFixture.h"

namespace {

using namespace store_tests;

TEST_P(BothStores, ThePrintJournalKeepsEveryPrintAndFindsTheNewestOfAnOrder) {
    Open({NameIdent("Abel", "1"), NameIdent("Berg", "2")});
    EXPECT_FALSE(table_.OutputJournal().LastPrintOf(OrderOf(table_.Current())));
    EXPECT_TRUE(table_.Prints(false).empty());

    auto print = [&](const char* utc, const QString& betrag) {
        JournalEntry entry;
        entry.time_utc = QString::fromLatin1(utc);
        entry.rowid = table_.CurrentRowId();
        entry.ident = table_.Field(PaymentField::Ident);
        entry.name = table_.Field(PaymentField::Emp_Name);
        entry.betrag = betrag;
        entry.destination = QStringLiteral("/dev/lp0");
        table_.OutputJournal().FinishPrint(table_.OutputJournal().BeginPrint(entry));
    };
    print("2026-12-15T09:00:00Z", QStringLiteral("5,00"));
    print("2026-12-15T10:00:00Z", QStringLiteral("5,00"));
    print("2026-12-15T11:00:00Z", QStringLiteral("6,00"));
    table_.Next();
    print("2026-12-15T12:00:00Z", QStringLiteral("5,00"));
    table_.First();

    PaymentRecord order = table_.Current();
    order[PaymentField::Betrag] = QStringLiteral("5,00");
    const std::optional<JournalEntry> last = table_.OutputJournal().LastPrintOf(OrderOf(order));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->time_utc, QStringLiteral("2026-12-15T10:00:00Z"));
    EXPECT_EQ(last->destination, QStringLiteral("/dev/lp0"));
    order[PaymentField::Leer] = QStringLiteral("16.12.26");  // another date: another order
    EXPECT_FALSE(table_.OutputJournal().LastPrintOf(OrderOf(order)));

    std::vector<JournalEntry> mine = table_.Prints(true);
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].betrag, QStringLiteral("6,00"));
    EXPECT_EQ(table_.Prints(false).size(), 4u);
    // The payment table itself is as it was.
    EXPECT_EQ(Stored().size(), 2u);
}

// A form that went out is in the journal even when the program dies the
// moment the printer has it; a print never reported done is asked about as
// possibly printed. A print that fails before any byte went out leaves no
// entry behind.
TEST_P(BothStores, APrintIsJournaledBeforeItGoesOut) {
    PaymentRecord order = NameIdent("Abel", "17");
    order[PaymentField::Betrag] = QStringLiteral("5,00");
    Open({order});
    const QString fifo = tmp_.filePath(QStringLiteral("drucker"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        QProcess printer;
        printer.start(QStringLiteral(JOURNALED_PRINTER), {location_, fifo});
        ASSERT_TRUE(printer.waitForStarted());
        // The printer: it kills the program as soon as the form feed arrives.
        const int input = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(input, 0);
        QByteArray received;
        bool killed = false;
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            pollfd ready{input, POLLIN, 0};
            ::poll(&ready, 1, 50);
            char buffer[4096];
            const ssize_t n = ::read(input, buffer, sizeof buffer);
            if (n > 0) {
                received.append(buffer, n);
                if (!killed && received.contains('\f')) {
                    ::kill(static_cast<pid_t>(printer.processId()), SIGKILL);
                    killed = true;
                }
            } else if (n == 0 && killed) {
                break;  // the writer is gone
            }
        }
        ::close(input);
        printer.waitForFinished(10000);
        ASSERT_TRUE(killed) << printer.readAllStandardError().toStdString();
        EXPECT_TRUE(received.endsWith('\f'));

        const std::optional<JournalEntry> last = table_.OutputJournal().LastPrintOf(OrderOf(order));
        ASSERT_TRUE(last) << "round " << round;
        if (!last->finished) {
            EXPECT_TRUE(
                ReprintQuestion(OrderOf(order), *last)
                    .contains(QStringLiteral("möglicherweise gedruckt (der Druck wurde "
                                             "nicht zu Ende gemeldet). Nochmals drucken?")));
        }
    }
    EXPECT_EQ(table_.Prints(false).size(), size_t{kRounds});

    // Nothing went out: the entry begun for it is gone again.
    for (const QString& device : {QStringLiteral("/dev/lp9"), tmp_.filePath("fehlt/drucker.prn")}) {
        EXPECT_FALSE(ErrorOf([&] {
                         PrintWithJournal(table_.OutputJournal(), table_.Current(),
                                          table_.CurrentRowId(), PrintTarget(device),
                                          QByteArray("Form\f"));
                     }).isEmpty());
    }
    EXPECT_EQ(table_.Prints(false).size(), size_t{kRounds});
    // All went out: the entry is done.
    EXPECT_TRUE(PrintWithJournal(table_.OutputJournal(), table_.Current(), table_.CurrentRowId(),
                                 PrintTarget(tmp_.filePath("drucker.prn")), QByteArray("Form\f"))
                    .isEmpty());
    EXPECT_TRUE(table_.OutputJournal().LastPrintOf(OrderOf(order))->finished);
}

// A journal kept before prints were recorded as begun: its entries read as
// finished prints, and new ones are made and finished beside them.
TEST_P(BothStores, AnOlderJournalGetsTheStateOfEachPrint) {
    PaymentRecord order = NameIdent("Abel", "17");
    Open({order});
    const QString old_columns = QStringLiteral(
        "(\"Zeit_UTC\" TEXT, \"Zeit_Lokal\" TEXT, \"DatenRowId\" BIGINT, \"Ident\" TEXT, "
        "\"Emp_Name\" TEXT, \"Betrag\" TEXT, \"Leer\" TEXT, \"Ziel\" TEXT, \"Benutzer\" TEXT, "
        "\"Rechner\" TEXT, \"SHA256\" TEXT)");
    const QString old_row = QStringLiteral(
        "INSERT INTO \"DRUCKPROTOKOLL\" VALUES ('2026-12-01T08:00:00Z', '01.12.2026 09:00:00', 1, "
        "'17', 'Abel', '', '', '/dev/lp0', 'anna', 'buero1', 'ab12')");
    if (GetParam() == Kind::File) {
        OtherProgram other(StoreFilePath(location_));
        other.Exec(QStringLiteral("CREATE TABLE \"DRUCKPROTOKOLL\" ") + old_columns);
        other.Exec(old_row);
    } else {
        const QString database = location_.section(u'?', 0, 0).section(u'/', -1);
        ASSERT_TRUE(Server().Sql(database, QStringLiteral("DROP TABLE \"DRUCKPROTOKOLL\"")));
        ASSERT_TRUE(Server().Sql(database,
                                 QStringLiteral("CREATE TABLE \"DRUCKPROTOKOLL\" ") + old_columns));
        ASSERT_TRUE(Server().Sql(database, old_row));
    }
    PaymentTable table;
    table.Open(location_);
    if (GetParam() == Kind::Server) {
        // The server's journal is changed by einrichten alone (its owner
        // runs it); until then the journal says so, and nothing goes out.
        EXPECT_EQ(ErrorOf([&] { table.OutputJournal().LastPrintOf(OrderOf(order)); }),
                  QStringLiteral("Dem Druckprotokoll auf dem Datenbankserver %1 fehlt die Spalten "
                                 "Stand, Nr. „ueberweis-db einrichten %1“ ergänzt das (vom "
                                 "Eigentümer der Tabelle aufgerufen); bis dahin geht nichts "
                                 "hinaus.")
                      .arg(ShownServerLocation(location_)));
        CompleteServerStore(location_);
        table.Open(location_);
    }
    ASSERT_TRUE(table.OutputJournal().LastPrintOf(OrderOf(order)));
    EXPECT_TRUE(table.OutputJournal().LastPrintOf(OrderOf(order))->finished);
    EXPECT_EQ(table.OutputJournal().LastPrintOf(OrderOf(order))->time_local,
              QStringLiteral("01.12.2026 09:00:00"));
    const qint64 number = table.OutputJournal().BeginPrint(
        MakeJournalEntry(order, 1, QStringLiteral("x"), Sha256Hex("Form")));
    EXPECT_FALSE(table.OutputJournal().LastPrintOf(OrderOf(order))->finished);
    EXPECT_TRUE(ShownPrintTime(*table.OutputJournal().LastPrintOf(OrderOf(order)))
                    .endsWith(" (nicht zu Ende gemeldet)"));
    table.OutputJournal().FinishPrint(number);
    EXPECT_TRUE(table.OutputJournal().LastPrintOf(OrderOf(order))->finished);
    EXPECT_EQ(table.Prints(false).size(), 2u);
}

// A set of orders is looked up in one go: each gets its own newest entry,
// in the order asked, whatever the others have.
TEST_P(BothStores, ASetOfOrdersIsLookedUpAtOnceEachWithItsNewestEntry) {
    const PaymentRecord a = NameIdent("Abel", "1");
    const PaymentRecord b = NameIdent("Berg", "2");
    const PaymentRecord c = NameIdent("Cramer", "3");
    Open({a, b, c});
    Journal& journal = table_.OutputJournal();
    const auto none = journal.LastPrintsOf({OrderOf(a), OrderOf(b)});
    ASSERT_EQ(none.size(), 2u);
    EXPECT_FALSE(none[0] || none[1]);
    journal.FinishPrint(journal.BeginPrint(MakeJournalEntry(a, 1, "/dev/lp0", "erst")));
    const qint64 newest_a = journal.BeginPrint(MakeJournalEntry(a, 1, "/dev/lp0", "dann"));
    const qint64 only_c = journal.BeginPrint(MakeJournalEntry(c, 3, "/dev/lp0", "c"));
    const auto found = journal.LastPrintsOf({OrderOf(c), OrderOf(b), OrderOf(a), OrderOf(a)});
    ASSERT_EQ(found.size(), 4u);
    ASSERT_TRUE(found[0] && found[2] && found[3]);
    EXPECT_EQ(found[0]->number, only_c);
    EXPECT_FALSE(found[1]);
    EXPECT_EQ(found[2]->number, newest_a);
    EXPECT_EQ(found[2]->sha256, QStringLiteral("dann"));
    EXPECT_EQ(found[3]->number, newest_a);
}

// Each entry says what went out in its own column, Art, and a transfer's
// SEPA ids in InstrId and PmtInfId. A journal made before these were there
// keeps working: its entries tell their kind by their Ziel, the file gets
// the columns at once, the server's by einrichten.
// The journal is only added to: an entry whose output never went out may
// go, a finished one stays. On the file, whatever removes an entry leaves
// its copy in DRUCKPROTOKOLL_ENTFERNT, and another program cannot take a
// finished one away either. (On the server the logins that put orders out
// are refused by its trigger: see the release's tests.)
TEST_P(BothStores, OnlyAnEntryWhoseOutputNeverWentOutIsRemoved) {
    const PaymentRecord order = NameIdent("Abel", "1");
    Open({order});
    Journal& journal = table_.OutputJournal();
    const qint64 finished = journal.BeginPrint(MakeJournalEntry(order, 1, "/dev/lp0", "ab"));
    journal.FinishPrint(finished);
    const qint64 begun = journal.BeginPrint(MakeJournalEntry(order, 1, "/dev/lp0", "cd"));
    journal.ForgetPrints({finished, begun});
    const std::vector<JournalEntry> left = table_.Prints(false);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].number, finished);
    journal.FinishPrint(finished);  // finishing twice changes nothing
    EXPECT_EQ(table_.Prints(false).size(), 1u);
    if (GetParam() == Kind::File) {
        OtherProgram other(StoreFilePath(location_));
        for (const char* sql :
             {"DELETE FROM DRUCKPROTOKOLL", "UPDATE DRUCKPROTOKOLL SET Betrag = '1,00'",
              "UPDATE DRUCKPROTOKOLL SET Stand = 'begonnen'"}) {
            EXPECT_TRUE(ErrorOf([&] {
                            other.Exec(QString::fromLatin1(sql));
                        }).contains("Das Druckprotokoll wird nur ergänzt"))
                << sql;
        }
        const std::vector<QStringList> removed =
            other.Rows(QStringLiteral("SELECT Nr, Eintrag ->> 10 FROM DRUCKPROTOKOLL_ENTFERNT"));
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0], (QStringList{QString::number(begun), "cd"}));
    }
    EXPECT_EQ(table_.Prints(false).size(), 1u);
}

TEST_P(BothStores, EachEntrySaysWhatWentOutAndOlderEntriesTellItByTheirZiel) {
    const PaymentRecord printed = NameIdent("Abel", "1");
    const PaymentRecord exported = NameIdent("Berg", "2");
    Open({printed, exported});
    const auto sepa_entry = [&] {
        JournalEntry entry = EntryFor(
            exported, 2, OutputEntry(OutputKind::SepaFile, SepaDestination("/tmp/b.xml"), "cd"));
        entry.instruction_id = QStringLiteral("20261216090000-0000ABCD-1");
        entry.payment_info_id = QStringLiteral("UEBERW-20261216090000-0000ABCD-1");
        return entry;
    };
    Journal& journal = table_.OutputJournal();
    journal.FinishPrint(journal.BeginPrint(MakeJournalEntry(printed, 1, "/dev/lp0", "ab")));
    journal.FinishPrint(journal.BeginPrint(sepa_entry()));
    // In the order they were made: by the file's row ids, the server's numbers.
    const QString kinds_sql =
        QStringLiteral("SELECT coalesce(\"Art\", '-') FROM \"DRUCKPROTOKOLL\" ORDER BY %1")
            .arg(GetParam() == Kind::File ? QStringLiteral("rowid") : QStringLiteral("\"Nr\""));
    const auto drop_sql = [](const char* column) {
        return QStringLiteral("ALTER TABLE \"DRUCKPROTOKOLL\" DROP COLUMN \"%1\"")
            .arg(QLatin1String(column));
    };
    const char* const later_columns[] = {"Art", "InstrId", "PmtInfId"};
    const QString database = location_.section(u'?', 0, 0).section(u'/', -1);
    if (GetParam() == Kind::File) {
        OtherProgram other(StoreFilePath(location_));
        EXPECT_EQ(other.Rows(kinds_sql), (std::vector<QStringList>{{"Druck"}, {"SEPA-Datei"}}));
        // An older journal had none of the triggers that name every column,
        // nor the indexes of the payees' accounts.
        for (const char* trigger : {"DRUCKPROTOKOLL_Entfernt", "DRUCKPROTOKOLL_NurBegonnene",
                                    "DRUCKPROTOKOLL_NurFertigmelden"}) {
            other.Exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
        }
        for (const char* index : {"DRUCKPROTOKOLL_Empfaenger", "DRUCKPROTOKOLL_Konto"}) {
            other.Exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
        }
        for (const char* column : later_columns) {
            other.Exec(drop_sql(column));
        }
    } else {
        EXPECT_EQ(Server().Query(database, kinds_sql), QStringLiteral("Druck\nSEPA-Datei"));
        for (const char* column : later_columns) {
            ASSERT_TRUE(Server().Sql(database, drop_sql(column)));
        }
    }

    PaymentTable older;
    older.Open(location_);
    EXPECT_EQ(older.OutputJournal().LastPrintOf(OrderOf(printed))->kind, OutputKind::Print);
    EXPECT_EQ(older.OutputJournal().LastPrintOf(OrderOf(exported))->kind, OutputKind::SepaFile);
    older.OutputJournal().FinishPrint(older.OutputJournal().BeginPrint(sepa_entry()));
    EXPECT_EQ(older.Prints(false).size(), 3u);
    if (GetParam() == Kind::Server) {
        CompleteServerStore(location_);
        older.Open(location_);
        older.OutputJournal().FinishPrint(older.OutputJournal().BeginPrint(sepa_entry()));
        EXPECT_EQ(Server().Query(database, kinds_sql), QStringLiteral("-\n-\n-\nSEPA-Datei"));
    } else {
        older.OutputJournal().FinishPrint(older.OutputJournal().BeginPrint(sepa_entry()));
        OtherProgram other(StoreFilePath(location_));
        EXPECT_EQ(other.Rows(kinds_sql),
                  (std::vector<QStringList>{{"-"}, {"-"}, {"SEPA-Datei"}, {"SEPA-Datei"}}));
    }
    const std::optional<JournalEntry> newest = older.OutputJournal().LastPrintOf(OrderOf(exported));
    EXPECT_EQ(newest->kind, OutputKind::SepaFile);
    EXPECT_EQ(newest->instruction_id, QStringLiteral("20261216090000-0000ABCD-1"));
    EXPECT_EQ(newest->payment_info_id, QStringLiteral("UEBERW-20261216090000-0000ABCD-1"));
}

// Twenty workstations print and export an overlapping set of 200 orders at
// the same moment, each answering "Nein" to every question: every order
// goes out exactly once, every output is journaled, and each other try was
// asked about. (Check and entry were two steps before: both could pass.)
TEST_P(BothStores, ManyWorkstationsAtOnceNeverPutAnOrderOutTwice) {
    constexpr int kOrders = 200;
    constexpr int kClients = 20;
    constexpr int kPerClient = 40;  // each order is tried by four clients
    constexpr int kSepaChunk = 10;
    std::vector<PaymentRecord> orders;
    for (int i = 1; i <= kOrders; ++i) {
        orders.push_back(MakeRecord(
            {QStringLiteral("Empfänger %1").arg(i), "DE89370400440532013000", "", "", "1,00", "",
             "Rechnung", "Büro", "DE02120300000000202051", "01.02.27", QString::number(i)}));
    }
    const QString location = TableWith(orders);
    std::vector<qint64> rowids;
    OpenStore(location)->ScanFields({},
                                    [&](qint64 rowid, const QString*) { rowids.push_back(rowid); });
    ASSERT_EQ(rowids.size(), size_t{kOrders});

    std::atomic<int> ready = 0;
    std::atomic<int> questions = 0;
    std::vector<QString> failures(kClients);
    std::vector<std::thread> clients;
    for (int k = 0; k < kClients; ++k) {
        clients.emplace_back([&, k] {
            try {
                std::unique_ptr<Store> store = OpenStore(location);
                store->SetWait([](int waited_ms, StoreWaitCause) { return waited_ms < 30000; },
                               30000);
                StoreJournal journal(*store);
                ScriptedDialogs dialogs;  // "Nein" to every question
                const QDir folder(tmp_.filePath(QStringLiteral("platz%1").arg(k)));
                folder.mkpath(QStringLiteral("."));
                std::vector<size_t> mine;
                for (int j = 0; j < kPerClient; ++j) {
                    mine.push_back(static_cast<size_t>((k * 10 + j) % kOrders));
                }
                ++ready;
                while (ready < kClients) {
                    std::this_thread::yield();
                }
                if (k % 2 == 0) {
                    PrintCommand print(dialogs, journal);
                    for (size_t i : mine) {
                        print.Run(orders[i], rowids[i],
                                  PrintTarget(folder.filePath(orders[i][PaymentField::Ident] +
                                                              QStringLiteral(".prn"))));
                    }
                } else {
                    SepaCommand sepa(dialogs, journal);
                    for (int c = 0; c < kPerClient / kSepaChunk; ++c) {
                        SepaRequest request;
                        for (int j = 0; j < kSepaChunk; ++j) {
                            const size_t i = mine[static_cast<size_t>(c * kSepaChunk + j)];
                            request.orders.push_back({orders[i], rowids[i]});
                        }
                        request.path = folder.filePath(QStringLiteral("sepa%1.xml").arg(c));
                        sepa.Run(request, QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
                    }
                }
                questions += static_cast<int>(dialogs.asked.size());
            } catch (const AppError& error) {
                failures[static_cast<size_t>(k)] = error.Message();
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    for (int k = 0; k < kClients; ++k) {
        EXPECT_TRUE(failures[static_cast<size_t>(k)].isEmpty())
            << k << ": " << failures[static_cast<size_t>(k)].toStdString();
    }

    // What went out, counted in the outputs themselves.
    QHash<QString, int> out;
    int printed = 0;
    int exported = 0;
    for (int k = 0; k < kClients; ++k) {
        const QDir folder(tmp_.filePath(QStringLiteral("platz%1").arg(k)));
        for (const QString& name : folder.entryList({QStringLiteral("*.prn")}, QDir::Files)) {
            ++out[name.section(u'.', 0, 0)];
            ++printed;
        }
        for (const QString& name : folder.entryList({QStringLiteral("*.xml")}, QDir::Files)) {
            const QByteArray xml = ReadFileBytes(folder.filePath(name));
            static const QRegularExpression payee(QStringLiteral("<Nm>Empf[^<]* (\\d+)</Nm>"));
            for (auto match = payee.globalMatch(QString::fromUtf8(xml)); match.hasNext();) {
                ++out[match.next().captured(1)];
                ++exported;
            }
        }
    }
    EXPECT_EQ(out.size(), kOrders);
    int duplicates = 0;
    for (auto it = out.cbegin(); it != out.cend(); ++it) {
        duplicates += it.value() - 1;
        EXPECT_EQ(it.value(), 1) << "Ident " << it.key().toStdString() << " went out " << it.value()
                                 << " times";
    }
    // Every output is journaled, done, with the fingerprint of what went out.
    const std::vector<JournalEntry> entries = OpenStore(location)->JournalEntries(std::nullopt);
    EXPECT_EQ(entries.size(), size_t{kOrders});
    int print_entries = 0;
    for (const JournalEntry& entry : entries) {
        EXPECT_TRUE(entry.finished);
        if (entry.kind == OutputKind::SepaFile) {
            continue;
        }
        ++print_entries;
        EXPECT_EQ(Sha256Hex(ReadFileBytes(entry.destination)), entry.sha256);
    }
    EXPECT_EQ(print_entries, printed);
    EXPECT_EQ(kOrders - print_entries, exported);
    EXPECT_EQ(questions, kClients * kPerClient - kOrders);
    std::cout << "[ figures  ] " << kClients << " clients, " << printed << " forms printed, "
              << exported << " transfers exported, " << questions
              << " questions answered Nein, duplicates: " << duplicates << "\n";
}

// A table another program holds locked keeps every output back: the user
// sees the waiting note and may give up (then a German message says why and
// nothing goes out), and once the lock is gone the output goes on.
TEST(FileJournal, ALockedTableHoldsTheOutputBackUntilItIsFree) {
    QTemporaryDir tmp;
    const PaymentRecord order =
        MakeRecord({"Abel", "DE89370400440532013000", "", "", "5,00", "", "Rechnung", "Büro",
                    "DE02120300000000202051", "01.02.27", "17"});
    WriteStore(tmp.path(), {order});
    PaymentTable table;
    table.Open(tmp.path());
    ScriptedDialogs dialogs;
    table.SetServerWait(ServerWaitAsking(dialogs));
    OtherProgram other(StoreFilePath(tmp.path()));
    other.Exec(QStringLiteral("BEGIN IMMEDIATE"));
    const QString printer = tmp.filePath(QStringLiteral("drucker.prn"));
    const QString sepa_file = tmp.filePath(QStringLiteral("sepa.xml"));
    SepaRequest sepa;
    sepa.orders.push_back({order, table.CurrentRowId()});
    sepa.path = sepa_file;
    const QString locked = QStringLiteral("Die Tabelle %1 ist von einem anderen Programm gesperrt.")
                               .arg(StoreFilePath(tmp.path()));

    // "Abbrechen" on the waiting note.
    PrintCommand print(dialogs, table.OutputJournal());
    EXPECT_EQ(ErrorOf([&] { print.Run(order, table.CurrentRowId(), PrintTarget(printer)); }),
              QStringLiteral("Das Formular wurde nicht gedruckt, denn das Druckprotokoll ließ sich "
                             "nicht lesen oder schreiben: ") +
                  locked);
    ASSERT_FALSE(dialogs.waiting_captions.empty());
    EXPECT_EQ(dialogs.waiting_captions.front(), QStringLiteral("Warten auf die Tabelle"));
    SepaCommand export_command(dialogs, table.OutputJournal());
    EXPECT_EQ(ErrorOf([&] { export_command.Run(sepa, QDateTime(QDate(2026, 12, 16), {})); }),
              QStringLiteral("Die SEPA-Datei wurde nicht geschrieben, denn das Druckprotokoll "
                             "ließ sich nicht lesen oder schreiben: ") +
                  locked);
    EXPECT_FALSE(QFile::exists(printer));
    EXPECT_FALSE(QFile::exists(sepa_file));

    // Nor is a code to pay with shown while the journal cannot be read
    // (here one that another program made wrongly).
    other.Exec(QStringLiteral("ROLLBACK"));
    other.Exec(QStringLiteral("CREATE TABLE DRUCKPROTOKOLL (x)"));
    const QString not_shown = ErrorOf([&] { ShowCurrentOrderGiroCode(dialogs, table); });
    EXPECT_TRUE(
        not_shown.startsWith(QStringLiteral("Der GiroCode wird nicht gezeigt, denn das "
                                            "Druckprotokoll ließ sich nicht lesen")))
        << not_shown.toStdString();
    other.Exec(QStringLiteral("DROP TABLE DRUCKPROTOKOLL"));
    PaymentTable fresh;  // it knows of no journal yet
    fresh.Open(tmp.path());
    fresh.SetServerWait(ServerWaitAsking(dialogs));
    other.Exec(QStringLiteral("BEGIN IMMEDIATE"));

    // The other program lets go while the note is up: the form goes out.
    dialogs.on_wait = [&] {
        other.Exec(QStringLiteral("ROLLBACK"));
        return true;
    };
    PrintCommand print_fresh(dialogs, fresh.OutputJournal());
    EXPECT_FALSE(print_fresh.Run(order, fresh.CurrentRowId(), PrintTarget(printer)));
    EXPECT_TRUE(QFile::exists(printer));
    ASSERT_EQ(fresh.Prints(false).size(), 1u);
    EXPECT_TRUE(fresh.Prints(false)[0].finished);
}

}  // namespace
