/*
 * Checks the two lists made from a payment table, fixed columns in Liste.txt and semicolons in
 * Liste.csv, and how an output file takes the place of an older one. Each test first writes a
 * store into its temporary folder, then opens the table on it, may select another index, and
 * exports. The export follows the ordering selected at that moment and leaves the table on its
 * last record. Most expectations are whole files compared as bytes, so code page, padding and line
 * ends are all fixed here; failures arrive as AppError.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "AppError.h"
#include "ListCsv.h"
#include "ListExport.h"
#include "PaymentTable.h"
#include "TestSupport.h"
#include "WholeFile.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Padding is given as a number in the expected lines, so that text and blanks can be added up to
// the column widths 56, 10 and 13.
QByteArray Spaces(int n) {
    return QByteArray(n, ' ');
}

// Sets the three columns of the text list and the Ident. All other fields stay empty and appear as
// empty cells in the CSV list.
PaymentRecord Payee(const QString& name, const QString& konto, const QString& blz,
                    const QString& ident) {
    PaymentRecord record;
    record[PaymentField::Emp_Name] = name;
    record[PaymentField::Emp_Konto] = konto;
    record[PaymentField::Emp_Bankleitz] = blz;
    record[PaymentField::Ident] = ident;
    return record;
}

class ListExportTest : public ::testing::Test {
  protected:
    QString list() const { return tmp_.filePath(QStringLiteral("Liste.txt")); }
    // Declared before table_ and therefore destroyed after it: the table is gone before its folder
    // is removed. Each test gets a fresh pair of both.
    QTemporaryDir tmp_;
    PaymentTable table_;
};

TEST_F(ListExportTest, WritesFixedColumnsInTheCurrentOrdering) {
    // The second payee is too long in every padded column: 60 letters are cut to 56, 14 digits of
    // the account to 13 and 11 of the Bankleitzahl to 10. The Ident comes last and is neither
    // padded nor cut.
    WriteStore(tmp_.path(), {Payee("Zoë Würth", "123", "37040044", "7"),
                             Payee(QString(60, u'A'), "12345678901234", "12345678901", "10"),
                             Payee("Bär", "", "", "12345")});
    table_.Open(tmp_.path());
    ListExport(table_, list());
    // Idents are ordered as numbers, 7, 10, 12345; as text, 10 would come first. An umlaut is one
    // byte in the printer's code page, so "Zoë Würth" takes 9 bytes and 47 blanks fill it up to
    // 56.
    const QByteArray by_ident = "Zo\x89 W\x81rth" + Spaces(47) + " | 37040044   | 123" +
                                Spaces(10) + " | 7\r\n" + QByteArray(56, 'A') +
                                " | 1234567890 | 1234567890123 | 10\r\n" + "B\x84r" + Spaces(53) +
                                " | " + Spaces(10) + " | " + Spaces(13) + " | 12345\r\n";
    EXPECT_EQ(ReadFileBytes(list()), by_ident);
    // The export moves the table's own position and does not restore it: the last record written
    // stays current.
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("12345"));

    table_.SelectIndex(QStringLiteral("IName"));
    ListExport(table_, list());
    // Three lines that each end in a line feed split into four pieces, the last one empty. The
    // ASSERT guards the indexing below, and the loop leaves out the empty piece.
    const QList<QByteArray> lines = ReadFileBytes(list()).split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("AAAA"));
    EXPECT_TRUE(lines[1].startsWith("B\x84r "));
    EXPECT_TRUE(lines[2].startsWith("Zo\x89"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].indexOf(" | "), 56);
    }
}

// The list speaks the printer's code page too, and no field breaks a line.
TEST_F(ListExportTest, AccentsAndControlCharactersKeepTheColumns) {
    // Each character becomes exactly one byte, which keeps the columns in place: "é" has its own
    // code, the tab turns into a blank, and line feed, carriage return, form feed and the euro
    // sign turn into "?". The name then has 12 bytes, and 44 blanks complete the 56.
    WriteStore(tmp_.path(), {Payee("André\nCafé\t€", "1\r2", "37040044", "7\f")});
    table_.Open(tmp_.path());
    ListExport(table_, list());
    EXPECT_EQ(ReadFileBytes(list()),
              "Andr\x82?Caf\x82 ?" + Spaces(44) + " | 37040044   | 1?2" + Spaces(10) + " | 7?\r\n");
}

TEST_F(ListExportTest, EmptyTableGivesOneEmptyLine) {
    WriteStore(tmp_.path(), {});
    table_.Open(tmp_.path());
    ListExport(table_, list());
    // An empty table is written like a record with empty fields: separators and padding remain.
    // The CSV list differs and holds just its header then.
    EXPECT_EQ(ReadFileBytes(list()),
              Spaces(56) + " | " + Spaces(10) + " | " + Spaces(13) + " | \r\n");
}

TEST_F(ListExportTest, FailuresRaiseTheSystemError) {
    WriteStore(tmp_.path(), {Payee("A", "1", "2", "3")});
    table_.Open(tmp_.path());
    try {
        ListExport(table_, tmp_.filePath(QStringLiteral("fehlt/Liste.txt")));
        ADD_FAILURE();
    } catch (const AppError& error) {
        // 2 is ENOENT, as the folder "fehlt" does not exist: the export does not create folders.
        EXPECT_EQ(error.Message(), QStringLiteral("E/A-Fehler 2"));
    }
    // A device is no list file: it is left alone (it was written to before).
    EXPECT_EQ(ErrorOf([&] { ListExport(table_, QStringLiteral("/dev/full")); }),
              QStringLiteral("Die Datei /dev/full wurde nicht geschrieben: dort ist ein Gerät, "
                             "keine gewöhnliche Datei; es bleibt, wie es ist."));
    // A closed table leaves no file behind.
    PaymentTable closed;
    // The exports before this one went to other paths, so list() has not existed so far, and the
    // check below really shows that the closed table was noticed before a file appeared.
    EXPECT_THROW(ListExport(closed, list()), AppError);
    EXPECT_FALSE(QFile::exists(list()));
}

// The spreadsheet list: UTF-8 with its mark, a header, every field whole (an
// IBAN too), quotes only where a field needs them, in the current ordering.
TEST_F(ListExportTest, CsvHoldsEveryFieldWholeInTheCurrentOrdering) {
    // Three fields need quotes, each for another cause: a semicolon, quotation marks, which are
    // doubled inside, and a line feed, which stays in the cell. The IBAN with its blanks has 27
    // characters, far beyond the 13 of the text list.
    PaymentRecord full =
        MakeRecord({"Zoë Würth; Söhne", "DE89 3704 0044 0532 0130 00", "COBADEFFXXX",
                    "Commerzbank Köln", "1234,56", "R \"17\"", "Rechnung\nDezember",
                    "Straßenbau Ost", "9876543", "15.12.26", "7"});
    // By Ident the full record would come first (7 before 10), by name it is Abel. The file
    // therefore shows whether the selected index was followed.
    WriteStore(tmp_.path(), {full, Payee("Abel", "", "", "10")});
    table_.Open(tmp_.path());
    table_.SelectIndex(QStringLiteral("IName"));
    const QString csv = tmp_.filePath(QStringLiteral("Liste.csv"));
    ListCsvExport(table_, csv);
    // The three bytes at the start are the UTF-8 byte order mark. Abel's line has ten semicolons
    // for eleven columns, so empty fields keep their place.
    EXPECT_EQ(ReadFileBytes(csv),
              "\xEF\xBB\xBF"
              "Empfänger;Konto des Empfängers;Bankleitzahl;Kreditinstitut;Betrag;"
              "Kunden-Referenznummer;Verwendungszweck;Kontoinhaber;Konto des Kontoinhabers;"
              "Datum;Ident-Nr.\r\n"
              "Abel;;;;;;;;;;10\r\n" +
                  QStringLiteral("\"Zoë Würth; Söhne\";DE89 3704 0044 0532 0130 00;COBADEFFXXX;"
                                 "Commerzbank Köln;1234,56;\"R \"\"17\"\"\";\"Rechnung\nDezember\";"
                                 "Straßenbau Ost;9876543;15.12.26;7\r\n")
                      .toUtf8());
    EXPECT_EQ(table_.Field(QStringLiteral("Ident")), QStringLiteral("7"));

    // An empty table gives the header alone; a failure is the system's error.
    QTemporaryDir empty;
    WriteStore(empty.path(), {});
    PaymentTable none;
    none.Open(empty.path());
    ListCsvExport(none, csv);
    // Written to the path of the earlier list, which had more lines: a single line feed shows that
    // the file was replaced and not added to.
    EXPECT_EQ(ReadFileBytes(csv).count('\n'), 1);
    EXPECT_TRUE(ErrorOf([&] {
                    ListCsvExport(none, QStringLiteral("/dev/full"));
                }).startsWith(QStringLiteral("Die Datei /dev/full wurde nicht geschrieben")));
}

// Cells a spreadsheet would run as formulas reach Liste.csv as text (with an
// apostrophe); plain amounts stay numbers, and Liste.txt keeps its bytes.
TEST_F(ListExportTest, CsvCellsNeverRunAsFormulas) {
    // Covers the four leading characters that start a formula: "=", "+", "-" and "@". The minus
    // needs a distinction: "-5,00" is a number and stays as it is, while "-Skonto abgezogen" gets
    // the apostrophe.
    const QString link = QStringLiteral("=HYPERLINK(\"http://x\";\"klick\")");
    const QString command = QStringLiteral("+1+cmd|' /C calc'!A0");
    PaymentRecord record = Payee(link, "-5,00", "@SUM(A1)", command);
    record[PaymentField::Betrag] = QStringLiteral("-5,00");
    record[PaymentField::Zweck] = QStringLiteral("-Skonto abgezogen");
    WriteStore(tmp_.path(), {record});
    table_.Open(tmp_.path());
    const QString csv = tmp_.filePath(QStringLiteral("Liste.csv"));
    ListCsvExport(table_, csv);
    // No field here holds a line feed, so the split is by record: piece 0 is the header, piece 1
    // the payee, still with its carriage return at the end.
    const QList<QByteArray> lines = ReadFileBytes(csv).split('\n');
    ASSERT_GE(lines.size(), 2);
    // The apostrophe is put in before the quoting: it stands inside the outer quotes, where the
    // spreadsheet sees it as the first character of the cell.
    EXPECT_EQ(
        QString::fromUtf8(lines[1]),
        QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\";\"\"klick\"\")\";-5,00;'@SUM(A1);;-5,00;;"
                       "'-Skonto abgezogen;;;;'+1+cmd|' /C calc'!A0\r"));
    ListExport(table_, list());
    // The link has 30 characters and fits into the 56 of the name column, so it has to appear
    // uncut and without an apostrophe.
    EXPECT_TRUE(ReadFileBytes(list()).startsWith(link.toLatin1()));
}

// Every output file is written whole through a new file and a rename: a
// link, a FIFO or a device named as the file is refused and left as it is,
// the rights of a file replaced stay, and what killed writes left behind is
// cleared away at the next write to the folder (unless a write still holds it).
TEST_F(ListExportTest, OutputFilesReplaceOnlyRegularFilesAndKeepTheirRights) {
    WriteStore(tmp_.path(), {Payee("A", "1", "2", "3")});
    table_.Open(tmp_.path());
    const QString target = tmp_.filePath(QStringLiteral("geheim.txt"));
    ASSERT_TRUE(WriteFileBytes(target, "bleibt"));
    // The link bears the list's name and points to geheim.txt. Writing through it would overwrite
    // a file the user never named, hence the check of the target's content below.
    ASSERT_TRUE(QFile::link(target, list()));
    EXPECT_EQ(ErrorOf([&] { ListExport(table_, list()); }),
              QStringLiteral("Die Datei %1 wurde nicht geschrieben: dort ist ein symbolischer "
                             "Verweis, keine gewöhnliche Datei; es bleibt, wie es ist.")
                  .arg(list()));
    EXPECT_EQ(ReadFileBytes(target), "bleibt");
    const QString fifo = tmp_.filePath(QStringLiteral("rohr"));
    // Nobody reads from this pipe. An ordinary open for writing would wait for a reader without
    // end, so the kind of file has to be found out beforehand.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(ErrorOf([&] {
                    WriteFileWhole(fifo, "x");
                }).contains(QStringLiteral("eine benannte Pipe (FIFO)")));
    EXPECT_TRUE(QFileInfo(fifo).isFile() == false && QFileInfo::exists(fifo));

    ::chmod(QFile::encodeName(target).constData(), 0600);
    const auto leftover = [&](const char* name) {
        const QString path = tmp_.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(WriteFileBytes(path, "halb"));
        return path;
    };
    // Four leftovers for the next write to geheim.txt. The first has the "ueberweis-" mark, the
    // second lacks it but carries the name of the file being written; both go. The third has
    // neither and may belong to another program, so it stays. The fourth has the mark but is
    // locked below, as by a write still running.
    const QString killed = leftover(".geheim.txt.ueberweis-a1B2c3");
    const QString older = leftover(".geheim.txt.Xy12Zz");
    const QString someone_elses = leftover(".anderes.txt.Xy12Zz");
    const QString still_written = leftover(".anderes.xml.ueberweis-q9W8e7");
    const int held = ::open(QFile::encodeName(still_written).constData(), O_RDONLY);
    // flock belongs to the opened file, not to the process, so the lock also holds against a
    // second open within this test. It has to last until WriteFileWhole returns; closing the
    // descriptor releases it.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    WriteFileWhole(target, "neu");
    ::close(held);
    EXPECT_EQ(ReadFileBytes(target), "neu");
    struct stat rights {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &rights), 0);
    // The mask removes the file type from st_mode. A file renamed into place brings its own rights
    // along, so the 0600 set before the write has to be carried over to it; otherwise a private
    // file could become readable for others.
    EXPECT_EQ(rights.st_mode & 0777, 0600u);
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_TRUE(QFile::exists(someone_elses));
    EXPECT_TRUE(QFile::exists(still_written));
}

}  // namespace
