// The release by a second person on a table on the server: what each login
// may do succeeds, what it may not the server itself refuses, with the
// program and around it with plain SQL.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "AppError.h"
#include "JournalTexts.h"
#include "PgConnection.h"
#include "PgRelease.h"
#include "PgStore.h"
#include "PrintCommand.h"
#include "PrivatePostgres.h"
#include "RecordJournal.h"
#include "ReleaseCommand.h"
#include "ScriptedDialogs.h"
#include "SepaCommand.h"
#include "Store.h"
#include "StoreJournal.h"
#include "TestSupport.h"

namespace {

PrivatePostgres& Server() {
    static PrivatePostgres server;
    return server;
}

QString ErrorOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const AppError& error) {
        return error.Message();
    }
    return {};
}

PaymentRecord Order(const QString& name, const QString& ident) {
    return MakeRecord({name, "DE89370400440532013000", "COBADEFFXXX", "Commerzbank", "100,00", "",
                       "Rechnung", "Buero Nord", "DE02120300000000202051", "16.12.26", ident});
}

// An office of three: the owner set it up, anna enters and prints, bernd
// releases.
class Release : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Server().Running()) << Server().Failure().toStdString();
        static int count = 0;
        const QString database = QStringLiteral("freigabe%1").arg(++count);
        const QString base = Server().Uri(database);
        for (const char* sql :
             {"DO $$ BEGIN CREATE ROLE eigner LOGIN CREATEROLE; EXCEPTION WHEN duplicate_object "
              "THEN NULL; END $$",
              "DO $$ BEGIN CREATE ROLE anna LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; "
              "END $$",
              "DO $$ BEGIN CREATE ROLE bernd LOGIN; EXCEPTION WHEN duplicate_object THEN NULL; "
              "END $$"}) {
            ASSERT_TRUE(Server().Sql(database, QString::fromLatin1(sql)));
        }
        ASSERT_TRUE(Server().Sql(database, QStringLiteral("ALTER SCHEMA public OWNER TO eigner")));
        owner_ = QString(base).replace(QStringLiteral("postgres@"), QStringLiteral("eigner@"));
        anna_ = QString(base).replace(QStringLiteral("postgres@"), QStringLiteral("anna@"));
        bernd_ = QString(base).replace(QStringLiteral("postgres@"), QStringLiteral("bernd@"));
        CreateServerStore(owner_);
        {
            std::unique_ptr<Store> store = OpenStore(owner_);
            first_ = store->Insert(Order("Abel", "1"));
            second_ = store->Insert(Order("Berg", "2"));
        }
        SwitchServerRelease(owner_, true);
        GrantServerRole(owner_, "anna", "erfassen");
        GrantServerRole(owner_, "anna", "ausgeben");
        GrantServerRole(owner_, "bernd", "freigeben");
    }

    // Prints row as login; what the user is told ("" when it went out).
    QString Print(const QString& uri, qint64 rowid) {
        std::unique_ptr<Store> store = OpenStore(uri);
        StoreJournal journal(*store);
        ScriptedDialogs dialogs;
        dialogs.yes_no = {true, true};
        const PaymentRecord record = store->ReadRows({rowid}).front();
        try {
            const std::optional<MessageRequest> told =
                PrintCommand(dialogs, journal).Run(record, rowid, tmp_.filePath("drucker.prn"));
            return told ? told->text : QString();
        } catch (const AppError& error) {
            return error.Message();
        }
    }
    size_t Entries(const QString& uri) {
        return OpenStore(uri)->JournalEntries(std::nullopt).size();
    }
    void ReleaseAs(const QString& uri, qint64 rowid) {
        std::unique_ptr<Store> store = OpenStore(uri);
        store->Release(rowid, ReleaseFingerprint(store->ReadRows({rowid}).front()));
    }
    // Statements as the login sends them with plain SQL, on one connection;
    // the first refusal.
    QString Sql(const QString& uri, const QString& sql) {
        return ErrorOf([&] {
            PgConnection connection(uri);
            for (const QString& statement : sql.split(QStringLiteral(";\n"))) {
                connection.Exec(statement);
            }
        });
    }

    QTemporaryDir tmp_;
    QString owner_, anna_, bernd_;
    qint64 first_ = 0;
    qint64 second_ = 0;
};

TEST_F(Release, NothingGoesOutUnreleasedWithTheProgramOrWithSql) {
    // The program: refused with who may release, nothing journaled.
    const size_t switched = Entries(owner_);  // the switch is journaled
    const QString refused = Print(anna_, first_);
    EXPECT_TRUE(
        refused.contains("ist nicht freigegeben. Freigeben darf, wer die Rolle "
                         "ueberweis_freigeben hat"))
        << refused.toStdString();
    // Entered before the release was switched on: by whom, nobody knows.
    EXPECT_FALSE(refused.contains("zuletzt geändert von")) << refused.toStdString();
    EXPECT_FALSE(QFile::exists(tmp_.filePath("drucker.prn")));
    EXPECT_EQ(Entries(owner_), switched);

    // Around the program, as anna with plain SQL: each refused by the server.
    const QString row = QString::number(first_);
    const std::pair<QString, const char*> attempts[] = {
        {"UPDATE \"DATEN\" SET \"Freigabe_Von\" = 'bernd' WHERE \"RowId\" = " + row, "42501"},
        {"UPDATE \"DATEN\" SET \"Erfasst_Von\" = 'niemand' WHERE \"RowId\" = " + row, "42501"},
        {"SELECT public.ueberweis_freigeben(" + row + ", 'x')",
         "Freigeben darf nur, wer die Rolle ueberweis_freigeben hat; anna hat sie nicht."},
        {"INSERT INTO \"DRUCKPROTOKOLL\" (\"DatenRowId\", \"Ident\", \"Betrag\", \"Leer\", "
         "\"Art\") VALUES (" +
             row + ", '1', '100,00', '16.12.26', 'Druck')",
         "ist nicht freigegeben"},
        {"INSERT INTO \"DRUCKPROTOKOLL\" (\"DatenRowId\", \"Art\", \"Ziel\") VALUES (0, "
         "'Freigabe', 'aus')",
         "schaltet nur der Eigentümer"},
        // The journal is only added to: not even its own note may go.
        {"DELETE FROM \"DRUCKPROTOKOLL\"", "wird nur ergänzt"},
        {"UPDATE \"DRUCKPROTOKOLL\" SET \"Stand\" = 'fertig'", "wird nur ergänzt"},
        {"DROP TRIGGER ueberweis_daten_freigabe ON \"DATEN\"", "42501"},
        {"DROP TRIGGER ueberweis_protokoll_schutz ON \"DRUCKPROTOKOLL\"", "42501"},
        {"ALTER TABLE \"DRUCKPROTOKOLL\" DISABLE TRIGGER ALL", "42501"},
        {"CREATE FUNCTION pg_temp.ueberweis_freigeben(zeile bigint, gesehen text) RETURNS text "
         "LANGUAGE sql AS $$ UPDATE public.\"DATEN\" SET \"Freigabe_Von\" = 'bernd' RETURNING "
         "'x' $$;\nSELECT pg_temp.ueberweis_freigeben(" +
             row + ", 'x')",
         "42501"},
    };
    for (const auto& [sql, answer] : attempts) {
        const QString said = Sql(anna_, sql);
        EXPECT_TRUE(said.contains(QString::fromUtf8(answer)))
            << sql.toStdString() << " → " << said.toStdString();
    }
    EXPECT_FALSE(OpenStore(anna_)->ReleaseStates({first_}).front().AllowsOutput());
    EXPECT_EQ(Entries(owner_), switched);
}

TEST_F(Release, ASecondPersonReleasesAndAChangeOfWhereTheMoneyGoesTakesItBack) {
    // Only a releaser, only through the function.
    EXPECT_TRUE(ErrorOf([&] { ReleaseAs(anna_, first_); }).contains("Freigeben darf nur"));
    ReleaseAs(bernd_, first_);
    ReleaseState state = OpenStore(anna_)->ReleaseStates({first_}).front();
    EXPECT_EQ(state.released_by, QStringLiteral("bernd"));
    EXPECT_TRUE(state.AllowsOutput());
    // What was released was what bernd saw: a stale view is refused.
    EXPECT_TRUE(ErrorOf([&] {
                    OpenStore(bernd_)->Release(second_, QStringLiteral("alt"));
                }).contains("inzwischen geändert"));

    // The print names the releaser in the journal.
    EXPECT_EQ(Print(anna_, first_), QString());
    std::vector<JournalEntry> entries = OpenStore(anna_)->JournalEntries(std::nullopt);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().released_by, QStringLiteral("bernd"));

    // An output uses the release up: the next output needs a new one.
    state = OpenStore(anna_)->ReleaseStates({first_}).front();
    EXPECT_TRUE(state.used);
    EXPECT_FALSE(state.AllowsOutput());
    EXPECT_EQ(ShownRelease(state), QStringLiteral("Freigabe verbraucht (ausgegeben)"));
    const QString used_up = Print(anna_, first_);
    EXPECT_TRUE(used_up.contains("mit einer Ausgabe verbraucht")) << used_up.toStdString();
    ReleaseAs(bernd_, first_);
    EXPECT_TRUE(OpenStore(anna_)->ReleaseStates({first_}).front().AllowsOutput());

    // A change of the bank's name keeps the release; one of the date, the
    // Ident or where the money goes takes it back.
    for (const PaymentField field : {PaymentField::Leer, PaymentField::Ident}) {
        std::unique_ptr<Store> store = OpenStore(anna_);
        PaymentRecord before = store->ReadRows({first_}).front();
        PaymentRecord changed = before;
        changed[field] += QStringLiteral("x");
        ASSERT_EQ(store->Update(first_, changed, before, {static_cast<int>(field)}),
                  Store::UpdateResult::Saved);
        EXPECT_FALSE(store->ReleaseStates({first_}).front().AllowsOutput());
        ASSERT_EQ(store->Update(first_, before, changed, {static_cast<int>(field)}),
                  Store::UpdateResult::Saved);
        ReleaseAs(bernd_, first_);
    }
    {
        std::unique_ptr<Store> store = OpenStore(anna_);
        PaymentRecord before = store->ReadRows({first_}).front();
        PaymentRecord later = before;
        later[PaymentField::Emp_Inst] = QStringLiteral("Commerzbank Lüneburg");
        ASSERT_EQ(store->Update(first_, later, before, {static_cast<int>(PaymentField::Emp_Inst)}),
                  Store::UpdateResult::Saved);
        EXPECT_TRUE(store->ReleaseStates({first_}).front().AllowsOutput());
        PaymentRecord changed = later;
        changed[PaymentField::Emp_Konto] = QStringLiteral("DE75512108001245126199");
        ASSERT_EQ(
            store->Update(first_, changed, later, {static_cast<int>(PaymentField::Emp_Konto)}),
            Store::UpdateResult::Saved);
        state = store->ReleaseStates({first_}).front();
        EXPECT_FALSE(state.AllowsOutput());
        EXPECT_EQ(state.entered_by, QStringLiteral("anna"));
    }
    const QString refused = Print(anna_, first_);
    EXPECT_TRUE(refused.contains("nicht freigegeben")) << refused.toStdString();

    // Never an order the releaser changed last itself.
    GrantServerRole(owner_, "bernd", "erfassen");
    {
        std::unique_ptr<Store> store = OpenStore(bernd_);
        PaymentRecord before = store->ReadRows({second_}).front();
        PaymentRecord changed = before;
        changed[PaymentField::Zweck] = QStringLiteral("Rechnung 2");
        ASSERT_EQ(store->Update(second_, changed, before, {static_cast<int>(PaymentField::Zweck)}),
                  Store::UpdateResult::Saved);
    }
    EXPECT_TRUE(ErrorOf([&] { ReleaseAs(bernd_, second_); }).contains("zuletzt selbst geändert"));

    // A released order, or one that went out, is deleted only by a releaser.
    EXPECT_TRUE(ErrorOf([&] { OpenStore(anna_)->Delete(first_); }).contains("löscht nur, wer"));
    OpenStore(bernd_)->Delete(first_);

    // Switched off, the table works as before; the journal holds both switches.
    SwitchServerRelease(owner_, false);
    EXPECT_EQ(Print(anna_, second_), QString());
    int switches = 0;
    for (const JournalEntry& entry : OpenStore(owner_)->JournalEntries(std::nullopt)) {
        switches += entry.destination.startsWith("Freigabe durch eine zweite Person") ? 1 : 0;
    }
    EXPECT_EQ(switches, 2);
}

// A release vouches for the order as it goes out, date and Ident included,
// and one output uses it up. A date changed with plain SQL after the file
// went out takes the release back, and the next file asks, naming what went
// out. An output that failed gives its release back.
TEST_F(Release, AReleaseCoversTheOrderAsItGoesOutAndOneOutputUsesItUp) {
    ReleaseAs(bernd_, first_);
    const auto export_first = [&](ScriptedDialogs& dialogs, const QString& name) {
        std::unique_ptr<Store> store = OpenStore(anna_);
        StoreJournal journal(*store);
        SepaRequest request;
        request.orders = {{store->ReadRows({first_}).front(), first_}};
        request.path = tmp_.filePath(name);
        return SepaCommand(dialogs, journal).Run(request, QDateTime::currentDateTime());
    };
    ScriptedDialogs none;
    ASSERT_TRUE(export_first(none, "erste.xml"));
    EXPECT_FALSE(OpenStore(anna_)->ReleaseStates({first_}).front().AllowsOutput());

    EXPECT_EQ(Sql(anna_, QStringLiteral("UPDATE \"DATEN\" SET \"Leer\" = '17.12.26' WHERE "
                                        "\"RowId\" = %1")
                             .arg(first_)),
              QString());
    const ReleaseState changed = OpenStore(anna_)->ReleaseStates({first_}).front();
    EXPECT_TRUE(changed.released_by.isEmpty());
    ReleaseAs(bernd_, first_);
    ScriptedDialogs asked;  // "Nein", the default
    EXPECT_FALSE(export_first(asked, "zweite.xml"));
    ASSERT_EQ(asked.asked.size(), 1u);
    EXPECT_TRUE(asked.asked[0].text.startsWith("Ident 1 wurde am "))
        << asked.asked[0].text.toStdString();
    EXPECT_TRUE(
        asked.asked[0].text.contains("bereits als SEPA-Datei ausgegeben. Seither "
                                     "geändert: Datum „16.12.26“ → „17.12.26“."))
        << asked.asked[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(tmp_.filePath("zweite.xml")));

    // A form that cannot go out: its entry goes, and the release is back.
    {
        std::unique_ptr<Store> store = OpenStore(anna_);
        StoreJournal journal(*store);
        ScriptedDialogs yes;
        yes.yes_no = {true};
        const PaymentRecord record = store->ReadRows({first_}).front();
        EXPECT_FALSE(ErrorOf([&] {
                         PrintCommand(yes, journal)
                             .Run(record, first_, PrintTarget(tmp_.filePath("fehlt/drucker.prn")));
                     }).isEmpty());
        EXPECT_TRUE(store->ReleaseStates({first_}).front().AllowsOutput());
    }
    EXPECT_EQ(Print(anna_, first_), QString());
    EXPECT_TRUE(Print(anna_, first_).contains("mit einer Ausgabe verbraucht"));
}

TEST_F(Release, TheWindowsCommandShowsWhatIsReleasedAndTheSepaFileLeavesOutTheUnreleased) {
    PaymentTable table;
    table.Open(bernd_);
    ScriptedDialogs dialogs;
    EXPECT_FALSE(ReleaseCurrentOrder(dialogs, table));  // "Nein", the default
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].caption, QStringLiteral("Anordnung freigeben"));
    EXPECT_TRUE(dialogs.asked[0].text.contains("IBAN: DE89370400440532013000"));
    EXPECT_TRUE(dialogs.asked[0].text.contains("Betrag: 100,00 EUR"));
    EXPECT_TRUE(dialogs.asked[0].text.contains("Zuletzt geändert von: unbekannt"));
    dialogs.yes_no = {true};
    EXPECT_TRUE(ReleaseCurrentOrder(dialogs, table));
    EXPECT_TRUE(ShownRelease(CurrentRelease(table)).startsWith("freigegeben von bernd am "));

    std::unique_ptr<Store> store = OpenStore(anna_);
    StoreJournal journal(*store);
    ScriptedDialogs asked;
    asked.yes_no = {true};  // leave out the unfit
    SepaRequest request;
    request.orders = {{store->ReadRows({first_}).front(), first_},
                      {store->ReadRows({second_}).front(), second_}};
    request.path = tmp_.filePath("sepa.xml");
    const std::optional<SepaResult> result =
        SepaCommand(asked, journal).Run(request, QDateTime::currentDateTime());
    ASSERT_TRUE(result);
    ASSERT_FALSE(asked.asked.empty());
    EXPECT_TRUE(asked.asked[0].text.contains("nicht freigegeben"))
        << asked.asked[0].text.toStdString();
    EXPECT_EQ(ReadFileBytes(request.path).count("<CdtTrfTxInf>"), 1);
}

TEST_F(Release, TheCommandLineSwitchesGrantsListsAndReleases) {
    QString output;
    const QString db = QStringLiteral(UEBERWEIS_DB);
    EXPECT_EQ(RunMerged(db, {"einrichten", tmp_.path(), "--freigabe"}, &output), 1);
    EXPECT_TRUE(output.contains("gibt es nur für eine Tabelle auf einem Datenbankserver"))
        << output.toStdString();
    EXPECT_EQ(RunMerged(db, {"rolle", owner_, "anna", "zahlen"}, &output), 1);
    EXPECT_TRUE(output.contains("möglich sind erfassen, freigeben und ausgeben"));
    EXPECT_EQ(RunMerged(db, {"rolle", owner_, "niemand", "erfassen"}, &output), 1);
    EXPECT_TRUE(output.contains("createuser")) << output.toStdString();

    // Listed first, released with --ja; the clerk may not.
    EXPECT_EQ(RunMerged(db, {"freigeben", bernd_, "--datum", "16.12.26"}, &output), 0);
    EXPECT_TRUE(output.contains("2 Anordnungen warten auf Freigabe; mit --ja"))
        << output.toStdString();
    EXPECT_TRUE(output.contains("IBAN: DE89370400440532013000"));
    EXPECT_EQ(RunMerged(db, {"freigeben", anna_, "--ident", "1", "--ja"}, &output), 1);
    EXPECT_TRUE(output.contains("Freigeben darf nur, wer die Rolle ueberweis_freigeben hat"))
        << output.toStdString();
    EXPECT_EQ(RunMerged(db, {"freigeben", bernd_, "--datum", "16.12.26", "--ja"}, &output), 0);
    EXPECT_TRUE(output.contains("Freigegeben: 2 von 2.")) << output.toStdString();

    EXPECT_EQ(Print(anna_, first_), QString());
    EXPECT_EQ(RunMerged(db, {"protokoll", owner_}, &output), 0);
    EXPECT_TRUE(output.contains("Freigegeben von")) << output.toStdString();
    EXPECT_TRUE(output.contains("bernd")) << output.toStdString();
    EXPECT_TRUE(output.contains("Freigabe durch eine zweite Person eingeschaltet"));

    // The switch's notes are notes, not prints: listed as such, never open.
    EXPECT_EQ(RunMerged(db, {"protokoll", owner_, "--csv"}, &output), 0);
    EXPECT_EQ(output.count(";Freigabe;"), 1) << output.toStdString();
    EXPECT_EQ(output.count(";Druck;"), 1) << output.toStdString();
    EXPECT_EQ(RunMerged(db, {"protokoll", owner_, "--offen", "--tage", "0"}, &output), 0);
    EXPECT_TRUE(output.contains("Abel")) << output.toStdString();
    EXPECT_FALSE(output.contains("Freigabe durch")) << output.toStdString();

    // A GiroCode is an output like a form: released, journaled, used up.
    const QString code = tmp_.filePath("code.png");
    EXPECT_EQ(RunMerged(db, {"girocode", anna_, "--ident", "2", code}, &output), 0)
        << output.toStdString();
    EXPECT_EQ(RunMerged(db, {"girocode", anna_, "--ident", "2", "--nochmals", code}, &output), 1);
    EXPECT_TRUE(output.contains("mit einer Ausgabe verbraucht")) << output.toStdString();
    {
        std::unique_ptr<Store> store = OpenStore(anna_);
        const PaymentRecord berg = store->ReadRows({second_}).front();
        PaymentRecord changed = berg;
        changed[PaymentField::Betrag] = QStringLiteral("90,00");
        ASSERT_EQ(store->Update(second_, changed, berg, {static_cast<int>(PaymentField::Betrag)}),
                  Store::UpdateResult::Saved);
    }
    QFile::remove(code);
    EXPECT_EQ(RunMerged(db, {"girocode", anna_, "--ident", "2", code}, &output), 1);
    EXPECT_TRUE(output.contains("Der GiroCode wird nicht geschrieben: Die Anordnung (Ident 2)"))
        << output.toStdString();
    EXPECT_FALSE(QFile::exists(code));

    // Only the owner switches, and is told so in German.
    EXPECT_EQ(RunMerged(db, {"einrichten", anna_, "--freigabe", "aus"}, &output), 1);
    EXPECT_TRUE(output.contains("Die Freigabe schaltet nur der Eigentümer der Tabelle DATEN"))
        << output.toStdString();
    EXPECT_TRUE(output.contains("„eigner“")) << output.toStdString();
    EXPECT_EQ(RunMerged(db, {"einrichten", owner_, "--freigabe", "aus"}, &output), 0);
    EXPECT_TRUE(output.contains("ausgeschaltet")) << output.toStdString();
}

// A new account of a payee paid before: the releasing person sees the
// change first and confirms it with the release; the server refuses the
// release without that, and any output of an unconfirmed one.
TEST_F(Release, ANewAccountOfAKnownPayeeIsConfirmedByTheReleasingPerson) {
    ReleaseAs(bernd_, first_);
    ASSERT_EQ(Print(anna_, first_), QString());  // Abel is paid, to DE89…
    PaymentRecord moved = Order("Abel", "3");
    moved[PaymentField::Emp_Konto] = QStringLiteral("DE44 5001 0517 5407 3249 31");
    const qint64 row = OpenStore(anna_)->Insert(moved);

    // The window's command shows the change first and asks how.
    {
        PaymentTable table;
        table.Open(bernd_);
        table.SelectIndex(QStringLiteral("IIdent"));
        ASSERT_TRUE(table.FindKeyExact(QStringLiteral("3")));
        ScriptedDialogs dialogs;
        dialogs.yes_no = {true};
        dialogs.inputs = {std::nullopt};  // how: cancelled, so nothing is released
        EXPECT_FALSE(ReleaseCurrentOrder(dialogs, table));
        ASSERT_FALSE(dialogs.asked.empty());
        EXPECT_TRUE(dialogs.asked[0].text.startsWith(
            QStringLiteral("Achtung: Neue Bankverbindung für „Abel“: bisher DE89 3704 0044 0532 "
                           "0130 00, 1 Zahlung")))
            << dialogs.asked[0].text.toStdString();
    }
    // The server itself refuses the release without a word of how.
    EXPECT_TRUE(ErrorOf([&] { ReleaseAs(bernd_, row); })
                    .contains(QStringLiteral("neue Bankverbindung eines schon bezahlten "
                                             "Empfängers; freigeben lässt sie sich nur")));
    EXPECT_TRUE(Print(anna_, row).contains(QStringLiteral("nicht freigegeben")));

    {
        std::unique_ptr<Store> store = OpenStore(bernd_);
        store->Release(row, ReleaseFingerprint(store->ReadRows({row}).front()),
                       QStringLiteral("Rückruf bei Abel unter der Nummer aus der Akte"));
    }
    // The output asks nobody: the release's confirmation goes into its entry.
    EXPECT_EQ(Print(anna_, row), QString());
    const std::vector<JournalEntry> entries = OpenStore(owner_)->JournalEntries(row);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(
        entries[0].account_confirmation.startsWith(QStringLiteral("bestätigt von bernd am ")))
        << entries[0].account_confirmation.toStdString();
    EXPECT_TRUE(entries[0].account_confirmation.endsWith(
        QStringLiteral(": Rückruf bei Abel unter der Nummer aus der Akte")));

    // Released while the payee was unknown, and the payee paid to another
    // account since: the program says why, and around it the server refuses.
    PaymentRecord zeller = Order("Zeller", "4");
    zeller[PaymentField::Emp_Konto] = QStringLiteral("DE02120300000000202051");
    PaymentRecord zeller_elsewhere = Order("Zeller", "5");
    const qint64 zeller_row = OpenStore(anna_)->Insert(zeller);
    const qint64 elsewhere_row = OpenStore(anna_)->Insert(zeller_elsewhere);
    ReleaseAs(bernd_, zeller_row);
    ReleaseAs(bernd_, elsewhere_row);
    ASSERT_EQ(Print(anna_, elsewhere_row), QString());
    EXPECT_TRUE(
        Print(anna_, zeller_row)
            .contains(QStringLiteral("Bestätigen kann sie nur, wer die Anordnung freigibt")))
        << Print(anna_, zeller_row).toStdString();
    const QString refused =
        Sql(anna_, QStringLiteral("INSERT INTO \"DRUCKPROTOKOLL\" (\"DatenRowId\", \"Ident\", "
                                  "\"Emp_Name\", \"Betrag\", \"Leer\", \"Emp_Konto\", \"Stand\", "
                                  "\"Art\") VALUES (%1, '4', 'Zeller', '100,00', '16.12.26', "
                                  "'DE02120300000000202051', 'fertig', 'Druck')")
                       .arg(zeller_row));
    EXPECT_TRUE(refused.contains(QStringLiteral("mit der Freigabe nicht bestätigt")))
        << refused.toStdString();
}

}  // namespace
