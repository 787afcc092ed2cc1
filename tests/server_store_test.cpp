// The table on a PostgreSQL server: the same behaviour as on the SQLite file,
// and what several workstations on one table need (locks, changes seen, a
// server that goes away and comes back).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <iostream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <paradox.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppError.h"
#include "CuttingProxy.h"
#include "GiroCodeOutput.h"
#include "JournalTexts.h"
#include "ParadoxWriter.h"
#include "PaymentTable.h"
#include "PgStore.h"
#include "PrintCommand.h"
#include "PrintJob.h"
#include "PrivatePostgres.h"
#include "RecordJournal.h"
#include "SaveConflict.h"
#include "ScriptedDialogs.h"
#include "SepaCommand.h"
#include "SepaCommandCheck.h"
#include "Store.h"
#include "StoreFile.h"
#include "StoreJournal.h"
#include "TableCommands.h"
#include "TestSupport.h"

namespace {

PrivatePostgres& Server() {
    static PrivatePostgres server;
    return server;
}

// A database of its own for every table a test makes.
QString NewServerDatabase() {
    static int count = 0;
    return Server().Uri(QStringLiteral("t%1").arg(++count));
}

// Names and idents of all records in the table's current ordering.
QStringList Names(PaymentTable& table) {
    QStringList names;
    for (qsizetype i = 0; i < table.RecordCount(); ++i) {
        names << table.RecordAt(i)[PaymentField::Emp_Name];
    }
    return names;
}

QStringList Idents(PaymentTable& table) {
    QStringList idents;
    for (qsizetype i = 0; i < table.RecordCount(); ++i) {
        idents << table.RecordAt(i)[PaymentField::Ident];
    }
    return idents;
}

enum class Kind { File, Server };

class BothStores : public ::testing::TestWithParam<Kind> {
  protected:
    // A new table holding rows, kept where this test's kind of store keeps it.
    QString TableWith(const std::vector<PaymentRecord>& rows) {
        if (GetParam() == Kind::File) {
            WriteStore(tmp_.path(), rows);
            return tmp_.path();
        }
        EXPECT_TRUE(Server().Running()) << Server().Failure().toStdString();
        const QString uri = NewServerDatabase();
        CreateServerStore(uri);
        std::unique_ptr<Store> store = OpenStore(uri);
        for (const PaymentRecord& row : rows) {
            store->Insert(row);
        }
        return uri;
    }
    void Open(const std::vector<PaymentRecord>& rows) {
        location_ = TableWith(rows);
        table_.Open(location_);
    }
    // Every stored record, as another program reads the store.
    std::vector<PaymentRecord> Stored() {
        std::vector<PaymentRecord> rows;
        std::vector<PaymentField> fields;
        for (int f = 0; f < kFieldCount; ++f) {
            fields.push_back(static_cast<PaymentField>(f));
        }
        OpenStore(location_)->ScanFields(fields, [&](qint64, const QString* values) {
            PaymentRecord& row = rows.emplace_back();
            std::copy(values, values + kFieldCount, row.values.begin());
        });
        return rows;
    }

    QTemporaryDir tmp_;
    QString location_;
    PaymentTable table_;
};

INSTANTIATE_TEST_SUITE_P(Stores, BothStores, ::testing::Values(Kind::File, Kind::Server),
                         [](const auto& info) {
                             return info.param == Kind::File ? "File" : "Server";
                         });

TEST_P(BothStores, EmptyTable) {
    Open({});
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QString());
    table_.First();
    EXPECT_TRUE(table_.AtEnd());
    // Edit on an empty table starts a new record; left untouched it vanishes.
    table_.Edit();
    EXPECT_EQ(table_.State(), RecordState::Inserting);
    table_.CommitAndReload();
    EXPECT_EQ(table_.RecordCount(), 0);
    EXPECT_TRUE(Stored().empty());
}

TEST_P(BothStores, OrderingsFollowGermanCollationAndStayWhereTheRecordIs) {
    Open({NameIdent("Zander", "10"), NameIdent("ähler", "9"), NameIdent("Abel", "10"),
          NameIdent("schulz", "2"), NameIdent("Straße", "100"), NameIdent("Ahrens", "9")});
    EXPECT_EQ(Idents(table_), QStringList({"2", "9", "9", "10", "10", "100"}));
    EXPECT_EQ(Names(table_),
              QStringList({"schulz", "ähler", "Ahrens", "Abel", "Zander", "Straße"}));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("schulz"));

    table_.Last();
    table_.SelectIndex(QStringLiteral("IName"));
    EXPECT_EQ(Names(table_),
              QStringList({"Abel", "ähler", "Ahrens", "schulz", "Straße", "Zander"}));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Straße"));
    EXPECT_EQ(table_.Position(), 4);

    table_.SelectIndex(QStringLiteral("IIdent"));
    // Equal idents stay in the order they were stored.
    EXPECT_EQ(Names(table_),
              QStringList({"schulz", "ähler", "Ahrens", "Zander", "Abel", "Straße"}));
    EXPECT_EQ(ErrorOf([&] { table_.SelectIndex(QStringLiteral("IFoo")); }),
              QStringLiteral("Index 'IFoo' nicht gefunden"));
}

TEST_P(BothStores, FindKeyExactAndFindNearest) {
    Open({NameIdent("Zander", "10"), NameIdent("Müller", "010"), NameIdent("Abel", "7"),
          NameIdent("Mayer", "Eingabe")});
    table_.SelectIndex(QStringLiteral("IIdent"));
    table_.First();
    EXPECT_TRUE(table_.FindKeyExact(QStringLiteral("010")));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Müller"));
    EXPECT_TRUE(table_.FindKeyExact(QStringLiteral("10")));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Zander"));
    for (const char* absent : {"1", "0010", "7 ", "", "eingabe"}) {
        EXPECT_FALSE(table_.FindKeyExact(QString::fromUtf8(absent))) << absent;
        EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Zander"));
    }

    table_.SelectIndex(QStringLiteral("IName"));
    const std::pair<const char*, const char*> nearest[] = {
        {"m", "Mayer"}, {"MU", "Müller"}, {"mül", "Müller"},    {"", "Abel"},
        {"B", "Mayer"}, {"zz", "Zander"}, {"Eingabe", "Mayer"},
    };
    for (const auto& [text, name] : nearest) {
        table_.FindNearest(QString::fromUtf8(text));
        EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QString::fromUtf8(name)) << text;
    }
}

TEST_P(BothStores, WalkingSetsAtEndOnlyAfterTheLastRecord) {
    Open({NameIdent("A", "1"), NameIdent("B", "2")});
    table_.First();
    EXPECT_FALSE(table_.AtEnd());
    table_.Next();
    EXPECT_FALSE(table_.AtEnd());
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("2"));
    table_.Next();
    EXPECT_TRUE(table_.AtEnd());
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("2"));
    table_.Prior();
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("1"));
    table_.Prior();
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("1"));
}

TEST_P(BothStores, EditsAreSavedByMovingOrCommittingAndDroppedWhenUnchanged) {
    Open({NameIdent("Abel", "1"), NameIdent("Berg", "2"), NameIdent("Claus", "3")});
    EXPECT_EQ(ErrorOf([&] { table_.SetField(QStringLiteral("Betrag"), QStringLiteral("1")); }),
              QStringLiteral("Datenmenge nicht im Bearbeitungs- oder Einfügemodus"));

    // Moving saves, and the saved record is sorted to its new place, from
    // where the move goes on: here it is the last record now.
    table_.Edit();
    table_.SetField(QStringLiteral("Betrag"), QStringLiteral("12,50"));
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("9"));
    table_.Next();
    EXPECT_EQ(table_.State(), RecordState::Browsing);
    EXPECT_EQ(Idents(table_), QStringList({"2", "3", "9"}));
    EXPECT_EQ(Stored()[0][PaymentField::Betrag], QStringLiteral("12,50"));
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("9"));
    EXPECT_TRUE(table_.AtEnd());
    table_.Prior();
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("3"));

    // CommitAndReload saves and keeps the record current.
    table_.Edit();
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("0"));
    table_.CommitAndReload();
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("0"));
    EXPECT_EQ(table_.Position(), 0);
}

TEST_P(BothStores, InsertAndDelete) {
    Open({NameIdent("Abel", "1"), NameIdent("Claus", "3")});
    table_.Insert();
    table_.CommitAndReload();  // untouched: vanishes
    EXPECT_EQ(table_.RecordCount(), 2);
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Abel"));

    table_.Insert();
    table_.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Berg"));
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("2"));
    table_.Last();  // saves before moving
    EXPECT_EQ(Names(table_), QStringList({"Abel", "Berg", "Claus"}));
    EXPECT_EQ(Stored().size(), 3u);

    table_.MoveTo(1);
    table_.Delete();
    EXPECT_EQ(Names(table_), QStringList({"Abel", "Claus"}));
    EXPECT_EQ(table_.Field(QStringLiteral("Emp_Name")), QStringLiteral("Claus"));
    table_.Delete();
    table_.Delete();
    EXPECT_EQ(table_.RecordCount(), 0);
    EXPECT_TRUE(Stored().empty());
}

TEST_P(BothStores, IndexesKnowTheChangesMadeBeforeTheyAreSelected) {
    // Opening sorts the indexes: saves, inserts and deletes made before one
    // is selected must be in it.
    Open({NameIdent("Zander", "1"), NameIdent("Abel", "2"), NameIdent("Meier", "3")});
    table_.Edit();
    table_.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Ohm"));  // was Zander
    table_.Insert();
    table_.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Berg"));
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("0"));
    table_.CommitAndReload();
    ASSERT_TRUE(table_.FindKeyExact(QStringLiteral("2")));
    table_.Delete();  // Abel

    table_.SelectIndex(QStringLiteral("IName"));
    EXPECT_EQ(Names(table_), QStringList({"Berg", "Meier", "Ohm"}));
    table_.SelectIndex(QStringLiteral("IIdent"));
    EXPECT_EQ(Idents(table_), QStringList({"0", "1", "3"}));
    // Changes after the sorting keep every ordering in step.
    table_.First();
    table_.Edit();
    table_.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Zorn"));
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("9"));
    table_.CommitAndReload();
    EXPECT_EQ(Idents(table_), QStringList({"1", "3", "9"}));
    table_.SelectIndex(QStringLiteral("IName"));
    EXPECT_EQ(Names(table_), QStringList({"Meier", "Ohm", "Zorn"}));

    // Read again after another workstation wrote, an index not in use is
    // sorted when next selected, with what was saved here meanwhile.
    PaymentTable there;
    there.Open(location_);
    there.Insert();
    there.SetField(QStringLiteral("Emp_Name"), QStringLiteral("Adam"));
    there.SetField(QStringLiteral("Ident"), QStringLiteral("5"));
    there.CommitAndReload();
    // A server's notice of the write reaches this connection a moment later.
    const QDeadlineTimer deadline(10000);
    do {
        table_.CommitAndReload();
    } while (table_.RecordCount() < 4 && !deadline.hasExpired());
    EXPECT_EQ(Names(table_), QStringList({"Adam", "Meier", "Ohm", "Zorn"}));
    table_.First();
    table_.Edit();
    table_.SetField(QStringLiteral("Ident"), QStringLiteral("2"));  // was 5
    table_.CommitAndReload();
    table_.SelectIndex(QStringLiteral("IIdent"));
    EXPECT_EQ(Idents(table_), QStringList({"1", "2", "3", "9"}));
}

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

// Ends the server sessions that hold record locks, as a server restart or
// an administrator would: the workstation notices at its next command.
void DropSessionsHoldingLocks(const QString& uri) {
    ASSERT_TRUE(Server().Sql(uri.section(u'?', 0, 0).section(u'/', -1),
                             QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_locks "
                                            "WHERE locktype = 'advisory'")));
}

// Saves with CommitAndReload after the server dropped this workstation's
// session. The drop may be noticed before the statement or only by it (the
// server's word of it arrives when it arrives): then that command says the
// connection broke, keeps the typing, and the next one connects again.
void CommitAfterADrop(PaymentTable& table) {
    try {
        table.CommitAndReload();
    } catch (const SaveConflict&) {
        throw;
    } catch (const AppError& error) {
        if (!error.Message().contains(QStringLiteral("unterbrochen"))) {
            throw;
        }
        table.CommitAndReload();
    }
}

// Starts editing the current record as soon as it is free: a session the
// server was told to end lets go of its locks once its process is gone.
void EditWhenFree(PaymentTable& table) {
    const QDeadlineTimer deadline(10000);
    for (;;) {
        try {
            table.Edit();
            return;
        } catch (const AppError&) {
            if (deadline.hasExpired()) {
                throw;
            }
            QThread::msleep(20);
        }
    }
}

// A save goes through only while the stored row still holds what the edit
// started from: a value saved elsewhere meanwhile is never overwritten
// unseen. The typing stays pending until the user keeps it or drops it; a
// field changed elsewhere that was not typed here stays as saved there.
TEST_P(BothStores, ASaveNeverOverwritesAChangeSavedElsewhereMeanwhile) {
    PaymentRecord order = NameIdent("Abel", "1");
    order[PaymentField::Betrag] = QStringLiteral("5,00");
    Open({order});
    // Another workstation (on the server, after this one's session was
    // dropped) or another program saves value into field.
    auto saved_elsewhere = [this](PaymentField field, const QString& value) {
        if (GetParam() == Kind::File) {
            ExecOnStore(location_, QStringLiteral("UPDATE DATEN SET \"%1\" = '%2'")
                                       .arg(FieldNames()[static_cast<int>(field)], value));
            return;
        }
        DropSessionsHoldingLocks(location_);
        PaymentTable other;
        other.Open(location_);
        EditWhenFree(other);
        other.SetField(field, value);
        other.CommitAndReload();
    };

    table_.Edit();
    table_.SetField(PaymentField::Betrag, QStringLiteral("12,50"));
    saved_elsewhere(PaymentField::Betrag, QStringLiteral("999,99"));
    try {
        CommitAfterADrop(table_);
        ADD_FAILURE() << "saved over the other value";
    } catch (const SaveConflict& conflict) {
        EXPECT_EQ(conflict.Stored()[PaymentField::Betrag], QStringLiteral("999,99"));
        EXPECT_EQ(conflict.Typed()[PaymentField::Betrag], QStringLiteral("12,50"));
        EXPECT_EQ(conflict.Fields(), std::vector<int>{static_cast<int>(PaymentField::Betrag)});
    }
    EXPECT_EQ(table_.State(), RecordState::Editing);
    EXPECT_EQ(table_.Field(PaymentField::Betrag), QStringLiteral("12,50"));
    EXPECT_EQ(Stored()[0][PaymentField::Betrag], QStringLiteral("999,99"));
    table_.DiscardEdit();
    EXPECT_EQ(table_.State(), RecordState::Browsing);
    EXPECT_EQ(table_.Field(PaymentField::Betrag), QStringLiteral("999,99"));

    // Kept: what was typed here is saved over it.
    table_.Edit();
    table_.SetField(PaymentField::Betrag, QStringLiteral("13,00"));
    saved_elsewhere(PaymentField::Betrag, QStringLiteral("1,00"));
    try {
        CommitAfterADrop(table_);
        ADD_FAILURE() << "saved over the other value";
    } catch (const SaveConflict& conflict) {
        table_.KeepMine(conflict);
    }
    EXPECT_EQ(table_.State(), RecordState::Browsing);
    EXPECT_EQ(Stored()[0][PaymentField::Betrag], QStringLiteral("13,00"));

    // Different fields: both saves stand, and nobody is asked.
    table_.Edit();
    table_.SetField(PaymentField::Zweck, QStringLiteral("Miete"));
    saved_elsewhere(PaymentField::Konto, QStringLiteral("777"));
    CommitAfterADrop(table_);
    EXPECT_EQ(Stored()[0][PaymentField::Zweck], QStringLiteral("Miete"));
    EXPECT_EQ(Stored()[0][PaymentField::Konto], QStringLiteral("777"));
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
        // An older journal had none of the triggers that name every column.
        for (const char* trigger : {"DRUCKPROTOKOLL_Entfernt", "DRUCKPROTOKOLL_NurBegonnene",
                                    "DRUCKPROTOKOLL_NurFertigmelden"}) {
            other.Exec(QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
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

TEST_P(BothStores, ChangesAreStoredAndASecondWorkstationSeesThem) {
    const QString location = TableWith({NameIdent("Abel", "1"), NameIdent("Berg", "2")});
    PaymentTable here;
    PaymentTable there;
    here.Open(location);
    there.Open(location);

    here.Edit();
    here.SetField(PaymentField::Betrag, QStringLiteral("12,50"));
    here.Insert();
    here.SetField(PaymentField::Emp_Name, QStringLiteral("Claus"));
    here.SetField(PaymentField::Ident, QStringLiteral("3"));
    here.CommitAndReload();
    ASSERT_TRUE(here.FindKeyExact(QStringLiteral("2")));
    here.Delete();

    // A server hands a listening session the notices of other sessions'
    // writes at the end of its own statements: after one round trip from
    // "there", every notice of the writes above has arrived, however slow the
    // machine. (The file has no notices; the round trip does no harm there.)
    there.Prints(/*of_current_record_only=*/false);
    int resets = 0;
    QObject::connect(&there, &PaymentTable::RowsReset, [&] { ++resets; });
    there.CommitAndReload();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(Names(there), QStringList({"Abel", "Claus"}));
    EXPECT_EQ(there.RecordAt(0)[PaymentField::Betrag], QStringLiteral("12,50"));
    // Nothing changed since: nothing is read again.
    there.CommitAndReload();
    here.CommitAndReload();
    EXPECT_EQ(resets, 1);

    // A record deleted elsewhere while edited here is saved as a new one.
    there.First();
    there.Edit();
    there.SetField(PaymentField::Zweck, QStringLiteral("Miete"));
    here.First();
    here.Delete();
    there.CommitAndReload();
    EXPECT_EQ(there.RecordCount(), 2);
    ASSERT_TRUE(there.FindKeyExact(QStringLiteral("1")));
    EXPECT_EQ(there.Field(PaymentField::Zweck), QStringLiteral("Miete"));
}

class ServerStore : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Server().Running()) << Server().Failure().toStdString();
        uri_ = NewServerDatabase();
        CreateServerStore(uri_);
        std::unique_ptr<Store> store = OpenStore(uri_);
        store->Insert(NameIdent("Abel", "1"));
        store->Insert(NameIdent("Berg", "2"));
    }
    QString uri_;
};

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

int RunDbTool(const QStringList& args, QString* output) {
    return RunMerged(QStringLiteral(UEBERWEIS_DB), args, output);
}

TEST(ServerCommands, CopyCreateAndImportGoToTheServerWholeOrNotAtAll) {
    ASSERT_TRUE(Server().Running()) << Server().Failure().toStdString();
    QTemporaryDir tmp;
    std::vector<PaymentRecord> rows;
    for (int i = 0; i < 500; ++i) {
        PaymentRecord row = NameIdent(QStringLiteral("Name\t%1\\").arg(i), QString::number(i));
        row[PaymentField::Zweck] = QStringLiteral("Zeile 1\nZeile 2");
        rows.push_back(row);
    }
    WriteStore(tmp.path(), rows);
    JournalEntry printed;
    printed.time_utc = QStringLiteral("2026-12-01T08:00:00Z");
    printed.rowid = 1;
    printed.ident = QStringLiteral("0");
    printed.betrag = QStringLiteral("5,00");
    OpenStore(tmp.path())->AddToJournal(printed);
    const QString uri = NewServerDatabase();
    QString output;
    EXPECT_EQ(RunDbTool({QStringLiteral("copy"), tmp.path(), uri}, &output), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("500 Datensätze"))) << output.toStdString();
    PaymentTable table;
    table.Open(uri);
    EXPECT_EQ(table.RecordCount(), 500);
    ASSERT_TRUE(table.FindKeyExact(QStringLiteral("7")));
    EXPECT_EQ(table.Field(PaymentField::Emp_Name), QStringLiteral("Name\t7\\"));
    EXPECT_EQ(table.Field(PaymentField::Zweck), QStringLiteral("Zeile 1\nZeile 2"));
    // The print journal came along: a form printed before the move is known.
    PaymentRecord order = NameIdent(QString(), QStringLiteral("0"));
    order[PaymentField::Betrag] = QStringLiteral("5,00");
    ASSERT_TRUE(table.OutputJournal().LastPrintOf(OrderOf(order)));
    EXPECT_EQ(table.OutputJournal().LastPrintOf(OrderOf(order))->time_utc,
              QStringLiteral("2026-12-01T08:00:00Z"));
    // New rows go on after the copied ones.
    table.Insert();
    table.SetField(PaymentField::Ident, QStringLiteral("neu"));
    table.CommitAndReload();
    EXPECT_EQ(table.RecordCount(), 501);
    table.Close();

    // An existing table is never touched.
    EXPECT_NE(RunDbTool({QStringLiteral("copy"), tmp.path(), uri}, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("gibt es die Tabelle DATEN schon")))
        << output.toStdString();
    EXPECT_NE(RunDbTool({QStringLiteral("create"), uri}, &output), 0);
    table.Open(uri);
    EXPECT_EQ(table.RecordCount(), 501);

    // A password in the address is refused and never shown.
    const QString with_password =
        QString(uri).replace(QStringLiteral("postgres@"), QStringLiteral("postgres:geheim@"));
    EXPECT_NE(RunDbTool({QStringLiteral("create"), with_password}, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral(".pgpass"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("geheim"))) << output.toStdString();

    // An old Paradox table goes straight to a server.
    WriteParadoxTable(tmp.filePath(QStringLiteral("alt.db")), 1252,
                      {{"Ident", pxfAlpha, 10}, {"Emp_Name", pxfAlpha, 30}},
                      {{"1", "M\xfcller"}, {"2", "Abel"}});
    const QString imported = NewServerDatabase();
    EXPECT_EQ(RunDbTool({QStringLiteral("import"), tmp.filePath(QStringLiteral("alt.db")), imported,
                         QStringLiteral("--fehlende-felder-leer")},
                        &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Geschrieben: 2 Datensätze in postgresql://")))
        << output.toStdString();
    table.Open(imported);
    EXPECT_EQ(Names(table), QStringList({"Müller", "Abel"}));

    const QString fresh = NewServerDatabase();
    EXPECT_EQ(RunDbTool({QStringLiteral("create"), fresh}, &output), 0) << output.toStdString();
    table.Open(fresh);
    EXPECT_EQ(table.RecordCount(), 0);
}

// A table made on the server by hand is refused with what it lacks and the
// command that adds it; after that command the rows are all there and the
// workstations hear of each other's changes.
// A password in an address is found as libpq reads it, however its name is
// written, and no message ever shows it: an address is refused before any
// connection is tried, and shown without its secret.
TEST(ServerAddresses, APasswordIsFoundHoweverItIsWrittenAndNeverShown) {
    ASSERT_TRUE(Server().Running()) << Server().Failure().toStdString();
    const QString uri = NewServerDatabase();
    CreateServerStore(uri);
    const struct {
        QString address;
        bool password;
    } cases[] = {
        {uri + QStringLiteral("&pass%77ord=SECRET"), true},
        {uri + QStringLiteral("&%70ASSWORD=SECRET"), true},
        {uri + QStringLiteral("&password=SECRET"), true},
        {QStringLiteral("postgresql://buero:SECRET@localhost/ueberweis"), true},
        {QStringLiteral("postgresql://buero@localhost/ueberweis?password=SECRET&sslmode=require"),
         true},
        {uri + QStringLiteral("&passfile=/nirgends/SECRET"), false},
        {uri, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const QString refused = ErrorOf([&] { OpenStore(c.address); });
        EXPECT_EQ(refused.contains(QStringLiteral("enthält ein Kennwort")), c.password)
            << refused.toStdString();
        EXPECT_FALSE(refused.contains(QStringLiteral("SECRET")) && c.password)
            << refused.toStdString();
        if (c.password) {
            EXPECT_FALSE(ShownServerLocation(c.address).contains(QStringLiteral("SECRET")))
                << ShownServerLocation(c.address).toStdString();
        }
    }
}

TEST(ServerCommands, SepaWorksOnTheServersTable) {
    ASSERT_TRUE(Server().Running()) << Server().Failure().toStdString();
    QTemporaryDir tmp;
    WriteStore(tmp.path(), SepaCommandOrders());
    const QString uri = NewServerDatabase();
    QString output;
    ASSERT_EQ(RunDbTool({QStringLiteral("copy"), tmp.path(), uri}, &output), 0)
        << output.toStdString();
    ExpectSepaCommandGuardsEveryOrder(uri, tmp.path());
}

TEST(ServerCommands, ATableMadeByHandIsCompletedByEinrichten) {
    ASSERT_TRUE(Server().Running()) << Server().Failure().toStdString();
    const QString uri = NewServerDatabase();
    const QString database = uri.section(u'?', 0, 0).section(u'/', -1);
    ASSERT_TRUE(Server().Sql(database, QStringLiteral("CREATE TABLE \"DATEN\" (\"Emp_Name\" "
                                                      "TEXT, \"Ident\" TEXT, \"Betrag\" TEXT)")));
    ASSERT_TRUE(Server().Sql(database, QStringLiteral("INSERT INTO \"DATEN\" VALUES ('Abel', '1', "
                                                      "'5,00'), ('Berg', '2', '7,00')")));
    const QString refused = ErrorOf([&] { OpenStore(uri); });
    for (const char* part :
         {"fehlt die Spalte RowId, die Spalten Emp_Konto, Emp_Bankleitz, Emp_Inst, Kunden-Ref, "
          "Zweck, Inhaber, Konto, Leer und der Trigger",
          "„ueberweis-db einrichten postgresql://"}) {
        EXPECT_TRUE(refused.contains(QString::fromUtf8(part))) << refused.toStdString();
    }

    QString output;
    ASSERT_EQ(RunDbTool({QStringLiteral("einrichten"), uri}, &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Ergänzt auf"))) << output.toStdString();
    EXPECT_TRUE(
        output.contains(QStringLiteral("die Tabelle BANKMELDUNGEN für die Meldungen der "
                                       "Bank")))
        << output.toStdString();
    PaymentTable here;
    PaymentTable there;
    here.Open(uri);
    there.Open(uri);
    EXPECT_EQ(Names(here), QStringList({"Abel", "Berg"}));
    here.Edit();
    here.SetField(PaymentField::Betrag, QStringLiteral("999,99"));
    here.CommitAndReload();
    there.Prints(/*of_current_record_only=*/false);  // a round trip: the notice is here
    there.CommitAndReload();
    EXPECT_EQ(there.RecordAt(0)[PaymentField::Betrag], QStringLiteral("999,99"));

    ASSERT_EQ(RunDbTool({QStringLiteral("einrichten"), uri}, &output), 0);
    EXPECT_TRUE(output.contains(QStringLiteral("hat alles, was das Programm braucht")))
        << output.toStdString();
}

}  // namespace
