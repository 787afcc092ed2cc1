/*
 * The tests here pin how settings text is decoded, searched, changed and encoded, and how its
 * values become Linux paths and printer devices. The first group calls string functions directly
 * and touches no file. The LoadSettingsTest group runs on real files: the fixture sets up a home
 * of its own with a user and a system folder, a test writes its files there, and only then calls
 * LoadSettings or EditSettings. The order matters, because LoadSettings gets no path and looks in
 * whatever home is in force.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string_view>

#include "AppError.h"
#include "IniFile.h"
#include "ScriptedDialogs.h"
#include "Settings.h"
#include "SettingsFile.h"
#include "TestSupport.h"

namespace {

// Section and key names match without regard to case or surrounding blanks, and the first matching
// key in the section wins. A value loses its outer blanks first and then one pair of quotes,
// double or single.
TEST(IniValue, MatchesLikeTheWindowsProfileFunctions) {
    // The text mixes CRLF and LF line ends, and DatenPath stands in [other] before the section
    // asked for. A search that ignored sections would return "wrong".
    const QString ini = QStringLiteral(
        "; comment\r\n"
        "[other]\r\n"
        "DatenPath=wrong\r\n"
        "[ CONFIGURATION ]\r\n"
        "  datenpath  =   \"D:\\Daten\\Neu\"  \r\n"
        "DatenPath=second\r\n"
        "Leer=\r\n"
        "Quoted='x'\r\n"
        "Half=\"x\r\n"
        "[Drucker]\n"
        "Druckerschnitt=lpt2\n");
    // The line reads "  datenpath  =   "D:\Daten\Neu"  ": the blanks go, then the quotes, and
    // D:\Daten\Neu is left. The later DatenPath=second in the same section is not used.
    EXPECT_EQ(IniValue(ini, QStringLiteral("Configuration"), QStringLiteral("DatenPath")),
              QStringLiteral("D:\\Daten\\Neu"));
    // A key with nothing after the equals sign gives an empty string, while the missing key and
    // missing section below give no value at all. Callers need the difference: an empty DatenPath
    // means the current folder, a missing one takes the default.
    EXPECT_EQ(IniValue(ini, QStringLiteral("Configuration"), QStringLiteral("Leer")), QString());
    EXPECT_EQ(IniValue(ini, QStringLiteral("Configuration"), QStringLiteral("Quoted")),
              QStringLiteral("x"));
    // Quotes are taken off only as a pair, so a lone opening quote stays part of the value.
    EXPECT_EQ(IniValue(ini, QStringLiteral("Configuration"), QStringLiteral("Half")),
              QStringLiteral("\"x"));
    EXPECT_EQ(IniValue(ini, QStringLiteral("drucker"), QStringLiteral("DRUCKERSCHNITT")),
              QStringLiteral("lpt2"));
    EXPECT_FALSE(IniValue(ini, QStringLiteral("Configuration"), QStringLiteral("Missing")));
    EXPECT_FALSE(IniValue(ini, QStringLiteral("Missing"), QStringLiteral("DatenPath")));
}

// Setting a value changes that one line and keeps everything else, and what
// is written is what IniValue then reads.
TEST(WithIniValue, ChangesOneLineAndKeepsTheRest) {
    struct Case {
        const char* before;
        const char* after;
    };
    // In order: empty text gets section and key; a missing section is appended at the end; an
    // existing line is replaced whole, with its spelling and blanks, but keeps its CRLF; a new key
    // goes after the section's last filled line, before the blank one, and a missing final line
    // end is added; with a doubled section only the first changes, since that is the one IniValue
    // reads.
    const Case cases[] = {
        {"", "[Configuration]\nDatenPath=/neu\n"},
        {"; Kommentar\n[Drucker]\nDruckerschnitt=Nadel\n",
         "; Kommentar\n[Drucker]\nDruckerschnitt=Nadel\n[Configuration]\nDatenPath=/neu\n"},
        {"[configuration]\r\n  datenpath = C:\\alt \r\nX=1\r\n[Drucker]\r\nDruckerschnitt=lpt1\r\n",
         "[configuration]\r\nDatenPath=/neu\r\nX=1\r\n[Drucker]\r\nDruckerschnitt=lpt1\r\n"},
        {"[Configuration]\nX=1\n\n[Drucker]\nDruckerschnitt=lpt1",
         "[Configuration]\nX=1\nDatenPath=/neu\n\n[Drucker]\nDruckerschnitt=lpt1\n"},
        {"[Configuration]\nDatenPath=/a\n[Configuration]\nDatenPath=/b\n",
         "[Configuration]\nDatenPath=/neu\n[Configuration]\nDatenPath=/b\n"},
    };
    for (const Case& c : cases) {
        const QString after =
            WithIniValue(QString::fromUtf8(c.before), QStringLiteral("Configuration"),
                         QStringLiteral("DatenPath"), QStringLiteral("/neu"));
        EXPECT_EQ(after, QString::fromUtf8(c.after)) << c.before;
        EXPECT_EQ(IniValue(after, QStringLiteral("Configuration"), QStringLiteral("DatenPath")),
                  QStringLiteral("/neu"));
    }
}

TEST(DecodeIniBytes, ReadsUtf8ElseWindows1252) {
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
    // and the b and e of "berweis" are hex digits.
    EXPECT_EQ(DecodeIniBytes("P=C:\\\xC3\xBC"
                             "berweis"),
              QStringLiteral("P=C:\\überweis"));
    // The three bytes in front are the UTF-8 byte order mark. It has to be dropped, or it would
    // become part of the first name in the text.
    EXPECT_EQ(DecodeIniBytes("\xEF\xBB\xBFP=1"), QStringLiteral("P=1"));
    // UTF-16 with its mark, as Windows editors save profiles.
    const QString text = QStringLiteral("[Configuration]\r\nDatenPath=C:\\überweis\r\n");
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    // Each 16-bit unit is split by hand, low byte first for one array and high byte first for the
    // other: ü (U+00FC) becomes FC 00 in le and 00 FC in be.
    for (QChar c : text) {
        le.append(static_cast<char>(c.unicode() & 0xFF))
            .append(static_cast<char>(c.unicode() >> 8));
        be.append(static_cast<char>(c.unicode() >> 8))
            .append(static_cast<char>(c.unicode() & 0xFF));
    }
    EXPECT_EQ(DecodeIniBytes(le), text);
    EXPECT_EQ(DecodeIniBytes(be), text);
    // A single FC byte is not valid UTF-8, so the whole text is read as Windows-1252, where it is
    // ü.
    EXPECT_EQ(DecodeIniBytes("P=C:\\\xFC"
                             "berweis"),
              QStringLiteral("P=C:\\überweis"));
}

// A file is written back in the character set it was read in: each one's
// bytes are told apart and read as the text that was written.
TEST(EncodeIniText, WritesBackInTheFilesOwnCharacterSet) {
    // The umlauts are needed here: pure ASCII text has the same bytes in UTF-8 and Windows-1252,
    // so the two could not be told apart afterwards.
    const QString text =
        QStringLiteral("; Büro\r\n[Configuration]\r\nDatenPath=/home/anna/Überweisungen\r\n");
    for (const IniEncoding encoding : {IniEncoding::Utf8, IniEncoding::Windows1252,
                                       IniEncoding::Utf16LE, IniEncoding::Utf16BE}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        const QByteArray bytes = EncodeIniText(text, encoding);
        EXPECT_EQ(IniBytesEncoding(bytes), encoding);
        EXPECT_EQ(DecodeIniBytes(bytes), text);
    }
}

TEST(SettingsPaths, MapWindowsValuesToThisSystem) {
    const QString home = QDir::homePath();
    // A drive letter and its colon stand for the home folder, whatever the letter, and backslashes
    // become slashes. A trailing backslash leaves no trailing slash, and a path that already
    // starts with a slash is used as it is.
    EXPECT_EQ(TableDirectory(QStringLiteral("C:\\überweis")), home + QStringLiteral("/überweis"));
    EXPECT_EQ(TableDirectory(QStringLiteral("d:\\daten\\sub\\")),
              home + QStringLiteral("/daten/sub"));
    EXPECT_EQ(TableDirectory(QStringLiteral("/srv/daten")), QStringLiteral("/srv/daten"));
    // Windows resolves ".." at the drive's root to the root: never above home.
    EXPECT_EQ(TableDirectory(QStringLiteral("C:\\..\\..\\etc")), home + QStringLiteral("/etc"));
    EXPECT_EQ(TableDirectory(QStringLiteral("C:\\daten\\..\\neu")), home + QStringLiteral("/neu"));
    EXPECT_EQ(TableDirectory(QStringLiteral("C:\\")), home);
    EXPECT_EQ(TableDirectory(QStringLiteral("C:daten")), home + QStringLiteral("/daten"));
    // Found by fuzzing: text from a damaged UTF-16 file (a lone surrogate)
    // is still a drive path below home.
    const QString damaged = QStringLiteral("C:d") + QChar(0xDDDD) + QStringLiteral("\\..\\..\\x");
    // The first ".." takes away the damaged folder name and the second finds nothing left to
    // remove, so only /x below home remains.
    EXPECT_EQ(TableDirectory(damaged), home + QStringLiteral("/x"));
    EXPECT_TRUE(IsWindowsNetworkPath(QStringLiteral("\\\\server\\share\\daten")));
    EXPECT_FALSE(IsWindowsNetworkPath(QStringLiteral("C:\\daten")));
    EXPECT_TRUE(NetworkPathMessage(QStringLiteral("\\\\server\\share"))
                    .contains(QStringLiteral("muss die Freigabe zuerst eingebunden sein")));
    // An empty value means the folder the program was started in, not the home folder.
    EXPECT_EQ(TableDirectory(QString()), QDir::currentPath());
    // Windows counts its printer ports from one and Linux from zero, so LPT3 becomes /dev/lp2.
    // Case and a trailing colon do not matter. Only ports one to three are mapped as shown here;
    // lpt4 and ordinary paths come back unchanged.
    EXPECT_EQ(PrinterDevice(QStringLiteral("lpt1")), QStringLiteral("/dev/lp0"));
    EXPECT_EQ(PrinterDevice(QStringLiteral("LPT3")), QStringLiteral("/dev/lp2"));
    EXPECT_EQ(PrinterDevice(QStringLiteral("Lpt2:")), QStringLiteral("/dev/lp1"));
    EXPECT_EQ(PrinterDevice(QStringLiteral("lpt4")), QStringLiteral("lpt4"));
    EXPECT_EQ(PrinterDevice(QStringLiteral("/tmp/druck.prn")), QStringLiteral("/tmp/druck.prn"));
}

// Gives each test an empty home with a user and a system folder, so that no settings of the
// machine running the tests can slip in.
class LoadSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its temporary folder.
        ASSERT_TRUE(home_.isValid());
        isolated_.emplace(home_.path());
    }
    // Ends the isolation while the temporary folder still exists; home_ itself is removed later,
    // when the fixture is destroyed.
    void TearDown() override { isolated_.reset(); }
    QString user_dir() const { return isolated_->Config(); }
    QString system_dir() const { return isolated_->System(); }
    // Opening for writing truncates, so a test may write the same path again with new contents.
    // The file is closed on return, before LoadSettings looks at it. A failed open marks the test
    // as failed but ends only this function, not its caller.
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir home_;
    // Optional so that it can start after home_ has been checked and end in TearDown.
    std::optional<IsolatedHome> isolated_;
};

TEST_F(LoadSettingsTest, NoFileGivesTheDefaults) {
    const Settings settings = LoadSettings();
    EXPECT_EQ(settings.DatenPath, QStringLiteral("C:\\überweis"));
    EXPECT_EQ(settings.Druckerschnitt, QStringLiteral("lpt1"));
    EXPECT_EQ(TableDirectory(settings.DatenPath), QDir::homePath() + QStringLiteral("/überweis"));
    EXPECT_EQ(PrinterDevice(settings.Druckerschnitt), QStringLiteral("/dev/lp0"));
}

// Without a settings file the dialog shows the folder in use, not the
// built-in Windows path.
TEST_F(LoadSettingsTest, TheDialogShowsTheFolderInUseWithoutASettingsFile) {
    ScriptedDialogs dialogs;  // cancels the dialog
    EXPECT_FALSE(EditSettings(dialogs, QString(), LoadSettings(),
                              [](const Settings&) { return QString(); }));
    ASSERT_TRUE(dialogs.settings_shown);
    EXPECT_EQ(dialogs.settings_shown->values.DatenPath,
              QDir::homePath() + QStringLiteral("/überweis"));
}

// "Nein" to changing a hand-written file returns to the dialog with what
// was typed kept; nothing is written until "Ja".
TEST_F(LoadSettingsTest, NoToAHandWrittenFileReturnsToTheDialogWithTheValuesKept) {
    const QString file = user_dir() + QStringLiteral("/Ueberw.Ini");
    Write(file, "[Drucker]\nDruckerschnitt=lpt1\n");
    ScriptedDialogs dialogs;
    int shown = 0;
    // Runs each time the dialog is shown but changes the value only the first time. Had the second
    // dialog been filled from the file again, VersatzRechts would be back at 0 and the last check
    // would fail.
    dialogs.settings_change = [&](SettingsRequest& values) {
        if (++shown == 1) {
            values.values.VersatzRechts = 25;  // typed once, then kept by the dialog
        }
    };
    // The first answer sends the user back to the dialog, the second accepts the change, which is
    // why the dialog is shown exactly twice.
    dialogs.yes_no = {false, true};
    const std::optional<SettingsChange> change =
        EditSettings(dialogs, file, LoadSettings(), [](const Settings&) { return QString(); });
    EXPECT_EQ(shown, 2);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->settings.VersatzRechts, 25);
}

TEST_F(LoadSettingsTest, UserFileWinsAndEmptyValueStaysEmpty) {
    Write(system_dir() + QStringLiteral("/Ueberw.Ini"),
          "[Configuration]\nDatenPath=/system\n[Drucker]\nDruckerschnitt=lpt2\n");
    EXPECT_EQ(LoadSettings().DatenPath, QStringLiteral("/system"));

    // Spelt as on the old Windows machine, in Windows-1252, with other keys.
    Write(user_dir() + QStringLiteral("/UEBERW.INI"),
          "[Configuration]\r\nDatenPath=\r\nSonstiges=1\r\n[Drucker]\r\n"
          "Druckerschnitt=C:\\Dr\xFC"
          "ck.prn\r\n");
    // The user file is found although its name is in capitals. Its empty DatenPath counts as set:
    // it falls back neither to /system from the other file nor to the built-in path.
    const Settings settings = LoadSettings();
    EXPECT_EQ(settings.DatenPath, QString());
    EXPECT_EQ(TableDirectory(settings.DatenPath), QDir::currentPath());
    EXPECT_EQ(settings.Druckerschnitt, QStringLiteral("C:\\Drück.prn"));
}

// Defaults are filled in key by key: one key in the file leaves all the other values at what the
// checks below list.
TEST_F(LoadSettingsTest, MissingKeyKeepsItsDefault) {
    Write(user_dir() + QStringLiteral("/Ueberw.Ini"), "[Drucker]\nDruckerschnitt=/tmp/x\n");
    const Settings settings = LoadSettings();
    EXPECT_EQ(settings.DatenPath, QStringLiteral("C:\\überweis"));
    EXPECT_EQ(settings.Druckerschnitt, QStringLiteral("/tmp/x"));
    EXPECT_EQ(settings.VersatzRechts, 0);
    EXPECT_EQ(settings.VersatzUnten, 0);
    EXPECT_EQ(settings.Nadeln, 24);
    EXPECT_EQ(settings.VolleZeile, FullLine::Wrap);
    EXPECT_TRUE(settings.SepaSammelbuchung);
}

// The printer's offsets are whole tenths of a millimetre, at most 10 cm
// either way; anything else leaves the form where it is. A full line is
// wrapped unless Vorschub or Abschneiden is named. The SEPA choices take
// 1/ja/true and 0/nein/false.
TEST_F(LoadSettingsTest, OffsetsAndChoicesAreReadStrictly) {
    // "1,5" and "abc" are not whole numbers and give 0, while 5000 is a number and is cut to the
    // limit: 1000 tenths of a millimetre are 10 cm. "Zeilenvorschub" contains "Vorschub" but is
    // another word, so it wraps; blanks, case and a plus sign are accepted.
    const struct {
        const char* rechts;
        const char* unten;
        const char* volle_zeile;
        int right;
        int down;
        FullLine full_line;
    } cases[] = {
        {"15", "-20", "Vorschub", 15, -20, FullLine::Feed},
        {" +7 ", "0", " abschneiden ", 7, 0, FullLine::Drop},
        {"1,5", "abc", "Umbruch", 0, 0, FullLine::Wrap},
        {"5000", "-5000", "Zeilenvorschub", 1000, -1000, FullLine::Wrap},
    };
    for (const auto& c : cases) {
        // Every round overwrites the same file. The keys that do not vary are checked each time
        // too, so a bad offset cannot spoil the values beside it.
        Write(user_dir() + QStringLiteral("/Ueberw.Ini"),
              QStringLiteral("[Drucker]\nNadeln=9\nVersatzRechts=%1\nVersatzUnten=%2\n"
                             "VolleZeile=%3\n[SEPA]\n"
                             "Sammelbuchung=nein\nDateiJeBlock=ja\nAuftraggeber=Verein\n")
                  .arg(QString::fromLatin1(c.rechts), QString::fromLatin1(c.unten),
                       QString::fromLatin1(c.volle_zeile))
                  .toUtf8());
        const Settings settings = LoadSettings();
        EXPECT_EQ(settings.VersatzRechts, c.right) << c.rechts;
        EXPECT_EQ(settings.VersatzUnten, c.down) << c.unten;
        EXPECT_EQ(settings.Nadeln, 9);
        EXPECT_EQ(settings.VolleZeile, c.full_line) << c.volle_zeile;
        EXPECT_FALSE(settings.SepaSammelbuchung);
        EXPECT_TRUE(settings.SepaDateiJeBlock);
        EXPECT_EQ(settings.SepaAuftraggeber, QStringLiteral("Verein"));
    }
}

// A settings file that is no file, or far too long for one, is named as
// what it is; nothing waits on a FIFO and nothing reads without end.
TEST_F(LoadSettingsTest, WhatIsNoSettingsFileIsNamedAndNotRead) {
    const QString path = user_dir() + QStringLiteral("/Ueberw.Ini");
    // A usable system file lies ready on purpose: an unusable user file must raise an error and
    // not quietly give way to this one.
    Write(system_dir() + QStringLiteral("/Ueberw.Ini"), "[Configuration]\nDatenPath=/fremd\n");
    // Each make puts a different thing at the same path. The overlong file is a 16-byte section
    // line followed by kMostSettingsBytes semicolons, so it passes the limit by just those 16
    // bytes.
    const struct {
        const char* what;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"Ordner", [&] { QDir().mkpath(path); }, "ist ein Ordner, keine Datei"},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         "ist eine benannte Pipe (FIFO), keine Datei"},
        {"Gerät", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         "ist ein Gerät, keine Datei"},
        {"zu lang", [&] { Write(path, "[Configuration]\n" + QByteArray(kMostSettingsBytes, ';')); },
         "ist länger als 1 MB und wird nicht gelesen"},
        {"unlesbar",
         [&] {
             Write(path, "[Configuration]\nDatenPath=/x\n");
             QFile::setPermissions(path, QFileDevice::WriteOwner);
         },
         "kann nicht gelesen werden: keine Berechtigung"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string_view(c.what) == "unlesbar" && ::geteuid() == 0) {
            continue;  // root reads whatever the rights say
        }
        c.make();
        try {
            LoadSettings();
            // Reached only when LoadSettings returns instead of throwing.
            ADD_FAILURE() << "read";
        } catch (const AppError& error) {
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Die Einstellungsdatei ") + path))
                << error.Message().toStdString();
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.message)))
                << error.Message().toStdString();
        }
        // The first call removes a file, a FIFO or the link itself, not /dev/zero behind it; the
        // second removes the folder. Whichever does not apply has no effect, and the path is free
        // for the next case.
        QFile::remove(path);
        QDir(path).removeRecursively();
    }
    // With the user path gone, the system file is read again, so the errors above came from the
    // user file alone.
    EXPECT_EQ(LoadSettings().DatenPath, QStringLiteral("/fremd"));
}

}  // namespace
