#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

#include "CalibrationPage.h"
#include "EscpPage.h"
#include "PageRenderer.h"
#include "PaymentForm.h"
#include "TestSupport.h"

namespace {

// 1/360 inch from inches, for positions computed by hand.
int Units(double inches) {
    return static_cast<int>(std::lround(inches * kUnitsPerInch));
}

// The first character placed at or after column (1-based) on the line at y.
const PlacedChar* At(const PrintedPage& page, int y, int column) {
    const PlacedChar* first = nullptr;
    for (const PlacedChar& c : page.chars) {
        if (c.y == y && c.x >= (column - 1) * kColumnWidth && (!first || c.x < first->x)) {
            first = &c;
        }
    }
    return first;
}

// The one "X" a stream prints, or nothing when there is none or more than one.
const PlacedChar* TheX(const std::vector<PlacedChar>& chars) {
    const PlacedChar* found = nullptr;
    for (const PlacedChar& p : chars) {
        if (p.ch == u'X') {
            if (found) {
                return nullptr;
            }
            found = &p;
        }
    }
    return found;
}

TEST(EscpPage, EveryLineOfTheFormLandsWhereThePaperExpectsIt) {
    const PaymentRecord record =
        MakeRecord({"Müller GmbH", "1234567890", "37040044", "Commerzbank Köln", "1234,56",
                    "R-2026-17", "Rechnung 4711", "Straßenbau Ost", "9876543", "15.12.2026", "42"});
    const auto pages = InterpretEscp(PaymentFormBytes(record));
    ASSERT_EQ(pages.size(), 1u);
    const PrintedPage& page = pages[0];

    // Four lines at 1/6 inch, then 18 at 2/180 inch: the payee line's top.
    const double first = 4.0 / 6 + 18 * 2.0 / 180;  // 0.8667 inch
    const double line = 1.0 / 6;
    struct Expect {
        const char* what;
        double y;  // inches from the top of the form
        double x;  // inches from the left edge
        char16_t first_char;
    };
    // The holder's account is line 14; its line end and six blank lines follow.
    const double date_y = first + 21 * line;
    const Expect expected[] = {
        {"payee", first, 0.8, u'M'},
        {"account", first + 2 * line, 0.8, u'1'},
        {"bank code", first + 2 * line, 4.6, u'3'},
        {"bank", first + 4 * line, 0.8, u'C'},
        {"EUR", first + 6 * line, 3.0, u'E'},
        {"amount", first + 6 * line, 3.7, u'1'},
        {"reference", first + 8 * line, 0.8, u'R'},
        {"purpose", first + 10 * line, 0.8, u'R'},
        {"holder", first + 12 * line, 0.8, u'S'},
        {"holder's account", first + 14 * line, 0.8, u'9'},
        {"date", date_y, 7.0, u'1'},
        {"amount with asterisk", date_y + line, 2.5, u'*'},
        {"words", date_y + 3 * line, 1.8, u'-'},
        {"second word", date_y + 3 * line, 2.5, u'e'},
        {"fifth word", date_y + 3 * line, 4.6, u'v'},
    };
    for (const Expect& e : expected) {
        const PlacedChar* c = At(page, Units(e.y), static_cast<int>(std::lround(e.x * 10)) + 1);
        ASSERT_NE(c, nullptr) << e.what;
        EXPECT_EQ(c->x, Units(e.x)) << e.what;
        EXPECT_EQ(c->ch, e.first_char) << e.what;
    }
    // The cents end in column 37.
    const PlacedChar* last_cent = At(page, Units(date_y + line), 37);
    ASSERT_NE(last_cent, nullptr);
    EXPECT_EQ(last_cent->x, Units(3.6));
    EXPECT_EQ(last_cent->ch, u'6');
    // The umlauts went out as code page 437 and come back as letters.
    EXPECT_EQ(At(page, Units(first), 10)->ch, u'ü');
    EXPECT_EQ(At(page, Units(first + 12 * line), 13)->ch, u'ß');
    EXPECT_FALSE(page.Overflows());
}

// An offset moves every character of the form by the same distance, in the
// printer's 1/180 inch, and the stream differs from today's only by the
// codes that move it.
TEST(EscpPage, AnOffsetMovesTheWholeFormAndAddsOnlyItsCodes) {
    const PaymentRecord record = MakeRecord({"Müller GmbH", "DE89370400440532013000", "COBADEFFXXX",
                                             "Commerzbank", "1234,56", "R-17", "Rechnung", "Büro",
                                             "DE02120300000000202051", "15.12.26", "42"});
    const QByteArray plain = PaymentFormBytes(record);
    const std::vector<PlacedChar> base = InterpretEscp(plain).at(0).chars;
    struct Case {
        FormOffset offset;
        int dx;  // in 1/360 inch
        int dy;
        QByteArray (*strip)(QByteArray);
    };
    const Case cases[] = {
        // 1.5 mm is 10.6/180 inch, so 11 steps.
        {{15, 0},
         22,
         0,
         [](QByteArray b) { return b.replace(QByteArray("\x1b\\\x0b\x00", 4), ""); }},
        {{-30, 0},
         -42,
         0,
         [](QByteArray b) { return b.replace(QByteArray("\x1b\\\xeb\xff", 4), ""); }},
        {{0, 20}, 0, 28, [](QByteArray b) { return b.mid(3); }},
        {{0, -20},
         0,
         -28,
         [](QByteArray b) {
             // The top feed's first lines closer (ESC 3 26), the rest fed after them.
             EXPECT_TRUE(b.startsWith("\x1b\x33\x1a")) << b.left(3).toHex().toStdString();
             b.remove(0, 3);
             return b.replace(QByteArray(" \r\n \r\n \r\n \r\n\x1bJ\x02"),
                              QByteArray(" \r\n \r\n \r\n \r\n"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset.right) + "/" + std::to_string(c.offset.down));
        const QByteArray moved = PaymentFormBytes(record, c.offset);
        EXPECT_EQ(c.strip(moved), plain);
        const std::vector<PlacedChar> chars = InterpretEscp(moved).at(0).chars;
        ASSERT_EQ(chars.size(), base.size());
        for (size_t i = 0; i < chars.size(); ++i) {
            EXPECT_EQ(chars[i].x, base[i].x + c.dx) << i;
            EXPECT_EQ(chars[i].y, base[i].y + c.dy) << i;
            EXPECT_EQ(chars[i].ch, base[i].ch) << i;
        }
    }
    // A form moved right has less room before the margin: the longest name
    // that fits is shorter by the columns the move takes.
    PaymentRecord longest = record;
    longest[PaymentField::Emp_Name] = QString(72, u'N');
    EXPECT_FALSE(FormLengthFailure(longest, {}));
    EXPECT_FALSE(FormLengthFailure(longest, {-30, 0}));
    const auto failure = FormLengthFailure(longest, {15, 0});
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure,
              QStringLiteral("Empfänger ist zu lang für das Formular: höchstens 71 Zeichen."));
    // So has a form for a printer that feeds as soon as a line is full.
    EXPECT_EQ(FormLengthFailure(longest, {0, 0, 24, FullLine::Feed}), failure);
}

// The calibration page puts its rows of X's where the form's fields go,
// moved as the forms are, and says which settings to change.
TEST(EscpPage, TheCalibrationPageShowsTheFieldsWhereTheFormHasThem) {
    const FormOffset offset{15, -20};
    const auto pages = InterpretEscp(CalibrationPageBytes(offset));
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PlacedChar> form =
        InterpretEscp(PaymentFormBytes(MakeRecord({"X"}), offset)).at(0).chars;
    ASSERT_FALSE(form.empty());
    EXPECT_EQ(pages[0].chars.front().x, form.front().x);
    EXPECT_EQ(pages[0].chars.front().y, form.front().y);
    EXPECT_EQ(pages[0].chars.front().ch, u'X');
    EXPECT_FALSE(pages[0].Wrapped());
    QString text;
    for (const PlacedChar& c : pages[0].chars) {
        text += QChar(c.ch);
    }
    EXPECT_TRUE(text.contains(QStringLiteral("VersatzRechts=15")));
}

TEST(EscpPage, ControlCodes) {
    // ESC "@" restores the spacing and leaves the head where it is; a line
    // feed also goes back to the left margin.
    auto pages = InterpretEscp("AB\x1b@CD\x1b\x33\x05\nE\x1b@\nF\x07G");
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PlacedChar> expected = {
        {0, 0, u'A'},  {36, 0, u'B'}, {72, 0, u'C'},  {108, 0, u'D'},
        {0, 10, u'E'}, {0, 70, u'F'}, {36, 70, u'G'},  // BEL is ignored
    };
    EXPECT_EQ(pages[0].chars, expected);

    // A form feed ends the page; the next starts at the top left corner.
    pages = InterpretEscp("A\r\n\x0c  B\x0c");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].chars, (std::vector<PlacedChar>{{72, 0, u'B'}}));

    pages = InterpretEscp("\x84\x94\x81\xE1\x8E\x99\x9A");
    QString letters;
    for (const PlacedChar& c : pages[0].chars) {
        letters += QChar(c.ch);
    }
    EXPECT_EQ(letters, QStringLiteral("äöüßÄÖÜ"));
}

// Where the head puts the character "X" after each stream, in 1/360 inch, on
// a 24-pin printer and on a 9-pin one (the same place unless given).
TEST(EscpPage, PositionsOfWrapsTabsFeedsAndSkippedSequences) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int x, y;
        Mark mark;
        int x9 = -1, y9 = -1;
    };
    const QByteArray eighty(80, 'a');
    const Case cases[] = {
        {"column 80 is the last", QByteArray(79, ' ') + "X", 79 * 36, 0, Mark::None},
        {"column 81 wraps to the next line", eighty + "X", 0, 60, Mark::Wrapped},
        {"a wrapped line stays marked after a space", eighty + " X", 36, 60, Mark::Wrapped},
        {"the wrap uses the current spacing", "\x1b\x33\x05" + eighty + "X", 0, 10, Mark::Wrapped,
         0, 8},
        {"tab to column 9", "\tX", 8 * 36, 0, Mark::None},
        {"tab from column 9 to 17", "ab\tcdefgh\tX", 16 * 36, 0, Mark::None},
        {"ESC J 30 feeds 30/180 inch", "\x1bJ\x1eX", 0, 60, Mark::None, 0, 50},
        {"ESC A 12 sets 12/60 inch", "\x1b\x41\x0c\nX", 0, 72, Mark::None, 0, 60},
        {"ESC 0 sets 1/8 inch", "\x1b\x30\nX", 0, 45, Mark::None},
        {"style codes are skipped", "\x1b\x45\x1b\x46\x1b\x34\x1b\x35\x1bP\x1bM\x1b\x67X", 0, 0,
         Mark::None},
        {"parameters are skipped",
         QByteArray("\x1b-\x01\x1bW\x01\x1bx\x01\x1bk\x00\x1bt\x01\x1bR\x02X", 19), 0, 0,
         Mark::None},
        {"ESC l 5 sets the left margin", "\x1bl\x05\r\nX", 5 * 36, 60, Mark::None},
        {"ESC Q 10 wraps after column 10", QByteArray("\x1bQ\x0a") + QByteArray(10, 'a') + "X", 0,
         60, Mark::Wrapped},
        {"ESC $ 60 0 goes to 1 inch", QByteArray("\x1b$\x3c\x00X", 5), 360, 0, Mark::None},
        {"ESC \\ 180 0 moves 1 inch on", QByteArray("ab\x1b\\\xb4\x00X", 7), 72 + 360, 0,
         Mark::None, 72 + 540, 0},
        {"LF alone goes back to the left margin", "abc\nX", 0, 60, Mark::None},
        {"VT too, from the left margin set",
         "\x1bl\x05"
         "abc\vX",
         5 * 36, 60, Mark::None},
        {"CAN drops the line's text and starts it again", "abc\x18X", 0, 0, Mark::None},
        {"a tab stop at the right margin is taken", "\x1bQ\x10\t\tX", 0, 60, Mark::Wrapped},
        {"one past it is ignored", "\x1bQ\x0c\t\tX", 8 * 36, 0, Mark::None},
        {"ESC D sets the stops", QByteArray("\x1b\x44\x03\x06\x00\t\tX", 8), 6 * 36, 0, Mark::None},
        {"in the pitch then set, kept after it", QByteArray("\x1bM\x1b\x44\x04\x00\x1bP\tX", 10),
         4 * 30, 0, Mark::None},
        {"a stop not past the one before is ignored",
         QByteArray("\x1b\x44\x05\x03\x07\x00\t\tX", 9), 7 * 36, 0, Mark::None},
        {"ESC Q counts columns of the pitch now set",
         QByteArray("\x1bM\x1bQ\x0a") + QByteArray(10, 'a') + "X", 0, 60, Mark::Wrapped},
        {"and keeps its place when the pitch changes",
         QByteArray("\x1bQ\x0a\x1bM") + QByteArray(12, 'a') + "X", 0, 60, Mark::Wrapped},
        {"ESC l too", "\x0f\x1bl\x0a\x12\r\nX", 10 * 21, 60, Mark::None},
        {"a margin closer than two columns is ignored", "\x1bQ\x01\x1bl\x4fX", 0, 0, Mark::None},
        {"ESC B sets vertical stops for VT", QByteArray("\x1b\x42\x02\x05\x00\v\vX", 8), 0, 300,
         Mark::None},
        {"ESC b is skipped with its stops", QByteArray("\x1b\x62\x01\x02\x05\x00\vX", 8), 0, 60,
         Mark::None},
        {"ESC SP adds 1/180 inch a step",
         "\x1b \x12"
         "abX",
         144, 0, Mark::None, 180, 0},
        {"1/120 inch in draft",
         "\x1bx0\x1b \x12"
         "abX",
         180, 0, Mark::None},
    };
    for (const Case& c : cases) {
        for (const int pins : {24, 9}) {
            const auto pages = InterpretEscp(c.bytes, {pins});
            ASSERT_EQ(pages.size(), 1u) << c.what;
            if (c.bytes.contains('\x18')) {
                EXPECT_EQ(pages[0].chars.size(), 1u) << c.what;  // a, b and c are gone
            }
            const auto& chars = pages[0].chars;
            const PlacedChar* x = TheX(chars);
            ASSERT_NE(x, nullptr) << c.what;
            EXPECT_EQ(x->x, pins == 9 && c.x9 >= 0 ? c.x9 : c.x) << c.what << " " << pins;
            EXPECT_EQ(x->y, pins == 9 && c.y9 >= 0 ? c.y9 : c.y) << c.what << " " << pins;
            EXPECT_EQ(x->mark, c.mark) << c.what;
            // Nothing but the letters a to h and the X: no parameter byte is drawn.
            for (const PlacedChar& p : chars) {
                EXPECT_TRUE(p.ch == u'X' || (p.ch >= u'a' && p.ch <= u'h')) << c.what;
            }
        }
    }
}

// A 9-pin printer counts ESC 3 and ESC J in 1/216 inch, ESC A in 1/72 and
// ESC \ in 1/120; a 24-pin one in 1/180, 1/60 and 1/180. Where "X" lands on
// each, in 1/360 inch (rounded where 1/216 inch falls between).
TEST(EscpPage, NineAndTwentyFourPinPrintersCountTheirOwnSteps) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int pins;
        int x, y;
    };
    const Case cases[] = {
        {"ESC 3 36 on 9 pins is 1/6 inch", "\x1b\x33\x24\nX", 9, 0, 60},
        {"ESC 3 36 on 24 pins is 1/5 inch", "\x1b\x33\x24\nX", 24, 0, 72},
        {"ESC 3 1 on 9 pins rounds 1/216 inch", "\x1b\x33\x01\nX", 9, 0, 2},
        {"three of them are exact again", "\x1b\x33\x01\n\n\nX", 9, 0, 5},
        {"ESC J 216 on 9 pins feeds an inch", "\x1bJ\xd8X", 9, 0, 360},
        {"ESC J 216 on 24 pins feeds 1.2 inch", "\x1bJ\xd8X", 24, 0, 432},
        {"ESC A 12 on 9 pins is 1/6 inch", "\x1b\x41\x0c\nX", 9, 0, 60},
        {"ESC \\ 120 on 9 pins moves an inch", QByteArray("\x1b\\\x78\x00X", 5), 9, 360, 0},
        {"ESC \\ 120 on 24 pins moves 2/3 inch", QByteArray("\x1b\\\x78\x00X", 5), 24, 240, 0},
        {"an inch in draft", QByteArray("\x1bx0\x1b\\\x78\x00X", 8), 24, 360, 0},
        {"2/3 inch in letter quality again", QByteArray("\x1bx0\x1bx\x01\x1b\\\x78\x00X", 11), 24,
         240, 0},
        {"ESC x changes nothing on 9 pins", QByteArray("\x1bx\x01\x1b\\\x78\x00X", 8), 9, 360, 0},
    };
    for (const Case& c : cases) {
        const auto pages = InterpretEscp(c.bytes, {c.pins});
        ASSERT_EQ(pages.size(), 1u) << c.what;
        ASSERT_EQ(pages[0].chars.size(), 1u) << c.what;
        EXPECT_EQ(pages[0].chars[0].x, c.x) << c.what;
        EXPECT_EQ(pages[0].chars[0].y, c.y) << c.what;
    }
    // The form's fine top feed is shorter on 9 pins: every field sits higher.
    const QByteArray form = PaymentFormBytes(MakeRecord({"Abel"}));
    EXPECT_EQ(InterpretEscp(form, {24}).at(0).chars.at(0).y, Units(4.0 / 6 + 18 * 2.0 / 180));
    EXPECT_EQ(InterpretEscp(form, {9}).at(0).chars.at(0).y, Units(4.0 / 6 + 18 * 2.0 / 216));
    // Offsets on 9 pins count in its steps: 1.5 mm across is 7/120 inch,
    // 2 mm down 17/216 inch.
    const PlacedChar moved =
        InterpretEscp(PaymentFormBytes(MakeRecord({"Abel"}), {15, 20, 9}), {9}).at(0).chars.at(0);
    const PlacedChar still = InterpretEscp(form, {9}).at(0).chars.at(0);
    EXPECT_EQ(moved.x - still.x, 21);
    EXPECT_EQ(moved.y - still.y, Units(17.0 / 216 + 4.0 / 6 + 18 * 2.0 / 216) - still.y);
}

// What becomes of a line that fills the last column, on the three kinds of
// printer: where "X" lands (nowhere: -1), in 1/360 inch.
TEST(EscpPage, AFullLineIsFedAsThePrinterDoes) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int wrap_y, feed_y, drop_y;
    };
    const QByteArray eighty(80, 'a');
    const Case cases[] = {
        {"a line of 79 columns, then CR LF", QByteArray(79, 'a') + "\r\nX", 60, 60, 60},
        {"a full line, then CR LF", eighty + "\r\nX", 60, 120, 60},
        {"a character past the margin", eighty + "X", 60, 60, -1},
        {"a full line in condensed", QByteArray("\x0f") + QByteArray(137, 'a') + "\r\nX", 60, 120,
         60},
    };
    for (const Case& c : cases) {
        for (const auto& [full_line, y] :
             {std::pair{FullLine::Wrap, c.wrap_y}, std::pair{FullLine::Feed, c.feed_y},
              std::pair{FullLine::Drop, c.drop_y}}) {
            const auto pages = InterpretEscp(c.bytes, {24, full_line});
            ASSERT_EQ(pages.size(), 1u) << c.what;
            const PlacedChar* x = TheX(pages[0].chars);
            EXPECT_EQ(x ? x->y : -1, y) << c.what << " " << int(full_line);
        }
    }
    // The form never fills the last column on such a printer: a name as long
    // as it may be lands where it does on the others, and so does the line
    // after it.
    PaymentRecord record = MakeRecord({"Abel"});
    record[PaymentField::Emp_Name] = QString(71, u'N');
    const FormOffset feeding{0, 0, 24, FullLine::Feed};
    ASSERT_FALSE(FormLengthFailure(record, feeding));
    const QByteArray form = PaymentFormBytes(record, feeding);
    EXPECT_EQ(form, PaymentFormBytes(record));
    const auto fed = InterpretEscp(form, feeding.Model()).at(0).chars;
    const auto wrapped = InterpretEscp(form).at(0).chars;
    ASSERT_EQ(fed.size(), wrapped.size());
    EXPECT_EQ(fed.back().y, wrapped.back().y);
}

// The pitch commands set the width of what follows, and every command is
// skipped with its exact parameters, graphics with their data, the head moved
// past them. Where "X" lands, in 1/360 inch, and how wide its cell is.
TEST(EscpPage, PitchAndParametersAsTheMakersDefineThem) {
    struct Case {
        const char* what;
        QByteArray bytes;
        int x, y, width;
    };
    const Case cases[] = {
        {"ESC M: 12 per inch", "\x1bMabX", 60, 0, 30},
        {"ESC g: 15 per inch", "\x1bgabX", 48, 0, 24},
        {"ESC P: 10 again", "\x1bMab\x1bPcX", 96, 0, 36},
        {"SI: condensed",
         "\x0f"
         "abX",
         42, 0, 21},
        {"ESC SI too",
         "\x1b\x0f"
         "abX",
         42, 0, 21},
        {"condensed elite: 20 per inch",
         "\x1bM\x0f"
         "abX",
         36, 0, 18},
        {"DC2 ends condensed",
         "\x0f"
         "a\x12"
         "bX",
         57, 0, 36},
        {"SO: double width",
         "\x0e"
         "abX",
         144, 0, 72},
        {"DC4 ends it",
         "\x0e"
         "a\x14"
         "bX",
         108, 0, 36},
        {"a line feed ends it",
         "\x0e"
         "a\nbX",
         36, 60, 36},
        {"ESC W 1 and ESC W 0",
         QByteArray("\x1bW\x01"
                    "a\x1bW\x00"
                    "bX",
                    9),
         108, 0, 36},
        {"ESC W 1 lasts past the line", "\x1bW1a\nX", 0, 60, 72},
        {"ESC ! 1: elite",
         "\x1b!\x01"
         "abX",
         60, 0, 30},
        {"ESC ! 4: condensed",
         "\x1b!\x04"
         "abX",
         42, 0, 21},
        {"ESC ! 32: double width", "\x1b! abX", 144, 0, 72},
        {"ESC + 60: 60/360 inch", "\x1b+\x3c\nX", 0, 60, 36},
        {"an unknown ESC y draws nothing of itself",
         "\x1by"
         "abX",
         72, 0, 36},
        {"ESC e, ESC X, ESC ( with their parameters",
         QByteArray("\x1b"
                    "e\x00\x05\x1bX\x00\x0a\x00\x1b(U\x01\x00\x0a"
                    "abX",
                    18),
         72, 0, 36},
        {"ESC K: 60 dots an inch", QByteArray("\x1bK\x06\x00\xff\xff\xff\xff\xff\xffX", 11), 36, 0,
         36},
        {"ESC L: 120", QByteArray("\x1bL\x06\x00\xff\xff\xff\xff\xff\xffX", 11), 18, 0, 36},
        {"ESC * 39: 180 dots, three bytes a column",
         QByteArray("\x1b*\x27\x02\x00\xff\xff\xff\xff\xff\xffX", 12), 4, 0, 36},
        {"ESC ^ 0: two bytes a column at 60", QByteArray("\x1b^\x00\x01\x00\x58\x58X", 8), 6, 0,
         36},
    };
    for (const Case& c : cases) {
        const auto pages = InterpretEscp(c.bytes);
        ASSERT_EQ(pages.size(), 1u) << c.what;
        const auto& chars = pages[0].chars;
        const PlacedChar* x = TheX(chars);  // no data byte drawn as a letter
        ASSERT_NE(x, nullptr) << c.what;
        EXPECT_EQ(x->x, c.x) << c.what;
        EXPECT_EQ(x->y, c.y) << c.what;
        EXPECT_EQ(x->width, c.width) << c.what;
        for (const PlacedChar& p : chars) {
            EXPECT_TRUE(p.ch == u'X' || (p.ch >= u'a' && p.ch <= u'c') ||
                        (p.mark == Mark::Unknown && p.ch == 0x1B))
                << c.what << " " << int(p.ch);
        }
    }
}

TEST(EscpPage, UnknownCodesAreMarkedAndPagesEndAtTheirLength) {
    // An unknown control byte and an unknown ESC sequence leave a mark where
    // they came; the unknown command's byte goes with it, unprinted.
    auto pages = InterpretEscp(
        "A\x1c"
        "B\x1bzC");
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<PlacedChar> expected = {
        {0, 0, u'A'},  {36, 0, 0x1C, Mark::Unknown}, {36, 0, u'B'}, {72, 0, 0x1B, Mark::Unknown},
        {72, 0, u'C'},
    };
    EXPECT_EQ(pages[0].chars, expected);

    // ESC C 0 1: one-inch pages; eight lines of 1/6 inch fill more than one.
    pages = InterpretEscp(QByteArray("\x1b\x43\x00\x01", 4) + "A\n\n\n\n\n\n\nB");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].bottom, 360);
    EXPECT_EQ(pages[1].chars, (std::vector<PlacedChar>{{0, 60, u'B'}}));
}

// Odd print files: the model stays small and fast, and says what it left out.
TEST(EscpPage, AnyInputStaysWithinBounds) {
    EscpDocument doc = InterpretEscpDocument(QByteArray(100 * 1024, '\n'));
    EXPECT_LE(doc.pages.size(), 1000u);
    EXPECT_EQ(doc.pages.size() + doc.pages_left_out, 100 * 1024 / 72 + 1);

    doc = InterpretEscpDocument("\x1b\x33\xff" + QByteArray(4'300'000, '\n') + "X");
    EXPECT_EQ(doc.pages.size(), 1000u);
    EXPECT_GT(doc.pages_left_out, 200000);
    for (const PrintedPage& page : doc.pages) {
        ASSERT_LE(page.bottom, kMaxPageLength);
    }
    EXPECT_FALSE(doc.LeftOutNote().isEmpty());

    QByteArray noise(1024 * 1024, '\0');
    quint32 state = 12345;
    for (char& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<char>(state >> 24);
    }
    doc = InterpretEscpDocument(noise);
    qint64 chars = 0;
    for (const PrintedPage& page : doc.pages) {
        chars += static_cast<qint64>(page.chars.size());
        ASSERT_LE(page.bottom, kMaxPageLength);
        for (const PlacedChar& c : page.chars) {
            ASSERT_LT(c.y, kMaxPageLength);
        }
    }
    EXPECT_LE(chars, EscpLimits().max_chars);

    // The picture of many pages keeps to its size limit.
    RenderOptions options;
    options.rulers = false;
    options.max_pixels = 8'000'000;
    const QByteArray long_page = QByteArray(130, '\n') + "X\f";
    doc = InterpretEscpDocument(QByteArray("\x1b\x43\x00\x16", 4) + long_page.repeated(200));
    ASSERT_EQ(doc.pages.size(), 200u);
    int shown = 0;
    const QImage sheet = RenderPages(doc.pages, options, &shown);
    EXPECT_LE(qint64(sheet.width()) * sheet.height(), options.max_pixels);
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 200);
}

bool IsInk(QRgb pixel) {
    return qGray(pixel) < 160;
}

TEST(PageRenderer, InkLiesWhereTheTextIsAndNowhereElse) {
    // ESC Q 90 moves the right margin past the paper's edge.
    const auto pages =
        InterpretEscp("\x1bQZ\r\n\r\n   Abc \x84\x94\x81\xE1 W\r\n" + QByteArray(84, ' ') + "XYZ");
    const PrintedPage& page = pages[0];
    ASSERT_TRUE(page.Overflows());
    RenderOptions options;
    options.dpi = 120;
    options.rulers = false;
    const QImage image = RenderPage(page, options);
    const double scale = options.dpi / kUnitsPerInch;
    // X fills column 85, the paper's last; Y and Z lie beyond, and the
    // picture grows to show them with room for one more column.
    EXPECT_EQ(image.width(), (84 + 2 + 2) * 12);

    auto cell = [scale](const PlacedChar& c) {
        return QRectF(c.x * scale - 1, c.y * scale - 1, kColumnWidth * scale + 2,
                      kDefaultLineSpacing * scale + 2);
    };
    const int edge = std::lround(kPaperWidth * scale);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!IsInk(image.pixel(x, y)) || std::abs(x - edge) <= 2) {
                continue;  // the dashed paper edge is no text
            }
            bool inside = false;
            for (const PlacedChar& c : page.chars) {
                inside = inside || cell(c).contains(x + 0.5, y + 0.5);
            }
            ASSERT_TRUE(inside) << "ink at " << x << "," << y;
        }
    }
    for (const PlacedChar& c : page.chars) {
        const QRect box = cell(c).toAlignedRect() & image.rect();
        int ink = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                ink += IsInk(image.pixel(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 3) << QString(QChar(c.ch)).toStdString();
    }
    // The characters past the edge are drawn in red.
    const PlacedChar& z = page.chars.back();
    bool red = false;
    const QRect z_box = cell(z).toAlignedRect() & image.rect();
    for (int y = z_box.top(); y <= z_box.bottom(); ++y) {
        for (int x = z_box.left(); x <= z_box.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            red = red || (colour.red() > 180 && colour.green() < 90);
        }
    }
    EXPECT_TRUE(red);
}

// A line that just fills the paper has nothing past the edge to mark.
TEST(PageRenderer, AFullLineIsNotMarkedAsOverflowing) {
    RenderOptions options;
    options.rulers = false;
    const PrintedPage full = InterpretEscp("\x1bQZ" + QByteArray(85, 'x'))[0];
    EXPECT_FALSE(full.Overflows());
    EXPECT_EQ(RenderPage(full, options).width(), 1020);
    const PrintedPage over = InterpretEscp("\x1bQZ" + QByteArray(86, 'x'))[0];
    EXPECT_TRUE(over.Overflows());
    EXPECT_GT(RenderPage(over, options).width(), 1020);
}

TEST(PageRenderer, UmlautsAreDrawnAsThoseLetters) {
    RenderOptions options;
    options.rulers = false;
    const QImage from_printer = RenderPage(InterpretEscp("\x84")[0], options);
    PrintedPage by_hand;
    by_hand.chars = {{0, 0, u'ä'}};
    by_hand.bottom = kDefaultLineSpacing;
    EXPECT_EQ(from_printer, RenderPage(by_hand, options));
    EXPECT_NE(from_printer, RenderPage(InterpretEscp("a")[0], options));
}

TEST(UeberweisVorschau, RendersAPrintFileToPngAndPdf) {
    QTemporaryDir tmp;
    const QString print_file = tmp.filePath(QStringLiteral("druck.prn"));
    QFile file(print_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PaymentFormBytes(MakeRecord({"Abel", "1", "2", "Bank", "5,00"})));
    file.close();
    for (const char* name : {"seite.png", "seite.pdf"}) {
        QProcess process;
        process.start(QStringLiteral(UEBERWEIS_VORSCHAU),
                      {print_file, tmp.filePath(QString::fromLatin1(name))});
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    const QImage png(tmp.filePath(QStringLiteral("seite.png")));
    EXPECT_EQ(png.width(), 1020);  // 8.5 inches at 120 dots per inch
    // The file says so too, so that it prints at its true size.
    EXPECT_NEAR(png.dotsPerMeterX() * 0.0254, 120.0, 0.1);
    EXPECT_NEAR(png.dotsPerMeterY() * 0.0254, 120.0, 0.1);
    EXPECT_TRUE(ReadFileBytes(tmp.filePath(QStringLiteral("seite.pdf"))).startsWith("%PDF"));

    QProcess missing;
    missing.start(QStringLiteral(UEBERWEIS_VORSCHAU),
                  {tmp.filePath(QStringLiteral("fehlt")), tmp.filePath(QStringLiteral("x.png"))});
    ASSERT_TRUE(missing.waitForFinished(30000));
    EXPECT_EQ(missing.exitCode(), 1);
}

}  // namespace
