/*
 * Runs the built programs as child processes and judges them by exit code, by what they say, and
 * by the files and tables they leave behind. Most tests fill a store in a temporary directory, run
 * commands on it and read the store, the journal or the written file back. RunProgram keeps the
 * two output channels apart and takes away the display; RunDbTool merges them and fixes the time
 * zone. The SEPA check and its orders stand outside the unnamed namespaces, so that other test
 * code can call them with another location; the orders must be in the table before the check runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "BankCalendar.h"
#include "PaymentTable.h"
#include "SepaCommandCheck.h"
#include "SepaSchema.h"
#include "Store.h"
#include "StoreFile.h"
#include "TestSupport.h"

namespace {

// The result of one run, with the channels kept apart so that a test can tell an answer from a
// complaint.
struct Outcome {
    int exit_code = -1;
    QString out;
    QString err;
};

// Runs a command as from a terminal without a screen.
Outcome RunProgram(const QString& program, const QStringList& args) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too: it could name a platform such as offscreen, with which a Qt
    // program starts even though there is no display.
    for (const char* screen : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(screen));
    }
    process.setProcessEnvironment(environment);
    process.start(program, args);
    // Waiting also collects what the child writes on both channels, so a child with much to say
    // does not block on a full pipe, and no event loop is needed here.
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Runs ueberweis-db with the clock's zone pinned to UTC: the journal entries
// below give their local times as UTC, whatever zone the test runs in.
int RunDbTool(const QStringList& args, QString* output = nullptr) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(environment);
    // Standard error is mixed into standard output, so one readAll returns both. A test that must
    // know the channel uses RunProgram instead.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(UEBERWEIS_DB), args);
    process.waitForFinished(30000);
    // Callers that need only the exit code pass no output, and the text is dropped.
    if (output) {
        *output = QString::fromUtf8(process.readAll());
    }
    return process.exitCode();
}

TEST(UeberweisDb, CreateMakesAnEmptyTableAndNeverOverwrites) {
    QTemporaryDir tmp;
    // Neither "neu" nor the folder below it exists yet, so create has to make the whole path, an
    // umlaut included.
    const QString dir = tmp.filePath(QStringLiteral("neu/büro"));
    ASSERT_EQ(RunDbTool({QStringLiteral("create"), dir}), 0);
    PaymentTable table;
    // Opening the folder through the table class shows that create left a usable table, not merely
    // a file.
    table.Open(dir);
    EXPECT_EQ(table.RecordCount(), 0);
    table.Close();

    WriteStore(tmp.filePath(QStringLiteral("alt")), {NameIdent("Abel", "1")});
    // The bytes from before are compared with those after the refused create, so even a rewrite
    // with the same records but another layout would be noticed.
    const QByteArray before = ReadFileBytes(StoreFilePath(tmp.filePath(QStringLiteral("alt"))));
    QString output;
    EXPECT_EQ(RunDbTool({QStringLiteral("create"), tmp.filePath(QStringLiteral("alt"))}, &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("existiert bereits"))) << output.toStdString();
    EXPECT_EQ(ReadFileBytes(StoreFilePath(tmp.filePath(QStringLiteral("alt")))), before);

    // The exit codes tell the two kinds of failure apart: 1 for a command that could not be
    // carried out, as above, and 2 for a wrong call.
    EXPECT_EQ(RunDbTool({QStringLiteral("bogus")}), 2);
}

// What the commands say when called wrongly or on files that do not fit:
// German, on the right channel, with the right exit code.
TEST(UeberweisDb, CallsAndFailuresAreAnsweredInGerman) {
    QTemporaryDir tmp;
    ASSERT_TRUE(WriteFileBytes(tmp.filePath(QStringLiteral("text.db")), "Name;Konto\nAbel;1\n"));
    ASSERT_TRUE(WriteFileBytes(tmp.filePath(QStringLiteral("leer.prn")), {}));
    const QString db = QStringLiteral(UEBERWEIS_DB);
    const QString vorschau = QStringLiteral(UEBERWEIS_VORSCHAU);
    const QString dir = tmp.filePath(QStringLiteral("neu"));
    // Old tables that cannot be read, each for its own reason.
    ASSERT_EQ(::symlink("schleife2", QFile::encodeName(tmp.filePath("schleife1")).constData()), 0);
    // The two links point at each other, so following either ends with ELOOP, which is error 40 on
    // Linux and the number expected below.
    ASSERT_EQ(::symlink("schleife1", QFile::encodeName(tmp.filePath("schleife2")).constData()), 0);
    // Opening a FIFO to read waits until somebody writes, and nobody does here. The programs must
    // look at the kind of file first, or the run would hang until the wait in RunProgram ends.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.filePath("pipe.db")).constData(), 0600), 0);
    // A PDF whose page is all unknown operators: the PDF library has a
    // complaint for each.
    ASSERT_TRUE(WriteFileBytes(tmp.filePath(QStringLiteral("kaputt.pdf")),
                               PdfOfOnePage(QByteArray("foo bar ").repeated(2000))));
    // 1200 full pages: more than the preview draws, as PDF or as picture.
    ASSERT_TRUE(WriteFileBytes(tmp.filePath(QStringLiteral("viele.prn")),
                               (QByteArray("x\r\n").repeated(60) + '\f').repeated(1200)));
    // One call and its expected answer. The texts are looked for with contains, so a case names
    // only the part that matters and the rest may change freely.
    struct Case {
        QString program;
        QStringList args;
        int exit_code;
        QString out;  // a part of standard output
        QString err;  // a part of standard error
    };
    const QString window = QStringLiteral(UEBERWEIS);
    // The cases run in this order on the same files. The 1200 pages of viele.prn show the
    // preview's limit with numbers: 1000 pages are drawn, so 1200 - 1000 = 200 are reported as
    // left out. That still counts as success, with exit code 0 and the note on standard output.
    const Case cases[] = {
        {db, {"--help"}, 0, "ueberweis-db import ALT.DB", ""},
        {db, {"--version"}, 0, "ueberweis-db " UEBERWEIS_VERSION "\n", ""},
        {window, {"--help"}, 0, "Aufruf: ueberweis [--help] [--version]", ""},
        {window, {"-h"}, 0, "zeigt diese Hilfe", ""},
        {window, {"--version"}, 0, "ueberweis " UEBERWEIS_VERSION "\n", ""},
        {vorschau, {"--version"}, 0, "ueberweis-vorschau " UEBERWEIS_VERSION "\n", ""},
        {db, {}, 2, "", "Es fehlt ein Befehl."},
        {db, {"bogus"}, 2, "", "Unbekannter Befehl „bogus“."},
        {db,
         {"protokol"},
         2,
         "",
         "ueberweis-db: Unbekannter Befehl „protokol“. Meinten Sie „protokoll“?\n"
         "Alle Befehle und Angaben zeigt: ueberweis-db --help\n"},
        {db, {"sepa", "--datum", "15.12.26"}, 2, "", "Für sepa fehlt eine Angabe."},
        {db, {"create"}, 2, "", "create erwartet genau ein Verzeichnis."},
        {db,
         {"import", "alt.db", dir, "--codepage", "abc"},
         2,
         "",
         "--codepage erwartet die Nummer einer Codepage, etwa 850, nicht „abc“."},
        {db, {"import", "alt.db", dir, "--codepage"}, 2, "", "Nach --codepage fehlt die Nummer"},
        {db,
         {"import", "alt.db", dir, "--cp", "850"},
         2,
         "",
         "import kennt die Angabe „--cp“ nicht."},
        {db, {"protokoll", "--von"}, 2, "", "Nach --von fehlt ein Datum wie 15.12.2026."},
        {db,
         {"protokoll", "--bis", "1.1."},
         2,
         "",
         "--bis erwartet ein Datum wie 15.12.26 oder 15.12.2026, nicht „1.1.“."},
        {db, {"--hilfe"}, 2, "", "Unbekannte Angabe „--hilfe“."},
        {db,
         {"justierseite", "--datei", tmp.filePath("justier.prn")},
         0,
         "Justierseite gedruckt auf " + tmp.filePath("justier.prn"),
         ""},
        {db, {"justierseite", "x"}, 2, "", "justierseite erwartet kein Verzeichnis"},
        {db, {"import", "--help"}, 0, "ueberweis-db import ALT.DB", ""},
        {db,
         {"import", "/nonexistent.db", dir},
         1,
         "",
         "kann nicht gelesen werden: die Datei oder das Verzeichnis gibt es nicht (Fehler 2)."},
        {db, {"import", tmp.filePath("text.db"), dir}, 1, "", "ist keine Paradox-Tabelle"},
        {db,
         {"import", tmp.filePath("schleife1"), dir},
         1,
         "",
         "kann nicht gelesen werden: zu viele symbolische Verknüpfungen (Fehler 40)."},
        {db, {"import", tmp.filePath("pipe.db"), dir}, 1, "", "ist keine gewöhnliche Datei"},
        {db,
         {"create", "postgresql://[::1/x"},
         1,
         "",
         "ist keine gültige Anschrift einer Datenbank auf einem PostgreSQL-Server"},
        {db,
         {"create", "postgresql://buero@server:abc/ueberweis"},
         1,
         "",
         "ist keine gültige Anschrift einer Datenbank auf einem PostgreSQL-Server"},
        // A mistyped folder is no statement: nothing is read, nor applied
        // to the table of Ueberw.Ini.
        {db,
         {"kontoauszug", tmp.filePath("falsch"), tmp.filePath("leer.prn")},
         1,
         "",
         "„" + tmp.filePath("falsch") +
             "“ gibt es nicht, weder als Ordner noch als Datei. Es wurde nichts gelesen."},
        {db,
         {"kontoauszug", tmp.filePath("leer.prn"), tmp.path()},
         1,
         "",
         "ist ein Ordner, kein Kontoauszug"},
        {db,
         {"girocode-lesen", tmp.filePath("pipe.db"), "--nur-zeigen"},
         1,
         "",
         "pipe.db ist eine benannte Pipe (FIFO), keine Datei einer Rechnung"},
        {db,
         {"girocode-lesen", tmp.path(), "--nur-zeigen"},
         1,
         "",
         "ist ein Ordner, keine Datei einer Rechnung"},
        {db,
         {"girocode-lesen", tmp.filePath("kaputt.pdf"), "--nur-zeigen"},
         1,
         "",
         "ist kein GiroCode zu finden"},
        {vorschau,
         {"/dev/zero", tmp.filePath("a.png")},
         1,
         "",
         "Die Druckdatei /dev/zero ist ein Gerät, keine Datei; sie wird nicht gelesen."},
        {vorschau,
         {tmp.filePath("pipe.db"), tmp.filePath("a.png")},
         1,
         "",
         "ist eine benannte Pipe (FIFO), keine Datei"},
        {vorschau,
         {tmp.filePath("viele.prn"), tmp.filePath("viele.png")},
         0,
         "als PDF gespeichert erscheinen die ersten 1000 Seiten.\nDie Druckdatei ist zu groß für "
         "die Vorschau: 200 weitere Seiten wurden nicht gezeichnet.",
         ""},
        {vorschau, {"--help"}, 0, "Aufruf: ueberweis-vorschau", ""},
        {vorschau,
         {"--volle-zeile", "ja", tmp.filePath("leer.prn"), tmp.filePath("a.png")},
         2,
         "",
         "--volle-zeile erwartet umbruch, vorschub oder abschneiden, nicht „ja“."},
        {vorschau,
         {tmp.filePath("fehlt.prn"), tmp.filePath("a.png")},
         1,
         "",
         "kann nicht gelesen werden: die Datei oder das Verzeichnis gibt es nicht (Fehler 2)."},
        {vorschau,
         {tmp.filePath("leer.prn"), tmp.filePath("a.png")},
         1,
         "",
         "ist leer: es gibt keine Seite zu zeigen."},
        {vorschau,
         {tmp.filePath("leer.prn"), tmp.filePath("a.pdf")},
         1,
         "",
         "ist leer: es gibt keine Seite zu zeigen."},
    };
    for (const Case& c : cases) {
        // Names the arguments in each failure message, since all cases share the same checks
        // below.
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const Outcome outcome = RunProgram(c.program, c.args);
        EXPECT_EQ(outcome.exit_code, c.exit_code);
        EXPECT_TRUE(outcome.out.contains(c.out)) << outcome.out.toStdString();
        EXPECT_TRUE(outcome.err.contains(c.err)) << outcome.err.toStdString();
        // A successful call must keep standard error empty, so hints such as the one about pages
        // left out have to go to standard output.
        if (c.exit_code == 0) {
            EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
        }
        // A wrong word is named in a line, with where to read more, not
        // the whole usage.
        if (c.exit_code == 2 && c.program == db && !c.args.isEmpty()) {
            // Two line ends mean two lines: the sentence about the wrong word and the pointer to
            // --help, as the case "protokol" spells them out. A call without any arguments is
            // exempt from this count.
            EXPECT_EQ(outcome.err.count(u'\n'), 2) << outcome.err.toStdString();
        }
        // A failure is one line, and no library's chatter beside it.
        if (c.exit_code == 1) {
            // kaputt.pdf holds "foo bar " 2000 times, which makes 4000 unknown operators; a
            // library complaining about each of them would be caught here. The text shown on
            // failure is cut to 2000 characters for the same reason.
            EXPECT_EQ(outcome.err.count(u'\n'), 1) << outcome.err.left(2000).toStdString();
        }
        // Pieces of English messages from the system and the libraries, "No such file or
        // directory" among them. A German sentence with such a text attached would pass the checks
        // above, so they are looked for separately.
        for (const char* english :
             {"No such", "Unable", "unknown file type", "Paradox file", "Error", "operator"}) {
            EXPECT_FALSE(outcome.err.contains(QLatin1String(english))) << outcome.err.toStdString();
        }
    }
    // The calls that named a.png or a.pdf as their target were all refused, and a refused call
    // must not leave a file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("a.png"))));
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("a.pdf"))));
}

}  // namespace

namespace {

// Makes a journal entry in which only times, ident and name vary; the rest is fixed so that whole
// output lines can be compared. Row id 1 is the single record of the test's store. The destination
// is merely recorded, nothing is sent to that device. Local and UTC time are the same, which fits
// the zone set in RunDbTool.
JournalEntry Printed(const char* utc, const char* local, const char* ident, const char* name) {
    JournalEntry entry;
    entry.time_utc = QString::fromLatin1(utc);
    entry.time_local = QString::fromLatin1(local);
    entry.rowid = 1;
    entry.ident = QString::fromLatin1(ident);
    entry.name = QString::fromUtf8(name);
    entry.betrag = QStringLiteral("1234,56");
    entry.leer = QStringLiteral("15.12.26");
    entry.destination = QStringLiteral("/dev/lp0");
    entry.user = QStringLiteral("anna");
    entry.host = QStringLiteral("buero1");
    entry.sha256 = QStringLiteral("ab12");
    return entry;
}

TEST(UeberweisDb, ProtokollListsThePrintsNewestFirstReadableOrAsCsv) {
    QTemporaryDir tmp;
    WriteStore(tmp.path(), {NameIdent("Abel", "17")});
    {
        // The entries go in out of order: the 14th, then 09:42 and 08:30 on the 15th. Simply
        // reversing the order of insertion would put 08:30 first, so the expected 09:42 at the top
        // proves sorting by time. The block closes the store before the command opens it.
        std::unique_ptr<Store> store = OpenStore(tmp.path());
        store->AddToJournal(Printed("2026-12-14T08:00:00Z", "14.12.2026 08:00:00", "17", "Abel"));
        store->AddToJournal(
            Printed("2026-12-15T09:42:07Z", "15.12.2026 09:42:07", "17", "Müller; Söhne"));
        store->AddToJournal(Printed("2026-12-15T08:30:00Z", "15.12.2026 08:30:00", "17", "Abel"));
    }
    const QString dir = tmp.path();
    QString out;
    ASSERT_EQ(RunDbTool({QStringLiteral("protokoll"), dir}, &out), 0) << out.toStdString();
    QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
    // One heading and three entries.
    ASSERT_EQ(lines.size(), 4) << out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Gedruckt am")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("15.12.2026 09:42:07")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Müller; Söhne")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("1.234,56 EUR")));  // amounts one way
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("anna@buero1")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("14.12.2026 08:00:00")));

    // Both limits include their day: from the 15th up to the 15th finds the two entries of that
    // day, although both were made after midnight. The number is how many entries should remain.
    const std::pair<QStringList, int> filters[] = {
        {{QStringLiteral("--von"), QStringLiteral("15.12.2026")}, 2},
        {{QStringLiteral("--bis"), QStringLiteral("14.12.2026")}, 1},
        {{QStringLiteral("--von"), QStringLiteral("15.12.2026"), QStringLiteral("--bis"),
          QStringLiteral("15.12.2026")},
         2},
        {{QStringLiteral("--von"), QStringLiteral("16.12.2026")}, 0},
        {{QStringLiteral("--von"), QStringLiteral("15.12.26")}, 2},  // both German forms
    };
    for (const auto& [filter, count] : filters) {
        // A filter that matches nothing is no failure: from the 16th on there are 0 entries, and
        // the exit code is still 0.
        ASSERT_EQ(RunDbTool(QStringList{QStringLiteral("protokoll"), dir} + filter, &out), 0);
        EXPECT_EQ(out.count(QStringLiteral("anna@buero1")), count)
            << filter.join(u' ').toStdString();
    }

    ASSERT_EQ(RunDbTool({QStringLiteral("protokoll"), dir, QStringLiteral("--csv")}, &out), 0);
    lines = out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              QStringLiteral(
                  "Zeit_UTC;Zeit_Lokal;DatenRowId;Ident;Emp_Name;Betrag;Leer;"
                  "Ziel;Benutzer;Rechner;SHA256;Stand;Art;InstrId;PmtInfId;"
                  "Emp_Konto;EndToEndId;Freigegeben_Von;Verwendungszweck;Kontobestaetigung;Bank;"
                  "Meldung der "
                  "Bank"));
    // The name is quoted because it contains the separator itself. The amount appears as stored,
    // 1234,56, while the readable list above groups and labels it as 1.234,56 EUR. "fertig" and
    // "Druck" are there although Printed sets neither.
    EXPECT_EQ(lines[1], QStringLiteral("2026-12-15T09:42:07Z;15.12.2026 09:42:07;1;17;"
                                       "\"Müller; Söhne\";1234,56;15.12.26;/dev/lp0;anna;buero1;"
                                       "ab12;fertig;Druck;;;;;;;;;"));

    // Without a folder: the office's table, as Ueberw.Ini names it.
    {
        QTemporaryDir config;
        QFile ini(config.filePath(QStringLiteral("Ueberw.Ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Configuration]\nDatenPath=%1\n").arg(dir).toUtf8());
        ini.close();
        int code = 0;
        {
            // RunDbTool takes over this process's environment at the moment of the call, so the
            // command has to run while this object lives. The settings file is copied to the place
            // the object names.
            const IsolatedHome isolated(config.path());
            QFile::copy(ini.fileName(), isolated.Config() + QStringLiteral("/Ueberw.Ini"));
            code = RunDbTool({QStringLiteral("protokoll"), QStringLiteral("--csv")}, &out);
        }
        ASSERT_EQ(code, 0) << out.toStdString();
        EXPECT_EQ(out.split(u'\n', Qt::SkipEmptyParts).size(), 4);
    }

    // The year-first form is refused as a wrong call, with an example of the forms that are
    // accepted, and is not silently read as no limit.
    EXPECT_EQ(RunDbTool({QStringLiteral("protokoll"), dir, QStringLiteral("--von"),
                         QStringLiteral("2026-12-15")},
                        &out),
              2);
    EXPECT_TRUE(
        out.contains(QStringLiteral("--von erwartet ein Datum wie 15.12.26 oder 15.12.2026")))
        << out.toStdString();
}

}  // namespace

// The SEPA export from the command line, on the table at location (a folder
// or a server's address), writing into folder: what cannot go into the file
// and what went out before stay out unless the options say otherwise, and
// the journal shows prints and files alike.
void ExpectSepaCommandGuardsEveryOrder(const QString& location, const QString& folder) {
    // A bank working day: the file would move a holiday to the next one.
    const QDate execution = BankWorkingDayFrom(QDate::currentDate().addDays(7));
    // The day is counted from today because a fixed one would lie in the past sooner or later. The
    // German form serves both as argument and in the expected message; the file itself is checked
    // for the ISO form.
    const QString on = execution.toString(QStringLiteral("dd.MM.yyyy"));
    // Calls sepa for the orders due on 01.02.27, with the flags ahead of the target file. Only
    // file name and flags vary, so a different outcome comes from them or from what the journal
    // has gained in between.
    const auto sepa = [&](const QString& file, const QStringList& flags, QString* out) {
        return RunDbTool(
            QStringList{QStringLiteral("sepa"), location, QStringLiteral("--datum"),
                        QStringLiteral("01.02.27"), QStringLiteral("--ausfuehrung"), on} +
                flags + QStringList{QDir(folder).filePath(file)},
            out);
    };
    QString out;
    // Abel is printed first (the first record), and the journal knows it.
    QProcess printer;
    printer.start(QStringLiteral(JOURNALED_PRINTER),
                  {location, QDir(folder).filePath(QStringLiteral("drucker.prn"))});
    ASSERT_TRUE(printer.waitForFinished(30000));
    ASSERT_EQ(printer.exitCode(), 0) << printer.readAllStandardError().toStdString();

    // Without options a single faulty order stops the whole export: Berg has no account number,
    // and the message names him by ident and name.
    EXPECT_EQ(sepa(QStringLiteral("a.xml"), {}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("Ident 2 (Berg): Konto-Nr. des Empfängers fehlt")))
        << out.toStdString();
    // With the faulty orders left out, Abel remains, but the journal knows his print. The question
    // about a second time is answered with no unless --nochmals is given, so nothing is left to
    // write and the command ends with 1.
    EXPECT_EQ(sepa(QStringLiteral("a.xml"), {QStringLiteral("--ohne-fehlerhafte")}, &out), 1);
    EXPECT_TRUE(
        out.contains(QStringLiteral("bereits gedruckt. Nochmals in eine SEPA-Datei "
                                    "aufnehmen?\n→ Nein")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("ueberweis-db: Keine SEPA-Datei geschrieben.")));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("a.xml"))));

    // Of the four orders only Abel gets through: Berg lacks the account, Cora is due on 02.02.27
    // and Dora has no amount. That makes the 1 order over 5,00 EUR in the message; --nochmals
    // overrides the earlier print.
    ASSERT_EQ(sepa(QStringLiteral("a.xml"),
                   {QStringLiteral("--ohne-fehlerhafte"), QStringLiteral("--nochmals")}, &out),
              0)
        << out.toStdString();
    const QString written = QDir(folder).filePath(QStringLiteral("a.xml"));
    EXPECT_TRUE(out.contains(
        QStringLiteral("SEPA-Datei %1 geschrieben: 1 Überweisung über zusammen 5,00 EUR, "
                       "Ausführung am %2.")
            .arg(written, on)))
        << out.toStdString();
    const QByteArray xml = ReadFileBytes(written);
    // An empty text means that the file fits the schema.
    EXPECT_EQ(SepaSchemaProblem(xml), QString());
    EXPECT_TRUE(xml.contains("<Dt>" + execution.toString(Qt::ISODate).toLatin1() + "</Dt>"));
    EXPECT_TRUE(xml.contains("<Nm>Abel</Nm>"));
    EXPECT_FALSE(xml.contains("Cora"));  // another date
    EXPECT_FALSE(xml.contains("Dora"));  // no amount

    // The export just made is now in the journal too, so the same call without --nochmals is
    // refused again, this time because of the SEPA file and not the print.
    EXPECT_EQ(sepa(QStringLiteral("b.xml"), {QStringLiteral("--ohne-fehlerhafte")}, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("bereits als SEPA-Datei ausgegeben")))
        << out.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("b.xml"))));

    // Both ways out show up in one journal, each recognised by the path it wrote to.
    ASSERT_EQ(RunDbTool({QStringLiteral("protokoll"), location}, &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("SEPA-Datei ") + written)) << out.toStdString();
    EXPECT_TRUE(out.contains(QDir(folder).filePath(QStringLiteral("drucker.prn"))));
}

// The orders the SEPA test expects, in row order.
std::vector<PaymentRecord> SepaCommandOrders() {
    // Takes only the fields in which the orders differ; purpose and the orderer's name and account
    // are the same for all.
    const auto order = [](const char* name, const char* account, const char* betrag,
                          const char* leer, const char* ident) {
        return MakeRecord({name, account, "", "", betrag, "", "Rechnung", "Buero",
                           "DE02120300000000202051", leer, ident});
    };
    // The order of the rows matters: the printing program takes the first record, which has to be
    // Abel. Berg's date has a four-digit year, and he must still be found for 01.02.27, or the
    // export without options would not name him.
    return {order("Abel", "DE89370400440532013000", "5,00", "01.02.27", "1"),
            order("Berg", "", "7,00", "01.02.2027", "2"),
            order("Cora", "DE89370400440532013000", "9,00", "02.02.27", "3"),
            order("Dora", "DE89370400440532013000", "", "01.02.27", "4")};
}

namespace {

// An order's GiroCode goes into a picture, and a picture's code comes back
// as a new order, or is only shown.
TEST(UeberweisDb, GiroCodesGoOutAsPicturesAndComeBackAsOrders) {
    QTemporaryDir tmp;
    WriteStore(tmp.path(),
               {MakeRecord({"Stadtwerke Lüneburg", "DE89370400440532013000", "COBADEFFXXX", "",
                            "318,40", "", "Strom", "", "", "", "17"})});
    QString out;
    const QString png = tmp.filePath(QStringLiteral("code.png"));
    ASSERT_EQ(RunDbTool({QStringLiteral("girocode"), tmp.path(), QStringLiteral("--ident"),
                         QStringLiteral("17"), png},
                        &out),
              0)
        << out.toStdString();
    // The text in the code differs from the stored order: the umlaut is written out as "ue", and
    // the amount 318,40 becomes EUR318.40.
    EXPECT_TRUE(
        out.contains(QStringLiteral("Stadtwerke Lueneburg\nDE89370400440532013000\n"
                                    "EUR318.40")))
        << out.toStdString();
    // A code is paid by scanning it: a second one of the same order is
    // asked about like a second form, and goes out only with --nochmals.
    const QStringList svg = {QStringLiteral("girocode"), tmp.path(), QStringLiteral("--ident"),
                             QStringLiteral("17"), tmp.filePath(QStringLiteral("code.svg"))};
    // The picture written before counts as an issue of this order, whatever its format, so the SVG
    // is refused and no file appears until --nochmals is added.
    EXPECT_EQ(RunDbTool(svg, &out), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("bereits als GiroCode ausgegeben")))
        << out.toStdString();
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("code.svg"))));
    EXPECT_EQ(RunDbTool(svg + QStringList{QStringLiteral("--nochmals")}, &out), 0)
        << out.toStdString();
    EXPECT_TRUE(ReadFileBytes(tmp.filePath(QStringLiteral("code.svg"))).startsWith("<?xml"));
    ASSERT_EQ(RunDbTool({QStringLiteral("protokoll"), tmp.path(), QStringLiteral("--csv")}, &out),
              0);
    // One entry for the PNG and one for the repeated SVG; the refused attempt in between leaves
    // none.
    EXPECT_EQ(out.count(QStringLiteral(";GiroCode;")), 2) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("GiroCode-Datei ") + png)) << out.toStdString();

    // With --nur-zeigen the code is read and shown, but the table keeps its single order. The same
    // call without it adds the second.
    ASSERT_EQ(RunDbTool({QStringLiteral("girocode-lesen"), png, tmp.path(),
                         QStringLiteral("--nur-zeigen")},
                        &out),
              0)
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Betrag: 318,40 EUR"))) << out.toStdString();
    EXPECT_EQ(ReadStore(tmp.path()).size(), 1u);
    ASSERT_EQ(RunDbTool({QStringLiteral("girocode-lesen"), png, tmp.path()}, &out), 0);
    const std::vector<PaymentRecord> rows = ReadStore(tmp.path());
    ASSERT_EQ(rows.size(), 2u);
    // The new order stands behind the existing one, and the amount is back in the German form, so
    // the way out and in loses nothing here.
    EXPECT_EQ(rows[1][PaymentField::Emp_Konto], QStringLiteral("DE89370400440532013000"));
    EXPECT_EQ(rows[1][PaymentField::Betrag], QStringLiteral("318,40"));

    // Code 2 marks calls that are wrong in themselves, a file ending that is not supported or a
    // missing --ident. Code 1 marks sound calls that fail on the data: no order 99, or an SVG from
    // which no code is read.
    const std::pair<QStringList, int> failures[] = {
        {{"girocode", tmp.path(), "--ident", "99", tmp.filePath("x.png")}, 1},
        {{"girocode", tmp.path(), "--ident", "17", tmp.filePath("x.gif")}, 2},
        {{"girocode", tmp.path(), tmp.filePath("x.png")}, 2},
        {{"girocode-lesen", tmp.filePath("code.svg"), tmp.path()}, 1},
    };
    for (const auto& [args, code] : failures) {
        EXPECT_EQ(RunDbTool(args, &out), code) << args.join(u' ').toStdString();
        EXPECT_TRUE(out.startsWith(QStringLiteral("ueberweis-db: "))) << out.toStdString();
    }
    // The two orders from before are still the only ones, so no failed call has added a row.
    EXPECT_EQ(ReadStore(tmp.path()).size(), 2u);
}

// Whatever an order holds, the messages quote it cut: a name of 10 MB is
// not said back whole.
TEST(UeberweisDb, SepaQuotesAHugeNameCut) {
    QTemporaryDir tmp;
    // 10 * 1024 * 1024 is 10485760, the length the message must state. The text is both name and
    // ident, so quoting it whole even once would far exceed the 2000 characters allowed below.
    const QString huge(10 * 1024 * 1024, u'x');
    WriteStore(tmp.path(),
               {MakeRecord({huge, "DE89370400440532013000", "", "", "5,00", "", "Rechnung", "Buero",
                            "DE02120300000000202051", "01.02.27", huge})});
    QString out;
    EXPECT_EQ(RunDbTool({"sepa", tmp.path(), "--datum", "01.02.27", tmp.filePath("a.xml")}, &out),
              1);
    EXPECT_LT(out.size(), 2000) << out.left(2000).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("(10485760 Zeichen)"))) << out.toStdString();
}

TEST(UeberweisDb, SepaWritesTheOrdersOfADateAndTheJournalGuardsThem) {
    QTemporaryDir tmp;
    // The check expects these orders to be there already. Here the table's folder also receives
    // the files that are written.
    WriteStore(tmp.path(), SepaCommandOrders());
    ExpectSepaCommandGuardsEveryOrder(tmp.path(), tmp.path());
}

// Without a graphical session the window says so in German and ends with 1:
// no display at all, or one named that is not there.
TEST(WindowProgram, WithoutADisplayItSaysSoInGerman) {
    // The empty text stands for no DISPLAY at all; ":97" names a display on which no server is
    // expected to answer.
    for (const QString& display : {QString(), QStringLiteral(":97")}) {
        SCOPED_TRACE(display.toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
        }
        QProcess window;
        window.setProcessEnvironment(env);
        window.start(QStringLiteral(UEBERWEIS), {});
        ASSERT_TRUE(window.waitForFinished(30000));
        // Qt itself aborts the process when it cannot reach a display, which would count as a
        // crash. A normal exit with 1 shows that the program noticed first and ended on its own.
        EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(window.exitCode(), 1);
        const QString err = QString::fromUtf8(window.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("braucht eine grafische Sitzung")))
            << err.toStdString();
        // Qt's own complaint about a display is in English; it must not appear beside the German
        // sentence.
        EXPECT_FALSE(err.contains(QStringLiteral("could not"))) << err.toStdString();
    }
}

}  // namespace
