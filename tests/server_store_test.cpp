// The table on a PostgreSQL server: the same behaviour as on the SQLite file,
// and what several workstations on one table need (locks, changes seen, a
// server that goes away and comes back).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include "AppError.h"
#include "PaymentTable.h"
#include "PgStore.h"
#include "PrivatePostgres.h"
#include "Store.h"
#include "StoreFile.h"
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

QStringList Names(PaymentTable& table) {
    QStringList names;
    for (qsizetype i = 0; i < table.RecordCount(); ++i) {
        names << table.RecordAt(i)[PaymentField::Emp_Name];
    }
    return names;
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
    QTemporaryDir tmp_;
};

INSTANTIATE_TEST_SUITE_P(Stores, BothStores, ::testing::Values(Kind::File, Kind::Server),
                         [](const auto& info) {
                             return info.param == Kind::File ? "File" : "Server";
                         });

TEST_P(BothStores, OrderingsAndSearchesFollowGermanCollation) {
    PaymentTable table;
    table.Open(
        TableWith({NameIdent("Zander", "10"), NameIdent("ähler", "9"), NameIdent("Abel", "10"),
                   NameIdent("schulz", "2"), NameIdent("Straße", "100")}));
    EXPECT_EQ(Names(table), QStringList({"schulz", "ähler", "Abel", "Zander", "Straße"}));
    table.SelectIndex(QStringLiteral("IName"));
    EXPECT_EQ(Names(table), QStringList({"Abel", "ähler", "schulz", "Straße", "Zander"}));
    table.FindNearest(QStringLiteral("AH"));
    EXPECT_EQ(table.Field(PaymentField::Emp_Name), QStringLiteral("ähler"));
    table.SelectIndex(QStringLiteral("IIdent"));
    EXPECT_TRUE(table.FindKeyExact(QStringLiteral("100")));
    EXPECT_EQ(table.Field(PaymentField::Emp_Name), QStringLiteral("Straße"));
    EXPECT_FALSE(table.FindKeyExact(QStringLiteral("11")));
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

    // Saving ends the lock; so does dropping an edit.
    first.CommitAndReload();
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
}

int RunDbTool(const QStringList& args, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(UEBERWEIS_DB), args);
    process.waitForFinished(60000);
    *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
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

    const QString fresh = NewServerDatabase();
    EXPECT_EQ(RunDbTool({QStringLiteral("create"), fresh}, &output), 0) << output.toStdString();
    table.Open(fresh);
    EXPECT_EQ(table.RecordCount(), 0);
}

}  // namespace
