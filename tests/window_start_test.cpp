// Starting: the first start, the settings file and the settings dialog, a missing or old table.

#include "WindowTestFixture.h"

namespace {

// Without settings and without a table, the first start says where it looked
// and makes a new table where the defaults point: ~/überweis. Nothing needs
// remembering, so no settings file is written.
TEST_F(WindowTest, FirstStartWithoutSettingsMakesANewTableInTheHomeFolder) {
    QFile::remove(path("config") + QStringLiteral("/Ueberw.Ini"));
    dialogs_.first_start = {FirstStartChoice::NewTable};
    const QString folder = tmp_.filePath(QStringLiteral("home/überweis"));
    TForm1& form = Start(std::nullopt);
    ASSERT_EQ(dialogs_.first_start_requests.size(), 1u);
    const QString& text = dialogs_.first_start_requests[0].text;
    EXPECT_TRUE(text.contains(
        QStringLiteral("Die Einstellungsdatei Ueberw.Ini wurde nicht gefunden (gesucht in %1, %2), "
                       "daher gilt der Ordner %3. Ein anderer Ordner steht in %1/Ueberw.Ini im "
                       "Abschnitt [Configuration] als Zeile wie DatenPath=")
            .arg(path("config"), path("system"), folder)))
        << text.toStdString();
    EXPECT_EQ(dialogs_.first_start_requests[0].new_folder, folder);
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_TRUE(form.Table().IsOpen());
    EXPECT_TRUE(QFile::exists(StoreFilePath(folder)));
    EXPECT_FALSE(QFile::exists(path("config") + QStringLiteral("/Ueberw.Ini")));

    // The new table takes typing at once; Ende saves it and ends.
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit1"), QStringLiteral("Abel"));
    Child<QPushButton>(form, "Button2")->click();
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(ReadStore(folder).size(), 1u);
    EXPECT_EQ(ReadStore(folder)[0][PaymentField::Emp_Name], QStringLiteral("Abel"));
}

// The old program's table is taken over into the folder the settings name,
// with a note of what arrived; the old file stays as it was.
TEST_F(WindowTest, FirstStartTakesTheOldTableOver) {
    QDir().mkpath(path("alt"));
    std::vector<ParadoxColumn> columns;
    for (const QString& name : FieldNames()) {
        columns.push_back({name.toLatin1(), pxfAlpha, 40});
    }
    WriteParadoxTable(path("alt/DATEN.DB"), 850, columns,
                      {{"M\x81ller", "1", "2", "", "5,00", "", "", "", "", "", "7"},
                       {"Abel", "", "", "", "", "", "", "", "", "", "8"}});
    const QByteArray old_bytes = ReadFileBytes(path("alt/DATEN.DB"));
    dialogs_.first_start = {FirstStartChoice::TakeOver};
    dialogs_.open_file = path("alt/DATEN.DB");
    TForm1& form = Start(std::nullopt);
    ASSERT_EQ(dialogs_.progress_texts.size(), 1u);
    EXPECT_EQ(dialogs_.progress_texts[0], QStringLiteral("Die Tabelle %1 wird nach %2 übernommen …")
                                              .arg(path("alt/DATEN.DB"), path("daten")));
    ASSERT_EQ(dialogs_.asked.size(), 2u);  // the file dialog, then the note
    EXPECT_TRUE(dialogs_.asked[1].text.startsWith(
        QStringLiteral("2 Datensätze übernommen (gelesen: 2 Datensätze, Codepage 850) nach %1.")
            .arg(path("daten/DATEN.DB"))))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_EQ(form.Table().RecordCount(), 2);
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Emp_Name], QStringLiteral("Müller"));
    EXPECT_EQ(ReadFileBytes(path("alt/DATEN.DB")), old_bytes);
}

// Another folder is remembered in the user's own settings: a new file when
// there is none (or only the system's), an existing one changed only when
// the user agrees. A folder without a table gets one when the user says so.
TEST_F(WindowTest, FirstStartInAnotherFolderIsRememberedOnlyAsAgreed) {
    const QString own = path("config") + QStringLiteral("/Ueberw.Ini");
    const QString system = path("system") + QStringLiteral("/Ueberw.Ini");
    struct Case {
        const char* settings;  // "eigene", "system" or "keine"
        std::deque<bool> answers;
        bool remembered;
    };
    const Case cases[] = {
        {"keine", {}, true},
        {"system", {}, true},
        {"eigene", {false}, false},
        {"eigene", {true}, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        QFile::remove(own);
        QFile::remove(system);
        const QString folder = path("anders") + QString::number(++round);
        WriteStore(folder, {Payee("Abel", "1")});
        const QByteArray ini = "[Configuration]\r\nDatenPath=" + path("fehlt").toUtf8() +
                               "\r\n[Drucker]\r\nDruckerschnitt=Nadel\r\n";
        if (c.settings != std::string("keine")) {
            const QString file = c.settings == std::string("eigene") ? own : system;
            QDir().mkpath(QFileInfo(file).path());
            ASSERT_TRUE(WriteFileBytes(file, ini));
        }
        dialogs_ = {};
        dialogs_.first_start = {FirstStartChoice::OtherFolder};
        dialogs_.folder = folder;
        dialogs_.yes_no = c.answers;
        EXPECT_TRUE(Start(std::nullopt).Table().IsOpen());
        EXPECT_EQ(CurrentIdent(), QStringLiteral("1"));
        const bool asked = std::any_of(
            dialogs_.asked.begin(), dialogs_.asked.end(),
            [](const auto& a) { return a.caption == QStringLiteral("Einstellungen ändern"); });
        EXPECT_EQ(asked, c.settings == std::string("eigene"));
        const Settings now = LoadSettings();
        EXPECT_EQ(now.DatenPath, c.remembered ? folder : path("fehlt"));
        if (c.settings == std::string("keine")) {
            EXPECT_EQ(now.Druckerschnitt, QStringLiteral("lpt1"));
        } else {
            EXPECT_EQ(now.Druckerschnitt, QStringLiteral("Nadel"));
        }
        if (c.settings == std::string("system")) {
            EXPECT_EQ(ReadFileBytes(system), ini);  // the system's file stays as it was
        }
        if (c.settings == std::string("eigene") && !c.remembered) {
            EXPECT_EQ(ReadFileBytes(own), ini);
        }
        form_.reset();
    }

    // A folder without a table: a new one on "Ja"; a folder whose DATEN.DB
    // is no table is refused with the reason, and the dialog comes again.
    QFile::remove(own);
    dialogs_ = {};
    dialogs_.first_start = {FirstStartChoice::OtherFolder, FirstStartChoice::OtherFolder};
    QDir().mkpath(path("kaputt"));
    ASSERT_TRUE(WriteFileBytes(path("kaputt/DATEN.DB"), "kein SQLite"));
    dialogs_.folder = path("kaputt");
    TForm1& refused = Start(std::nullopt);
    EXPECT_EQ(dialogs_.first_start_requests.size(), 3u);
    EXPECT_FALSE(refused.Table().IsOpen());
    EXPECT_TRUE(std::any_of(dialogs_.asked.begin(), dialogs_.asked.end(), [](const auto& a) {
        return a.icon == MessageIcon::Critical && a.text.contains(QStringLiteral("kaputt"));
    }));
    EXPECT_FALSE(QFile::exists(own));
    form_.reset();

    dialogs_ = {};
    dialogs_.first_start = {FirstStartChoice::OtherFolder};
    dialogs_.folder = path("leer");
    QDir().mkpath(path("leer"));
    dialogs_.yes_no = {true};
    TForm1& made = Start(std::nullopt);
    EXPECT_TRUE(made.Table().IsOpen());
    EXPECT_TRUE(QFile::exists(path("leer/DATEN.DB")));
    EXPECT_EQ(LoadSettings().DatenPath, path("leer"));
}

// A settings file that names no DatenPath (here: junk) is not said to name the
// default.
TEST_F(WindowTest, FirstStartSaysWhenTheSettingsNameNoFolder) {
    ASSERT_TRUE(WriteFileBytes(path("config") + QStringLiteral("/Ueberw.Ini"),
                               QByteArray("\x89PNG\r\n\x1a\n\0\0 kein INI", 20)));
    Start(std::nullopt);
    ASSERT_EQ(dialogs_.first_start_requests.size(), 1u);
    EXPECT_TRUE(dialogs_.first_start_requests[0].text.contains(
        QStringLiteral("Die Einstellungsdatei %1 nennt keinen DatenPath (im Abschnitt "
                       "[Configuration]), daher gilt der Ordner %2.")
            .arg(path("config") + QStringLiteral("/Ueberw.Ini"),
                 tmp_.filePath(QStringLiteral("home/überweis")))))
        << dialogs_.first_start_requests[0].text.toStdString();
}

// A table on a server: the address is asked for, a password in it refused
// (it belongs into ~/.pgpass), and the address remembered.
TEST_F(WindowTest, FirstStartOnAServer) {
    PrivatePostgres server;
    ASSERT_TRUE(server.Running()) << server.Failure().toStdString();
    const QString uri = server.Uri(QStringLiteral("erststart"));
    CreateServerStore(uri);
    QString with_password = uri;
    with_password.replace(QStringLiteral("postgres@"), QStringLiteral("postgres:geheim@"));
    QFile::remove(path("config") + QStringLiteral("/Ueberw.Ini"));
    dialogs_.first_start = {FirstStartChoice::Server, FirstStartChoice::Server};
    dialogs_.inputs = {with_password, uri};
    TForm1& form = Start(std::nullopt);
    EXPECT_TRUE(form.Table().IsOpen());
    ASSERT_GE(dialogs_.asked.size(), 3u);
    EXPECT_EQ(dialogs_.asked[1].icon, MessageIcon::Critical);
    EXPECT_TRUE(dialogs_.asked[1].text.contains(QStringLiteral(".pgpass")))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_FALSE(dialogs_.asked[1].text.contains(QStringLiteral("geheim")));
    EXPECT_EQ(LoadSettings().DatenPath, uri);
}

// Alt+O: the settings dialog writes the user's Ueberw.Ini, keeping its
// comments, its other keys and its character set, asks first when the file
// was written by hand, and the change counts at once: the next print goes
// to the new printer, a new folder's table is opened.
TEST_F(WindowTest, AltOChangesTheSettingsAtOnceAndKeepsTheFile) {
    const QString ini = path("config") + QStringLiteral("/Ueberw.Ini");
    const QByteArray by_hand =
        "; Drucker im B\xFCro\r\n[Configuration]\r\nDatenPath=" + path("daten").toUtf8() +
        "\r\nFremd=1\r\n[Drucker]\r\n"
        "Druckerschnitt=" +
        printer().toUtf8() + "\r\n";
    ASSERT_TRUE(WriteFileBytes(ini, by_hand));
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    dialogs_.settings_change = [&](SettingsRequest& values) {
        values.values.Druckerschnitt = path("neu.prn");
        values.values.VersatzRechts = 15;
    };
    dialogs_.yes_no = {true};
    Alt(Qt::Key_O);
    ASSERT_TRUE(dialogs_.settings_shown);
    EXPECT_EQ(dialogs_.settings_shown->values.Druckerschnitt, printer());
    EXPECT_EQ(dialogs_.settings_shown->file, ini);
    ASSERT_GE(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Einstellungen ändern"));
    const QByteArray written = ReadFileBytes(ini);
    EXPECT_TRUE(written.startsWith("; Einstellungen von ueberweis")) << written.toStdString();
    EXPECT_TRUE(
        written.contains("; Drucker im B\xFC"
                         "ro\r\n"))  // Windows-1252 still
        << written.toHex().toStdString();
    EXPECT_TRUE(written.contains("Fremd=1\r\n"));
    EXPECT_TRUE(written.contains("Druckerschnitt=" + path("neu.prn").toUtf8()));
    EXPECT_TRUE(written.contains("VersatzRechts=15"));
    EXPECT_FALSE(written.contains("Nadeln"));  // what was not changed is not written
    Alt(Qt::Key_D);
    EXPECT_TRUE(QFile::exists(path("neu.prn")));
    EXPECT_FALSE(QFile::exists(printer()));

    // Written by the program now: no question. Another folder with a table
    // is opened at once.
    WriteStore(path("andere"), {Payee("Zeller", "9", "1,00")});
    dialogs_ = {};
    dialogs_.settings_change = [&](SettingsRequest& values) {
        values.values.DatenPath = path("andere");
    };
    Alt(Qt::Key_O);
    EXPECT_EQ(dialogs_.asked.back().caption, QStringLiteral("Einstellungen"));
    EXPECT_TRUE(dialogs_.asked.back().text.contains(path("andere")))
        << dialogs_.asked.back().text.toStdString();
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Zeller"));
    EXPECT_EQ(LoadSettings().DatenPath, path("andere"));

    // A folder without a table gets one only when the user says so.
    dialogs_ = {};
    dialogs_.settings_change = [&](SettingsRequest& values) {
        values.values.DatenPath = path("leer");
    };
    Alt(Qt::Key_O);
    EXPECT_TRUE(dialogs_.asked.back().text.contains(QStringLiteral("nicht gespeichert")));
    EXPECT_EQ(LoadSettings().DatenPath, path("andere"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Zeller"));

    // A password never reaches the file: the address is refused first.
    const QByteArray kept = ReadFileBytes(ini);
    dialogs_ = {};
    dialogs_.settings_change = [&](SettingsRequest& values) {
        values.values.DatenPath = QStringLiteral("postgresql://buero:geheim@localhost/ueberweis");
    };
    Alt(Qt::Key_O);
    EXPECT_TRUE(dialogs_.asked.back().text.contains(
        QStringLiteral("Kennwort gehört in die Datei ~/.pgpass")))
        << dialogs_.asked.back().text.toStdString();
    EXPECT_EQ(ReadFileBytes(ini), kept);

    // The real dialog gives back what it shows.
    SettingsRequest shown = *dialogs_.settings_shown;
    shown.queues = {QStringLiteral("buero")};
    SettingsDialog dialog(shown, nullptr);
    Child<QComboBox>(dialog, "Druckerschnitt")->setCurrentText(QStringLiteral("buero"));
    Child<QSpinBox>(dialog, "VersatzUnten")->setValue(-20);
    Child<QComboBox>(dialog, "Nadeln")->setCurrentText(QStringLiteral("9"));
    const Settings values = dialog.Values().values;
    EXPECT_EQ(values.Druckerschnitt, QStringLiteral("buero"));
    EXPECT_EQ(values.VersatzUnten, -20);
    EXPECT_EQ(values.Nadeln, 9);
    EXPECT_EQ(values.VersatzRechts, 15);
    EXPECT_EQ(values.DatenPath, path("andere"));
}

// A key in the wrong section is not read; the start says so, once.
TEST_F(WindowTest, AKeyInTheWrongSectionIsReportedAtStart) {
    ASSERT_TRUE(WriteFileBytes(path("config") + QStringLiteral("/Ueberw.Ini"),
                               "[Configuration]\nDatenPath=" + path("daten").toUtf8() +
                                   "\nDruckerschnitt=" + printer().toUtf8() + "\n"));
    Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_TRUE(dialogs_.asked[0].text.contains(
        QStringLiteral("Druckerschnitt steht im Abschnitt [Configuration], gehört aber in "
                       "[Drucker]")))
        << dialogs_.asked[0].text.toStdString();
}

// A folder the settings name that is not there (a share not mounted) gets
// no table unless the user insists: "Neue Tabelle" asks once more, "Nein"
// the default, and the dialog comes back. An existing empty folder is a
// plain first start.
TEST_F(WindowTest, AMissingConfiguredFolderGetsNoTableUnlessTheUserInsists) {
    dialogs_.first_start = {FirstStartChoice::NewTable, FirstStartChoice::WithoutTable};
    TForm1& form = Start(std::nullopt);
    ASSERT_EQ(dialogs_.first_start_requests.size(), 2u);
    EXPECT_TRUE(dialogs_.first_start_requests[0].folder_missing);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Neue Tabelle"));
    EXPECT_FALSE(QFileInfo::exists(path("daten")));
    EXPECT_FALSE(form.Table().IsOpen());

    dialogs_ = {};
    dialogs_.first_start = {FirstStartChoice::NewTable};
    dialogs_.yes_no = {true};
    EXPECT_TRUE(Start(std::nullopt).Table().IsOpen());
    EXPECT_TRUE(QFile::exists(StoreFilePath(path("daten"))));

    QFile::remove(StoreFilePath(path("daten")));
    dialogs_ = {};
    dialogs_.first_start = {FirstStartChoice::NewTable};
    EXPECT_TRUE(Start(std::nullopt).Table().IsOpen());
    EXPECT_FALSE(dialogs_.first_start_requests[0].folder_missing);
    EXPECT_TRUE(dialogs_.asked.empty());
}

// Going on without a table opens the window all the same: every command that
// needs the table says it is closed, and Ende still ends the program.
TEST_F(WindowTest, WithoutATableTheWindowStillOpensAndEndEnds) {
    TForm1& form = Start(std::nullopt);
    ASSERT_EQ(dialogs_.first_start_requests.size(), 1u);
    // The folder the settings name is not there: said, with where it is
    // configured, and the dialog's default makes nothing.
    EXPECT_TRUE(dialogs_.first_start_requests[0].text.startsWith(
        QStringLiteral("Den Ordner %1 gibt es nicht. Die Einstellungsdatei %2 nennt ihn als "
                       "DatenPath. Ist ein Netzlaufwerk nicht eingebunden?")
            .arg(path("daten"), path("config") + QStringLiteral("/Ueberw.Ini"))))
        << dialogs_.first_start_requests[0].text.toStdString();
    EXPECT_TRUE(dialogs_.first_start_requests[0].folder_missing);
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QString());
    EXPECT_TRUE(Child<DbEdit>(form, "DBEdit1")->isReadOnly());

    const std::function<void()> commands[] = {
        [&] { Child<QPushButton>(form, "Button1")->click(); },
        [&] { Child<QPushButton>(form, "Button7")->click(); },
        [&] { Child<QPushButton>(form, "Button8")->click(); },
        [&] { Child<QPushButton>(form, "Button3")->click(); },
        [&] { Child<QPushButton>(form, "Button9")->click(); },
        [&] { Alt(Qt::Key_A); },
        [&] { Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Next)->click(); },
    };
    for (const auto& command : commands) {
        dialogs_.asked.clear();
        command();
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        EXPECT_EQ(dialogs_.asked[0].text, kClosed);
    }
    EXPECT_FALSE(QFile::exists(printer()));
    EXPECT_FALSE(QFile::exists(path("Liste.txt")));

    dialogs_.asked.clear();
    Alt(Qt::Key_B);
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit5"));
    form.DBGrid1DblClick();
    EXPECT_FALSE(form.InTableMode());
    EXPECT_TRUE(dialogs_.asked.empty());
    Child<QPushButton>(form, "Button2")->click();
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(WindowTest, AnOldParadoxTableIsNamedAsSuch) {
    const QString old_table = QStringLiteral(FIXTURES "/paradox/DATEN-cp850.DB");
    if (!QFile::exists(old_table)) {
        GTEST_SKIP() << "the old program's tables are not in " FIXTURES
                        "/paradox (a checkout without the shared test files)";
    }
    QDir().mkpath(path("daten"));
    QFile::copy(old_table, StoreFilePath(path("daten")));
    Start(std::nullopt);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("Tabelle des alten Programms")))
        << dialogs_.asked[0].text.toStdString();
    // It tells the command that takes the table over, with its real paths.
    EXPECT_TRUE(
        dialogs_.asked[0].text.contains(QStringLiteral("„ueberweis-db import %1 %2“")
                                            .arg(path("daten/DATEN-alt.DB"), path("daten"))))
        << dialogs_.asked[0].text.toStdString();
}

}  // namespace
