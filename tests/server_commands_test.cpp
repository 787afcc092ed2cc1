// ueberweis-db on a server: copying, creating, importing, SEPA files, einrichten, and
// addresses whose password is never shown.

#include "StoresFixture.h"

namespace {

using namespace store_tests;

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
