/*
 * Runs the Paradox import on tables written on the spot or taken from shared fixtures, and checks
 * the new store, the counts and the error texts. A typical test writes an old table with
 * WriteParadoxTable, hands it to ImportParadoxTable with a target folder and reads the result back
 * with ReadStore; for refusals, ErrorOf gives the message to compare. One test goes a level lower
 * and passes the layout from CheckParadoxFile to ReadParadoxTable, and one runs the command line
 * program as a process. Tests share no state, but within a test each successful import needs a
 * target without a store, since an existing one is refused.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

extern "C" {
#include <paradox.h>
#include <unistd.h>
}

#include <functional>

#include "AppError.h"
#include "ParadoxCheck.h"
#include "ParadoxImport.h"
#include "ParadoxReader.h"
#include "ParadoxWriter.h"
#include "PaymentTable.h"
#include "PxApi.h"
#include "StoreFile.h"
#include "TestSupport.h"

namespace {

// FIXTURES has to be defined by the build as a string literal, because it is joined with
// "/paradox" at compile time.
const QString kFixtures = QStringLiteral(FIXTURES "/paradox");

// The eleven fields as alpha fields, named in the case an old table may use.
std::vector<ParadoxColumn> AlphaColumns() {
    // Rows written with these columns list their eleven values in this order. The first two
    // lengths matter elsewhere: the test of damaged tables finds the field descriptions by
    // searching for an alpha field of 40 bytes followed by one of 12.
    return {{"EMP_NAME", pxfAlpha, 40}, {"emp_konto", pxfAlpha, 12}, {"Emp_Bankleitz", pxfAlpha, 8},
            {"Emp_Inst", pxfAlpha, 40}, {"Betrag", pxfAlpha, 12},    {"KUNDEN-REF", pxfAlpha, 27},
            {"Zweck", pxfAlpha, 27},    {"Inhaber", pxfAlpha, 40},   {"Konto", pxfAlpha, 12},
            {"Leer", pxfAlpha, 10},     {"Ident", pxfAlpha, 10}};
}

// GoogleTest builds a new fixture object for each test, so files of the same name in two tests
// never meet.
class ParadoxImportTest : public ::testing::Test {
  protected:
    // Only joins the name to the temporary folder; nothing is created or checked, so it serves for
    // targets that must not exist yet as well.
    QString path(const char* name) const { return tmp_.filePath(QString::fromLatin1(name)); }
    // The files in a folder, hidden ones included.
    static QStringList FilesIn(const QString& dir) {
        // Hidden files have to be listed because the import's working files begin with a dot. A
        // folder that does not exist gives an empty list, so an isEmpty check holds whether the
        // folder is missing or merely empty. The list comes sorted by name, which comparisons with
        // a fixed list rely on.
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Deletes the folder and its content when the test object goes, also after a failed assertion.
    QTemporaryDir tmp_;
};

TEST_F(ParadoxImportTest, TheOldPaymentTableArrivesExactly) {
    const QString old_table = kFixtures + QStringLiteral("/DATEN-cp850.DB");
    if (!QFile::exists(old_table)) {
        GTEST_SKIP() << "the old program's tables are not in " << kFixtures.toStdString()
                     << " (a checkout without the shared test files)";
    }
    // Taken before the import, so that the comparison at the end shows the old table was only read
    // and not changed by a byte.
    const QByteArray before = ReadFileBytes(old_table);
    const ImportResult result = ImportParadoxTable(old_table, path("neu"));
    EXPECT_EQ(result.codepage, 850);
    EXPECT_EQ(result.read, 10);
    EXPECT_EQ(result.written, 10);
    EXPECT_TRUE(result.skipped_fields.isEmpty());
    EXPECT_TRUE(result.missing_fields.isEmpty());

    QStringList lines;
    for (const PaymentRecord& record : ReadStore(path("neu"))) {
        // One line per record with the values in store order and tabs between them, the same shape
        // as the expected .tsv file.
        lines << QStringList(record.values.begin(), record.values.end()).join(u'\t');
    }
    const QString expected =
        QString::fromUtf8(ReadFileBytes(kFixtures + QStringLiteral("/DATEN-cp850.tsv")));
    // join puts line breaks only between records, so the one that ends the last line is added by
    // hand.
    EXPECT_EQ(lines.join(u'\n') + u'\n', expected);
    EXPECT_EQ(ReadFileBytes(old_table), before);
    // A single file means that neither a working file nor its journal stayed beside the finished
    // store.
    EXPECT_EQ(FilesIn(path("neu")), QStringList{QStringLiteral("DATEN.DB")});
}

TEST_F(ParadoxImportTest, TextInCodePages850And1252) {
    // Each case holds the same name as different bytes: the ü is 0x81 in code page 850 and 0xFC in
    // 1252. Reading with the wrong page therefore changes the text instead of going unnoticed.
    struct Case {
        int codepage;
        QByteArray name;  // "Müller-Weiß" in that code page
        QByteArray purpose;
        QString purpose_text;
    };
    // A \x escape swallows every hex digit that follows it. Here an l, a blank, another escape or
    // the end comes next; before a letter from a to f the literal would have to be split.
    const Case cases[] = {
        {850, "M\x81ller-Wei\xE1", "\x8E\x99\x9A\x84\x94\x81", QStringLiteral("ÄÖÜäöü")},
        {1252, "M\xFCller-Wei\xDF", "Preis 5 \x80 \xC4\xD6\xDC", QStringLiteral("Preis 5 € ÄÖÜ")},
    };
    for (const Case& c : cases) {
        const QString old_table = tmp_.filePath(QStringLiteral("alt%1.db").arg(c.codepage));
        const QString dir = tmp_.filePath(QStringLiteral("neu%1").arg(c.codepage));
        // Fills the 40 bytes of EMP_NAME to the last one, leaving no padding that could mark the
        // end of the value. A reader that expects a closing zero byte would lose or add characters
        // here.
        const QByteArray full_name(40, 'N');
        WriteParadoxTable(old_table, c.codepage, AlphaColumns(),
                          {{c.name, "1234567890", "37040044", "Bank", "1234,56", "Kd-1", c.purpose,
                            "Inhaber", "88776655", "15.01.2004", "7"},
                           {full_name, "", "", "", "", "", "", "", "", "", "8"}});
        const ImportResult result = ImportParadoxTable(old_table, dir);
        EXPECT_EQ(result.codepage, c.codepage);
        EXPECT_EQ(result.written, 2);
        const auto rows = ReadStore(dir);
        // Has to be an ASSERT: the lines below index rows[0] and rows[1] and must not run on a
        // shorter list.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0][PaymentField::Emp_Name], QStringLiteral("Müller-Weiß"));
        EXPECT_EQ(rows[0][PaymentField::Zweck], c.purpose_text);
        EXPECT_EQ(rows[0][PaymentField::Kunden_Ref], QStringLiteral("Kd-1"));
        EXPECT_EQ(rows[0][PaymentField::Ident], QStringLiteral("7"));
        EXPECT_EQ(rows[1][PaymentField::Emp_Name], QString::fromLatin1(full_name));
        // Qt treats a null and an empty QString as equal, so this holds for either.
        EXPECT_EQ(rows[1][PaymentField::Betrag], QString());
    }
}

TEST_F(ParadoxImportTest, OtherFieldsAreNamedAndMissingOnesStayEmpty) {
    WriteParadoxTable(
        path("alt.db"), 1252,
        {{"Ident", pxfAlpha, 10}, {"Emp_Name", pxfAlpha, 30}, {"Bemerkung", pxfAlpha, 20}},
        {{"1", "Abel", "egal"}});
    // Refused unless the user says that missing fields may stay empty.
    EXPECT_TRUE(ErrorOf([&] { ImportParadoxTable(path("alt.db"), path("neu")); })
                    .contains(QStringLiteral("ihr fehlen die Felder Emp_Konto, Emp_Bankleitz, "
                                             "Emp_Inst, Betrag, Kunden-Ref, Zweck, Inhaber, Konto, "
                                             "Leer. Wer sie trotzdem übernehmen will, gibt "
                                             "--fehlende-felder-leer an")));
    // The refusal must come without leaving the target folder, and the second import below starts
    // from the same clean state.
    EXPECT_FALSE(QFileInfo::exists(path("neu")));
    // The third argument would force a code page; nullopt leaves the choice to the table. The
    // fourth is the consent to missing fields that the message above asks for.
    const ImportResult result = ImportParadoxTable(path("alt.db"), path("neu"), std::nullopt, true);
    EXPECT_EQ(result.skipped_fields, QStringList{QStringLiteral("Bemerkung")});
    // Eleven store fields less the two the table has, Emp_Name and Ident.
    EXPECT_EQ(result.missing_fields.size(), 9);
    EXPECT_TRUE(result.missing_fields.contains(QStringLiteral("Kunden-Ref")));
    const auto rows = ReadStore(path("neu"));
    ASSERT_EQ(rows.size(), 1u);
    // Compares the record as a whole, so a value that strayed into one of the nine missing fields
    // would be noticed too.
    EXPECT_EQ(rows[0], NameIdent(QStringLiteral("Abel"), QStringLiteral("1")));
}

TEST_F(ParadoxImportTest, NonTextFieldsBecomeTheTextTheOldProgramShowed) {
    // The columns stand in another order than in the store, so the import has to match them by
    // name, not by position. The values are given in a neutral form with decimal points and ISO
    // dates; the expectations below have the German form, so 1234.5 becomes 1234,50 and 2004-03-01
    // becomes 01.03.2004.
    WriteParadoxTable(path("typen.db"), 1252,
                      {{"Emp_Name", pxfAlpha, 20},
                       {"Betrag", pxfCurrency, 8},
                       {"Zweck", pxfNumber, 8},
                       {"Ident", pxfLong, 4},
                       {"Konto", pxfShort, 2},
                       {"Leer", pxfDate, 4},
                       {"Kunden-Ref", pxfTime, 4},
                       {"Emp_Inst", pxfTimestamp, 8},
                       {"Inhaber", pxfLogical, 1},
                       {"Emp_Konto", pxfBCD, 17, 2}},
                      {{"Voll", "1234.5", "0.25", "42", "-7", "2004-03-01", "13:45:10",
                        "2004-03-01T13:45:10", "1", "123.45"},
                       {"Leer", "", "", "", "", "", "", "", "", ""}});
    // Ten of the eleven fields are there; Emp_Bankleitz is not, hence the true at the end.
    ImportParadoxTable(path("typen.db"), path("neu"), std::nullopt, true);
    const auto rows = ReadStore(path("neu"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][PaymentField::Betrag], QStringLiteral("1234,50"));
    EXPECT_EQ(rows[0][PaymentField::Zweck], QStringLiteral("0,25"));
    EXPECT_EQ(rows[0][PaymentField::Ident], QStringLiteral("42"));
    EXPECT_EQ(rows[0][PaymentField::Konto], QStringLiteral("-7"));
    EXPECT_EQ(rows[0][PaymentField::Leer], QStringLiteral("01.03.2004"));
    EXPECT_EQ(rows[0][PaymentField::Kunden_Ref], QStringLiteral("13:45:10"));
    EXPECT_EQ(rows[0][PaymentField::Emp_Inst], QStringLiteral("01.03.2004 13:45:10"));
    EXPECT_EQ(rows[0][PaymentField::Inhaber], QStringLiteral("Wahr"));
    EXPECT_EQ(rows[0][PaymentField::Emp_Konto], QStringLiteral("123,45"));
    // An empty value of any of these types has to stay empty text, not turn into 0, a first day of
    // the calendar or a word for false.
    PaymentRecord empty;
    empty[PaymentField::Emp_Name] = QStringLiteral("Leer");
    EXPECT_EQ(rows[1], empty);
}

// Open descriptors of this process.
int OpenDescriptors() {
    // Listing the folder takes a descriptor itself, which counts alike in both calls. Only the
    // difference of two counts means something, not the number alone.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd"))
                                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                                .size());
}

TEST_F(ParadoxImportTest, FailedOpeningsLeakNoFileHandles) {
    QFile text(path("text.db"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.close();
    // Counted after the text file is closed, so that only the imports lie between the two counts.
    const int before = OpenDescriptors();
    // The message does not matter here, only that each refusal gives back what it opened. A single
    // lost descriptor per round would add up to 50.
    for (int i = 0; i < 50; ++i) {
        ErrorOf([&] { ImportParadoxTable(path("text.db"), path("neu")); });
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// Damaged tables are refused with a German word for it, quickly, and
// nothing of the import is left behind.
TEST_F(ParadoxImportTest, DamagedTablesAreRefusedQuickly) {
    // The AlphaColumns lengths add up to 238 bytes per record, so 250 records take 59500 bytes and
    // spread over several blocks, which the damaged block chains below need.
    std::vector<std::vector<QByteArray>> rows;
    for (int i = 0; i < 250; ++i) {
        rows.push_back({"Name " + QByteArray::number(i), "", "", "", "", "", "", "", "", "",
                        QByteArray::number(i)});
    }
    WriteParadoxTable(path("gut.db"), 850, AlphaColumns(), rows);
    const QByteArray good = ReadFileBytes(path("gut.db"));
    // The header size is stored low byte first: bytes 0x00 0x08 give 2048. Without the casts a
    // byte from 0x80 up could be negative as a char and spoil the sum.
    const int header_size =
        static_cast<unsigned char>(good[2]) | (static_cast<unsigned char>(good[3]) << 8);
    // The file gives the block size in units of 1024 bytes, so a 4 here means 4096.
    const int block_size = static_cast<unsigned char>(good[5]) * 1024;
    ASSERT_GE(good.size(), header_size + 3 * block_size) << "the table needs several blocks";
    // Works on a copy, so each case carries exactly one change and good stays whole for the next.
    auto with_byte = [&good](int at, char value) {
        QByteArray bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Writes low byte first, as the file stores it: 999 is 0x03E7 and goes in as E7 03.
    auto with_u16 = [&good](qsizetype at, int value) {
        QByteArray bytes = good;
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
        return bytes;
    };
    // The field descriptions: type and length of each field, in order.
    const qsizetype fields_at = good.left(header_size).indexOf(QByteArray("\x01\x28\x01\x0c", 4));
    // indexOf gives -1 when the pattern is not found. The four bytes are type and length of the
    // first two columns, alpha 40 and alpha 12; if AlphaColumns begins differently, this stops the
    // test before a wrong byte is changed.
    ASSERT_GT(fields_at, 0);
    // A block begins with the number of the next one, counted from 1. Writing 1 at header_size +
    // block_size makes the second block point back to the first, a circle; 999 in the first block
    // points far past the end. The cut inside the blocks keeps the first block whole and 100 bytes
    // of the second.
    const std::pair<const char*, QByteArray> cases[] = {
        // A 40-byte text field said to be a currency, a number, a timestamp,
        // a short: their values are 8 or 2 bytes long.
        {"type byte 0x05 on a long field", with_byte(fields_at, 0x05)},
        {"type byte 0x06 on a long field", with_byte(fields_at, 0x06)},
        {"type byte 0x15 on a long field", with_byte(fields_at, 0x15)},
        {"type byte 0x03 on a long field", with_byte(fields_at, 0x03)},
        {"key byte 0x26", with_byte(0x26, 0x17)},
        {"key byte 0x5D", with_byte(0x5D, 0x42)},
        {"cut to 58 bytes", good.left(58)},
        {"cut to 0x90 bytes", good.left(0x90)},
        {"cut inside the header", good.left(header_size - 1)},
        {"cut inside the blocks", good.left(header_size + block_size + 100)},
        {"block chain in a circle", with_u16(header_size + block_size, 1)},
        {"block chain out of the file", with_u16(header_size, 999)},
        {"more records than blocks hold", with_u16(0x06, 60000)},
        {"record size off", with_u16(0x00, 17)},
        {"field count off", with_u16(0x21, 200)},
    };
    // Imports bytes as a table: refused as damaged within limit_ms, nothing left.
    auto refused_as_damaged = [this](const QByteArray& bytes, int limit_ms) {
        // The same file serves every case; Truncate makes sure that a short one, such as the 58
        // bytes, does not keep the tail of the one before.
        QFile file(path("kaputt.db"));
        // An ASSERT in a lambda leaves only the lambda, which must return void for it; the test
        // itself goes on with the next case.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        QElapsedTimer timer;
        timer.start();
        // The target lies two folders deep, so a refused import has to take away both. The check
        // below looks at the upper one, which covers the lower.
        const QString error = ErrorOf(
            [&] { ImportParadoxTable(path("kaputt.db"), path("neu/sub"), std::nullopt, true); });
        EXPECT_LT(timer.elapsed(), limit_ms);
        EXPECT_TRUE(error.contains(QStringLiteral("beschädigt"))) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("neu"))) << "the import left a folder behind";
    };
    for (const auto& [what, bytes] : cases) {
        // Adds the name of the case to failures inside the lambda, which would otherwise report
        // the same line for each.
        SCOPED_TRACE(what);
        refused_as_damaged(bytes, 5000);
    }
    // An encrypted table whose key was damaged: pxlib would never come back
    // from it; the reader is stopped after a few seconds without progress.
    const QString encrypted = kFixtures + QStringLiteral("/other/encrypted.db");
    // Without the shared files only this part is left out; the cases above and the checks below
    // still run.
    if (QFile::exists(encrypted)) {
        QByteArray bytes = ReadFileBytes(encrypted);
        // Exclusive or with a value other than zero changes the byte whatever it was before, so
        // the key is certain to differ.
        bytes[0x5C] = static_cast<char>(bytes[0x5C] ^ 0x55);
        refused_as_damaged(bytes, 6000);
    }
    // A target that cannot be made is named with the reason, never the
    // import's own temporary file.
    const QString below_a_file = path("gut.db") + QStringLiteral("/neu");
    // The target would lie below gut.db, which is a file, so the system answers ENOTDIR, number 20
    // on Linux. Comparing the whole message keeps any other path out of it.
    EXPECT_EQ(ErrorOf([&] { ImportParadoxTable(path("gut.db"), below_a_file); }),
              QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden: ein Teil des Pfads "
                             "ist kein Verzeichnis (Fehler 20).")
                  .arg(below_a_file));
    // The undamaged table still arrives whole.
    EXPECT_EQ(ImportParadoxTable(path("gut.db"), path("neu")).written, 250);
}

// A reader that hangs (here a program that only sleeps) is stopped within
// its time, and a read whose table is not the one checked (its head names
// another number of fields) is refused: neither keeps the import waiting.
// The reader is a program of its own, never a copy of this process.
TEST_F(ParadoxImportTest, AHangingOrWrongReaderIsStoppedAndRefused) {
    WriteParadoxTable(path("alt.db"), 850, AlphaColumns(),
                      {{"Abel", "", "", "", "", "", "", "", "", "", "1"},
                       {"Berg", "", "", "", "", "", "", "", "", "", "2"}});
    const ParadoxCheckResult check = CheckParadoxFile(path("alt.db"));
    // Must hold before *check.layout is used below; if the check found damage, its text is
    // printed.
    ASSERT_TRUE(check.layout) << check.damage.toStdString();
    // exec puts sleep in the place of the shell, so stopping the started process stops the
    // sleeping itself and leaves no child running.
    ASSERT_TRUE(WriteFileBytes(path("haengt.sh"), "#!/bin/sh\nexec sleep 30\n"));
    // The shell needs to read the script as well as the system to execute it, hence both
    // permissions.
    ASSERT_TRUE(QFile::setPermissions(path("haengt.sh"), QFile::ReadOwner | QFile::ExeOwner));
    ParadoxReading hanging;
    hanging.program = path("haengt.sh");
    hanging.limits.wall_ms = 500;
    QElapsedTimer timer;
    timer.start();
    QString error = ErrorOf([&] { ReadParadoxTable(path("alt.db"), *check.layout, hanging); });
    EXPECT_TRUE(error.contains(QStringLiteral("ist beschädigt"))) << error.toStdString();
    // Well above the 500 ms limit to allow for a busy machine, yet far below the 30 seconds the
    // program would sleep.
    EXPECT_LT(timer.elapsed(), 2000);

    // A copy that claims twelve fields while the table has eleven; the checked layout stays as it
    // was for the last line.
    ParadoxLayout other = *check.layout;
    other.fields += 1;
    error = ErrorOf([&] { ReadParadoxTable(path("alt.db"), other); });
    EXPECT_TRUE(error.contains(QStringLiteral("ist beschädigt"))) << error.toStdString();
    // The values lie in one flat list, two records of eleven fields each. That the true layout is
    // accepted shows the refusal above was due to the field count.
    EXPECT_EQ(ReadParadoxTable(path("alt.db"), *check.layout).values.size(), 2u * 11u);
}

TEST_F(ParadoxImportTest, RefusalsLeaveNoStoreBehind) {
    // A field of the store whose type cannot be read as text.
    WriteParadoxTable(path("memo.db"), 1252,
                      {{"Emp_Name", pxfAlpha, 20}, {"Zweck", pxfMemoBLOb, 11}}, {{"Abel", ""}});
    EXPECT_EQ(ErrorOf([&] { ImportParadoxTable(path("memo.db"), path("neu")); }),
              QStringLiteral("Das Feld Zweck hat den Typ Memo, der nicht als Text übernommen "
                             "werden kann."));
    EXPECT_TRUE(FilesIn(path("neu")).isEmpty());

    // Not a Paradox table at all.
    QFile text(path("text.db"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Name;Konto\nAbel;1\n");
    text.close();
    EXPECT_EQ(ErrorOf([&] { ImportParadoxTable(path("text.db"), path("neu")); }),
              QStringLiteral("Die Datei %1 ist keine Paradox-Tabelle, oder sie ist beschädigt. "
                             "Bitte die Tabelle DATEN.DB des alten Programms angeben.")
                  .arg(path("text.db")));
    EXPECT_TRUE(FilesIn(path("neu")).isEmpty());

    // A missing file and a folder, in German with the reason.
    EXPECT_EQ(ErrorOf([&] { ImportParadoxTable(path("fehlt.db"), path("neu")); }),
              QStringLiteral("Die Tabelle %1 kann nicht gelesen werden: die Datei oder das "
                             "Verzeichnis gibt es nicht (Fehler 2).")
                  .arg(path("fehlt.db")));
    EXPECT_TRUE(ErrorOf([&] {
                    ImportParadoxTable(tmp_.path(), path("neu"));
                }).startsWith(tmp_.path() + QStringLiteral(" ist ein Verzeichnis.")));

    // An existing store is never replaced.
    WriteParadoxTable(path("alt.db"), 850, AlphaColumns(), {});
    WriteStore(path("voll"), {NameIdent(QStringLiteral("Abel"), QStringLiteral("1"))});
    // Kept as bytes, because a store that was rewritten with the same records would still look
    // equal if only its records were compared.
    const QByteArray before = ReadFileBytes(StoreFilePath(path("voll")));
    EXPECT_TRUE(ErrorOf([&] {
                    ImportParadoxTable(path("alt.db"), path("voll"));
                }).contains(QStringLiteral("existiert bereits")));
    EXPECT_EQ(ReadFileBytes(StoreFilePath(path("voll"))), before);
    // The refused import must not leave a working file next to the existing store either.
    EXPECT_EQ(FilesIn(path("voll")), QStringList{QStringLiteral("DATEN.DB")});
}

// The import makes the folders above the new table as create does, and takes
// them away again when it fails; an old table it may not read says so.
TEST_F(ParadoxImportTest, MissingFoldersAreMadeAndRefusalsGiveTheRealReason) {
    WriteParadoxTable(path("alt.db"), 850, AlphaColumns(),
                      {{"A", "", "", "", "", "", "", "", "", "", "1"}});
    EXPECT_EQ(ImportParadoxTable(path("alt.db"), path("a/b/c")).written, 1);
    EXPECT_TRUE(QFile::exists(path("a/b/c/DATEN.DB")));

    // Only Ident is there and consent to missing fields is not given, so the import is refused.
    WriteParadoxTable(path("fremd.db"), 850, {{"Ident", pxfAlpha, 10}}, {{"1"}});
    EXPECT_FALSE(ErrorOf([&] { ImportParadoxTable(path("fremd.db"), path("x/y/z")); }).isEmpty());
    // Looking at the topmost folder is enough: if x is gone, y and z are too.
    EXPECT_FALSE(QFileInfo::exists(path("x")));

    QDir().mkdir(path("geheim"));
    QFile::copy(path("alt.db"), path("geheim/alt.db"));
    // Locks the folder, not the table, so the path to alt.db is closed. This has to come after the
    // copy, which still needs to write there.
    QFile::setPermissions(path("geheim"), QFileDevice::Permissions());
    const QString locked = ErrorOf([&] { ImportParadoxTable(path("geheim/alt.db"), path("n")); });
    // Given back before anything is checked, since the temporary folder could not be cleared with
    // a locked one inside.
    QFile::setPermissions(path("geheim"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {  // root reads it all the same
        EXPECT_EQ(locked, QStringLiteral("Die Tabelle %1 kann nicht gelesen werden: keine "
                                         "Berechtigung (Fehler 13).")
                              .arg(path("geheim/alt.db")));
    }
}

// What an import that died was making is cleared away by the next one; what
// a running one makes is left alone.
TEST_F(ParadoxImportTest, LeftOversOfADeadImportAreRemoved) {
    WriteParadoxTable(path("alt.db"), 850, AlphaColumns(),
                      {{"A", "", "", "", "", "", "", "", "", "", "1"}});
    // The folder has to exist beforehand, because the left-over files are placed in it before the
    // import runs.
    QDir().mkpath(path("neu"));
    // A process number far above any the system hands out.
    const QStringList dead = {".DATEN.DB.import-99999999", ".DATEN.DB.import-99999999-journal"};
    const QString alive = QStringLiteral(".DATEN.DB.import-1");  // init runs as long as the system
    for (const QString& name : dead + QStringList{alive}) {
        ASSERT_TRUE(WriteFileBytes(path("neu") + u'/' + name, "halb"));
    }
    EXPECT_EQ(ImportParadoxTable(path("alt.db"), path("neu")).written, 1);
    // The dot sorts before the D, so the hidden file comes first. The extra parentheses are needed
    // because the macro would otherwise take the comma inside the braces as the start of another
    // argument.
    EXPECT_EQ(FilesIn(path("neu")), (QStringList{alive, QStringLiteral("DATEN.DB")}));
}

TEST_F(ParadoxImportTest, AnEmptyTableGivesAnEmptyStore) {
    WriteParadoxTable(path("alt.db"), 850, AlphaColumns(), {});
    const ImportResult result = ImportParadoxTable(path("alt.db"), path("neu"));
    EXPECT_EQ(result.read, 0);
    EXPECT_EQ(result.written, 0);
    // Opening the result shows that it is a usable store without records, not just a file of the
    // right name.
    PaymentTable table;
    table.Open(path("neu"));
    EXPECT_EQ(table.RecordCount(), 0);
}

TEST_F(ParadoxImportTest, CodePageZeroMeans437AndCanBeOverridden) {
    // Byte 0x94 is ö in both code pages, but 0x9B is ¢ in 437 and ø in 850, so only the last
    // character tells which page was used.
    WriteParadoxTable(path("alt.db"), 0, {{"Emp_Name", pxfAlpha, 20}}, {{"K\x94nig \x9B"}});
    EXPECT_EQ(ImportParadoxTable(path("alt.db"), path("a"), std::nullopt, true).codepage, 437);
    EXPECT_EQ(ReadStore(path("a"))[0][PaymentField::Emp_Name], QStringLiteral("König ¢"));
    // The number given in the call goes before the one in the table. It needs a folder of its own,
    // as the store in a would not be replaced.
    EXPECT_EQ(ImportParadoxTable(path("alt.db"), path("b"), 850, true).codepage, 850);
    EXPECT_EQ(ReadStore(path("b"))[0][PaymentField::Emp_Name], QStringLiteral("König ø"));
    EXPECT_TRUE(ErrorOf([&] {
                    ImportParadoxTable(path("alt.db"), path("c"), 932, true);
                }).contains(QStringLiteral("nicht unterstützt")));
}

TEST_F(ParadoxImportTest, TablesOfOtherProgramsAreReadWhole) {
    if (!QFile::exists(kFixtures)) {
        GTEST_SKIP() << "the old program's tables are not in " << kFixtures.toStdString()
                     << " (a checkout without the shared test files)";
    }
    const std::pair<const char*, int> tables[] = {
        {"country.db", 18},    {"empty.db", 0},  {"AREACODES.DB", 370}, {"CONTACTS.DB", 55},
        {"CUSTOMER.DB", 28},   {"date4.db", 3},  {"long.db", 3},        {"encrypted.db", 4},
        {"TypSammlung.DB", 5}, {"MEMBRE.DB", 6}, {"ORDERS.DB", 224},    {"ZIPCODES.DB", 43185},
        {"of.db", 2197},
    };
    // Each table gets a folder named after it, so the imports do not run into each other's stores.
    for (const auto& [name, records] : tables) {
        const QString dir = tmp_.filePath(QString::fromLatin1(name));
        const ImportResult result =
            ImportParadoxTable(kFixtures + QStringLiteral("/other/") + QString::fromLatin1(name),
                               dir, std::nullopt, true);
        EXPECT_EQ(result.read, records) << name;
        EXPECT_EQ(result.written, records) << name;
        // None of the eleven store fields occurs in these tables. The records arrive with every
        // field empty and must still be counted and written, not dropped as blank.
        EXPECT_EQ(result.missing_fields.size(), 11) << name;
    }
    // Field names are text in the code page too.
    const ImportResult german = ImportParadoxTable(
        kFixtures + QStringLiteral("/other/TypSammlung.DB"), path("ts"), std::nullopt, true);
    // The ä comes out right only if field names are converted as the values are; the plain letters
    // would not show it.
    EXPECT_TRUE(german.skipped_fields.contains(QStringLiteral("Währung")));
    const ImportResult cyrillic =
        ImportParadoxTable(kFixtures + QStringLiteral("/other/of.db"), path("of"), 866, true);
    // Whole names, letter for letter: a wrong code page would still give
    // Cyrillic-looking letters, but not these words.
    EXPECT_EQ(
        cyrillic.skipped_fields.mid(0, 4),
        (QStringList{QStringLiteral("Инвентарный номер"), QStringLiteral("Группа для переоценки"),
                     QStringLiteral("Код по ОКОФ"), QStringLiteral("Наименование")}))
        << cyrillic.skipped_fields.join(u',').toStdString();
    EXPECT_TRUE(cyrillic.skipped_fields.contains(QStringLiteral("Норма износа %")));
}

TEST_F(ParadoxImportTest, TheCommandTellsWhatItReadAndWrote) {
    WriteParadoxTable(path("alt.db"), 850, AlphaColumns(),
                      {{"A", "", "", "", "", "", "", "", "", "", "1"},
                       {"B", "", "", "", "", "", "", "", "", "", "2"}});
    QProcess process;
    // Puts the error output into the same text, so that a failing run shows its reason in the
    // messages below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(UEBERWEIS_DB),
                  {QStringLiteral("import"), path("alt.db"), path("neu"),
                   QStringLiteral("--codepage"), QStringLiteral("850")});
    // The exit code means nothing until the program has ended. This also fails if the program
    // could not be started.
    ASSERT_TRUE(process.waitForFinished(30000));
    // The output has to be read as UTF-8, or the ä in Datensätze would not match.
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Gelesen: 2 Datensätze"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Geschrieben: 2 Datensätze")));
}

}  // namespace
