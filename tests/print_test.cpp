/*
 * Checks the payment form as the exact bytes a printer would get, from page layout and amount
 * rules to character conversion and output errors. The fixture prints into a file in a temporary
 * directory, reads it back and keeps the returned warning, so a refused form shows as a warning
 * with no file. Expected pages are put together from shared head and middle pieces with the amount
 * text between them. The number rule, the form preparation and the character set are also tested
 * on their own. One test starts a separate sender process, because that process needs a library
 * search path of its own.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "AppError.h"
#include "Money.h"
#include "PaymentRecord.h"
#include "PrintJob.h"
#include "PrinterCharset.h"
#include "TestSupport.h"

#include <unistd.h>

namespace {

QByteArray Repeat(const QByteArray& bytes, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i) {
        out += bytes;
    }
    return out;
}

QByteArray Spaces(int n) {
    return QByteArray(n, ' ');
}

// An empty line of the form is one space before CR LF, not a bare line end. These constants are
// built at start-up in the order they stand, so kBlank and kMargin must stay above the page pieces
// made from them.
const QByteArray kBlank(" \r\n");
const QByteArray kMargin = Spaces(8);

// Only the amount varies. The other printed values appear again as literal text in kFullHead,
// kFullMiddle and kDateLine, so a change here needs the same change there. The Ident "42" is not
// on the expected page.
PaymentRecord FullRecord(const QString& betrag) {
    return MakeRecord({"Müller GmbH", "1234567890", "37040044", "Commerzbank Köln", betrag,
                       "R-2026-17", "Rechnung 4711", "Straßenbau Ost", "9876543", "15.12.2026",
                       "42"});
}

// Everything up to and including the line of the holder's account.
const QByteArray kFullHead =
    Repeat(kBlank, 4) + "\x1b\x33\x02" + Repeat(kBlank, 18) + "\x1b\x40" + kMargin +
    "M\x81ller GmbH\r\n" + kBlank + kMargin + "1234567890" + Spaces(28) + "37040044\r\n" + kBlank +
    kMargin + "Commerzbank K\x94ln\r\n" + kBlank + kMargin + Spaces(22) + "EUR" + Spaces(4);
// Starts with the line end of the amount line, because the head stops right after "EUR" and four
// spaces and each test puts its amount in between. The literal is split after \xE1 because the "e"
// that follows is a hex digit and would be read as part of the escape.
const QByteArray kFullMiddle = "\r\n" + kBlank + kMargin + "R-2026-17\r\n" + kBlank + kMargin +
                               "Rechnung 4711\r\n" + kBlank + kMargin +
                               "Stra\xE1"
                               "enbau Ost\r\n" +
                               kBlank + kMargin + "9876543\r\n";
// The date line has no margin of its own: 70 spaces put a ten-character date exactly into columns
// 71 to 80.
const QByteArray kDateLine = Spaces(70) + "15.12.2026\r\n";

class PrintJobTest : public ::testing::Test {
  protected:
    // The file of an earlier call is removed first. Otherwise a refused print would leave the old
    // page in place, and the checks for an empty or absent output would look at the wrong run.
    QByteArray Print(const PaymentRecord& record) {
        QFile::remove(device());
        warning_ = PrintJob(record, device());
        return ReadFileBytes(device());
    }
    QString device() const { return tmp_.filePath(QStringLiteral("lpt.prn")); }

    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // directory and no output file.
    QTemporaryDir tmp_;
    // Holds the outcome of the latest Print call, empty when the form went out. A test that calls
    // PrintJob directly does not set it.
    std::optional<PrintWarning> warning_;
};

// The whole amount ends at the 22nd place after the margin: 17 spaces and "*1234" make 22, then
// five spaces and the cents. The words are five columns of seven characters for the last five
// places, so 1234 leaves the first column as "--".
TEST_F(PrintJobTest, WorkedExampleByteForByte) {
    const QByteArray expected = kFullHead + "1234,56" + kFullMiddle + Repeat(kBlank, 6) +
                                kDateLine + kMargin + Spaces(17) + "*1234" + Spaces(5) + "56\r\n" +
                                kBlank + kMargin + Spaces(10) +
                                "--     ein    zwei   drei   vier   " + "\f";
    EXPECT_EQ(Print(FullRecord(QStringLiteral("1234,56"))), expected);
    EXPECT_FALSE(warning_);
}

struct AmountCase {
    const char* betrag;
    QByteArray amount_text;  // after the margin
    QByteArray words;        // after the margin and 10 spaces
};

// The cases pin the edges of both amount lines. Cents of 00 print as "--". The star and 21 digits
// just fill the 22 places, and with 22 digits the line grows to the right instead of losing a
// digit. Only the last five places are spelled out, so 123456 starts at "zwei". In "1.234" the dot
// takes one of those five places but prints nothing, which is why four words stand there without a
// leading "--".
TEST_F(PrintJobTest, AmountLinesAndWords) {
    const AmountCase cases[] = {
        {"100,00", Spaces(18) + "*100" + Spaces(5) + "--", "--     --     ein    null   null   "},
        {"5,00", Spaces(20) + "*5" + Spaces(5) + "--", Repeat("--     ", 4) + "f\x81nf   "},
        {"123456,78", Spaces(15) + "*123456" + Spaces(5) + "78",
         "zwei   drei   vier   f\x81nf   sechs  "},
        {"1.234,00", Spaces(16) + "*1.234" + Spaces(5) + "--", "ein    zwei   drei   vier   "},
        {"123456789012345678901,07", "*123456789012345678901" + Spaces(5) + "07",
         "sieben acht   neun   null   ein    "},
        {"1234567890123456789012.99", "*1234567890123456789012" + Spaces(5) + "99",
         "acht   neun   null   ein    zwei   "},
    };
    for (const AmountCase& c : cases) {
        const QByteArray expected = kFullHead + c.betrag + kFullMiddle + Repeat(kBlank, 6) +
                                    kDateLine + kMargin + c.amount_text + "\r\n" + kBlank +
                                    kMargin + Spaces(10) + c.words + "\f";
        EXPECT_EQ(Print(FullRecord(QString::fromLatin1(c.betrag))), expected) << c.betrag;
        EXPECT_FALSE(warning_) << c.betrag;
    }
}

// Without an amount the page ends after the holder's account: the six blank lines, the date line
// and both amount lines are all left out, and the form feed follows directly.
TEST_F(PrintJobTest, EmptyAmountLeavesTheSecondSectionEmpty) {
    EXPECT_EQ(Print(FullRecord(QString())), kFullHead + kFullMiddle + "\f");
}

TEST_F(PrintJobTest, EmptyRecordPrintsEmptyFieldsAndAFormFeed) {
    ASSERT_FALSE(PrintJob(PaymentRecord(), device()));
    // Fixed text and padding stay even when every field is empty: the account still takes its 38
    // columns before the empty bank code, and "EUR" is still printed.
    const QByteArray expected =
        Repeat(kBlank, 4) + "\x1b\x33\x02" + Repeat(kBlank, 18) + "\x1b\x40" + kMargin + "\r\n" +
        kBlank + kMargin + Spaces(38) + "\r\n" + kBlank + kMargin + "\r\n" + kBlank + kMargin +
        Spaces(22) + "EUR" + Spaces(4) + "\r\n" + kBlank + kMargin + "\r\n" + kBlank + kMargin +
        "\r\n" + kBlank + kMargin + "\r\n" + kBlank + kMargin + "\r\n\f";
    EXPECT_EQ(ReadFileBytes(device()), expected);
}

// The account column is 38 wide. Forty digits are cut to 38, and the bank code follows with no
// gap, so it still starts where it does for a short account. The emoji is two UTF-16 units in the
// QString but must give a single "?", or the rest of the line would shift.
TEST_F(PrintJobTest, LongAccountIsCutAndOddCharactersKeepTheirColumn) {
    PaymentRecord record = FullRecord(QString());
    record[PaymentField::Emp_Konto] = QString(40, u'1');
    record[PaymentField::Emp_Name] = QStringLiteral("Ωmega € łódź 😀!");
    const QByteArray out = Print(record);
    EXPECT_TRUE(out.contains(kMargin + QByteArray(38, '1') + "37040044\r\n"));
    // Ω is in the printer's set; €, ł, ź and the emoji are not: one "?" each.
    EXPECT_TRUE(out.contains(kMargin + "\xEAmega ? ?\xA2"
                                       "d? ?!\r\n"));
}

// Positions count from 1 over the whole amount text. The separator is expected third from the end,
// so "1234" fails at its "2" and "1234,5" at its "4". A fault in the part before it is reported
// where it stands, as with the "a" in "12a4,00". A bare sign fails just behind itself, so "-,00"
// gives 2.
TEST_F(PrintJobTest, UnfitAmountsPrintNothingAndNameThePosition) {
    const std::pair<const char*, int> cases[] = {
        {"12a4,00", 3}, {",50", 1},  {"1234", 2},  {"5,0x", 4},    {"1234,5", 4},
        {"5", 1},       {"-,00", 2}, {"1e,00", 3}, {"12,3,45", 3}, {"1 000,00", 2},
    };
    for (const auto& [betrag, position] : cases) {
        EXPECT_TRUE(Print(FullRecord(QString::fromLatin1(betrag))).isEmpty()) << betrag;
        ASSERT_TRUE(warning_) << betrag;
        EXPECT_EQ(warning_->Text(), QStringLiteral("Error at position: %1").arg(position))
            << betrag;
        // An empty read alone could also mean an empty file; this shows that the output was not
        // even created.
        EXPECT_FALSE(QFile::exists(device())) << betrag;
    }
}

// Each line holds what fits before column 80: the longest value prints whole,
// one more character and nothing is written, not even the output opened.
TEST_F(PrintJobTest, FieldsTooLongForTheFormPrintNothing) {
    struct Case {
        PaymentField field;
        const char* name;
        int most;
    };
    // Each limit is what remains of 80 columns. After the margin of 8 that is 72; the bank code
    // also loses the 38 of the account, leaving 34. The date starts after 70 columns, leaving 10.
    // The amount follows 8 + 22 spaces, "EUR" and 4 more spaces, leaving 43.
    const Case cases[] = {
        {PaymentField::Emp_Name, "Empfänger", 72},
        {PaymentField::Emp_Bankleitz, "Bankleitzahl", 34},
        {PaymentField::Emp_Inst, "Kreditinstitut", 72},
        {PaymentField::Kunden_Ref, "Kunden-Referenznummer", 72},
        {PaymentField::Zweck, "Verwendungszweck", 72},
        {PaymentField::Inhaber, "Kontoinhaber", 72},
        {PaymentField::Konto, "Konto-Nr. des Kontoinhabers", 72},
        {PaymentField::Leer, "Datum", 10},
        {PaymentField::Betrag, "Betrag", 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int length : {c.most, c.most + 1}) {
            // A valid amount is needed even when another field is measured, since without one the
            // date line would not be printed and its limit would not be tested.
            PaymentRecord record = FullRecord(QStringLiteral("1,00"));
            // Umlauts count as one character, as they print.
            record[c.field] = c.field == PaymentField::Betrag
                                  ? QString(length - 3, u'1') + QStringLiteral(",00")
                                  : QString(length, u'ü');
            QByteArray bytes = Print(record);
            if (length == c.most) {
                EXPECT_FALSE(warning_);
                EXPECT_EQ(bytes.count('\f'), 1);
                // The form's ESC codes take no room on the paper.
                bytes.replace("\x1b@", "").replace("\x1b\x33\x02", "");
                // Splitting at the line feed leaves the carriage return on each piece, hence one
                // byte more than the paper's columns.
                for (const QByteArray& line : bytes.split('\n')) {
                    EXPECT_LE(line.size(), 81) << line.toStdString();  // 80 and the CR
                }
            } else {
                ASSERT_TRUE(warning_);
                EXPECT_EQ(warning_->Text(),
                          QStringLiteral("%1 ist zu lang für das Formular: höchstens %2 Zeichen.")
                              .arg(QString::fromUtf8(c.name))
                              .arg(c.most));
                EXPECT_FALSE(QFile::exists(device()));
            }
        }
    }
    // Without an amount there is no date line, so the date is not measured.
    PaymentRecord no_amount = FullRecord(QString());
    no_amount[PaymentField::Leer] = QString(30, u'1');
    EXPECT_FALSE(Print(no_amount).isEmpty());
    EXPECT_FALSE(warning_);
}

// Field text never drives the printer: a tab is a space, every other control
// character a "?", one byte each; the stored value stays as it was.
TEST_F(PrintJobTest, ControlCharactersInFieldsArePrintedHarmlessly) {
    // The ESC becomes "?" but the "@" after it is an ordinary character and stays, so the pair can
    // no longer reset the printer. Counting form feeds and ESC bytes over the whole page then
    // shows that only the form's own codes are left.
    PaymentRecord record = FullRecord(QStringLiteral("1,00"));
    record[PaymentField::Emp_Name] = QStringLiteral("A\fB\x1b@C\tD\nE\rF\x7fG\x01H");
    record[PaymentField::Zweck] = QStringLiteral("André");
    const QByteArray out = Print(record);
    EXPECT_TRUE(out.contains(kMargin + "A?B?@C D?E?F?G?H\r\n"));
    EXPECT_TRUE(out.contains(kMargin + "Andr\x82\r\n"));
    EXPECT_EQ(out.count('\f'), 1);
    EXPECT_TRUE(out.endsWith('\f'));
    EXPECT_EQ(out.count('\x1b'), 2);  // the form's own ESC 3 and ESC @
}

// The result is the 1-based position of the first character that does not fit, or nothing for an
// acceptable number. Text that stops too early fails one past its end: "1e" gives 3 and an empty
// text 1. Leading spaces, a sign, a dot at either end and an exponent are accepted. A comma is
// not, so "1,5" fails at 2.
TEST(AmountCheck, NumberRule) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"", 1},
        {"123", std::nullopt},
        {"  -12", std::nullopt},
        {"+", 2},
        {"  ", 3},
        {"1.", std::nullopt},
        {"1.5e3", std::nullopt},
        {"1e", 3},
        {"1e+", 4},
        {"1e+x", 4},
        {"1.2.3", 4},
        {".5", std::nullopt},
        {"1E-07", std::nullopt},
        {"12a4", 3},
        {"1,5", 2},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(NumberRuleFailure(text), expected) << text;
    }
}

// The numbers are the system's errno values: 2 for a missing directory, 28 for a full device and
// 21 for a directory used as a file. /dev/full can be opened and fails only on writing, so this
// case covers errors that come after a successful open.
TEST_F(PrintJobTest, OutputFailuresRaiseTheSystemError) {
    const std::pair<QString, QString> cases[] = {
        {tmp_.filePath(QStringLiteral("fehlt/lpt")), QStringLiteral("E/A-Fehler 2")},
        {QStringLiteral("/dev/full"), QStringLiteral("E/A-Fehler 28")},
        {tmp_.path(), QStringLiteral("E/A-Fehler 21")},
    };
    for (const auto& [device, message] : cases) {
        try {
            PrintJob(FullRecord(QStringLiteral("1,00")), device);
            ADD_FAILURE() << device.toStdString();
        } catch (const AppError& error) {
            EXPECT_EQ(error.Message(), message);
        }
    }
}

// On a computer without the print service's library, a device or file fails
// with its own error, and only a queue is refused for the missing service.
TEST(PrintWithoutCups, DevicesAndFilesKeepTheirOwnErrors) {
    QTemporaryDir tmp;
    // An unloadable libcups.so.2 that the loader finds first.
    ASSERT_TRUE(WriteFileBytes(tmp.filePath(QStringLiteral("libcups.so.2")), "not a library"));
    QDir(tmp.path()).mkdir(QStringLiteral("nur-lesen"));
    QFile::setPermissions(tmp.filePath(QStringLiteral("nur-lesen")),
                          QFile::ReadOwner | QFile::ExeOwner);
    // Root may write into a directory without write permission, so for root the same case has to
    // succeed instead of failing with error 13.
    const bool as_root = ::geteuid() == 0;

    struct Case {
        QString setting;
        int exit_code;
        QString message_start;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("/dev/lp9"), 1,
         QStringLiteral("E/A-Fehler 2: Den Druckeranschluss /dev/lp9 gibt es an diesem Rechner "
                        "nicht.")},
        {tmp.filePath(QStringLiteral("fehlt/drucker.prn")), 1, QStringLiteral("E/A-Fehler 2")},
        {tmp.filePath(QStringLiteral("nur-lesen/drucker.prn")), as_root ? 0 : 1,
         as_root ? QString() : QStringLiteral("E/A-Fehler 13")},
        {tmp.filePath(QStringLiteral("drucker.prn")), 0, QString()},
        {QStringLiteral("Nadel"), 1,
         QStringLiteral("An diesem Rechner ist kein Druckdienst (CUPS) eingerichtet")},
    };
    for (const Case& c : cases) {
        QProcess sender;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The loader reads this variable when a process starts, so the broken library can only
        // take effect in a new process, not in the running test.
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"), tmp.path());
        sender.setProcessEnvironment(environment);
        // A relative name would be created in the working directory. With the temporary directory
        // there, the last check can tell whether the queue name "Nadel" was wrongly written as a
        // file.
        sender.setWorkingDirectory(tmp.path());
        sender.start(QStringLiteral(FORM_SENDER), {c.setting});
        ASSERT_TRUE(sender.waitForFinished(30000));
        const QString message = QString::fromUtf8(sender.readAllStandardError());
        EXPECT_EQ(sender.exitCode(), c.exit_code)
            << c.setting.toStdString() << ": " << message.toStdString();
        EXPECT_TRUE(message.startsWith(c.message_start))
            << c.setting.toStdString() << ": " << message.toStdString();
        if (c.setting != QStringLiteral("Nadel")) {
            EXPECT_FALSE(message.contains(QStringLiteral("libcups"))) << message.toStdString();
        }
    }
    EXPECT_EQ(ReadFileBytes(tmp.filePath(QStringLiteral("drucker.prn"))), "Form\r\n\f");
    EXPECT_FALSE(QFile::exists(tmp.filePath(QStringLiteral("Nadel"))));
}

// A value too long for the form shows as the printer would spoil it, unless
// it is far too long for any line: then the warning comes alone, at once.
TEST(PrepareForm, AFarTooLongValueGetsTheWarningWithoutAPage) {
    PaymentRecord record = FullRecord(QStringLiteral("1,00"));
    const std::pair<int, bool> cases[] = {
        {73, true}, {kLongestPreviewed, true}, {kLongestPreviewed + 1, false}, {1 << 20, false}};
    for (const auto& [length, drawn] : cases) {
        record[PaymentField::Zweck] = QString(length, u'x');
        const PreparedForm form = PrepareForm(record);
        ASSERT_TRUE(form.warning) << length;
        EXPECT_EQ(form.warning->Text(),
                  QStringLiteral("Verwendungszweck ist zu lang für das Formular: höchstens 72 "
                                 "Zeichen."));
        EXPECT_EQ(!form.bytes.isEmpty(), drawn) << length;
    }
}

// What each Windows-1252 byte of a field becomes on the printer.
TEST(PrinterCharset, EveryWindows1252ByteAsThePrinterGetsIt) {
    // Code page 437 of 0x80 to 0xFF, each position the printer byte of the
    // Windows-1252 byte at that place ("?": code page 437 has no such letter).
    const char* const upper =
        "???\x9F????????????"                             // 80-8F: only ƒ
        "????????????????"                                // 90-9F
        "\xFF\xAD\x9B\x9C?\x9D????\xA6\xAE\xAA???"        // A0-AF: § is a control code there
        "\xF8\xF1\xFD??\xE6?\xFA??\xA7\xAF\xAC\xAB?\xA8"  // B0-BF
        "????\x8E\x8F\x92\x80?\x90??????"                 // C0-CF
        "?\xA5????\x99?????\x9A??\xE1"                    // D0-DF
        "\x85\xA0\x83?\x84\x86\x91\x87\x8A\x82\x88\x89\x8D\xA1\x8C\x8B"  // E0-EF
        "?\xA4\x95\xA2\x93?\x94\xF6?\x97\xA3\x96\x81??\x98";             // F0-FF
    QByteArray expected;
    for (int b = 0; b < 0x80; ++b) {
        // ASCII passes; a tab is a space; other control bytes are "?".
        expected += b == '\t' ? ' ' : (b < 0x20 || b == 0x7F ? '?' : static_cast<char>(b));
    }
    expected += QByteArray(upper);
    // Guards the hand-written table: a miscounted entry would shift every later byte, and the loop
    // below would index past the end of a short one.
    ASSERT_EQ(expected.size(), 256);
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QByteArray converted = ToPrinterCharset(all);
    // The conversion must give one byte for each byte it gets, because the form's columns are
    // counted in characters.
    ASSERT_EQ(converted.size(), 256);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(static_cast<unsigned char>(converted[b]), static_cast<unsigned char>(expected[b]))
            << "Windows-1252 byte " << std::hex << b;
    }
    // The seven German letters as they always went.
    EXPECT_EQ(ToPrinterCharset(QStringLiteral("ÄÖÜäöüßé")),
              QByteArray("\x8E\x99\x9A\x84\x94\x81\xE1\x82"));
}

}  // namespace
