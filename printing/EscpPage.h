#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "PrinterModel.h"

// What a 24-pin ESC/P printer makes of a byte stream. Positions are in
// 1/360 inch, the printer's finest unit, so every position is exact.
inline constexpr int kUnitsPerInch = 360;
inline constexpr int kColumnWidth = kUnitsPerInch / 10;  // 10 characters per inch
inline constexpr int kDefaultLineSpacing = kUnitsPerInch / 6;
inline constexpr int kPaperWidth = kUnitsPerInch * 17 / 2;  // 8.5 inches
inline constexpr int kRightMarginColumns = 80;              // narrow paper: 8 inches of print
// The page length until the stream sets another (12-inch continuous forms),
// and the longest one ESC/P allows.
inline constexpr int kDefaultPageLength = kUnitsPerInch * 12;
inline constexpr int kMaxPageLength = kUnitsPerInch * 22;

// What is special about a mark on the paper.
enum class Mark : char {
    None,
    Wrapped,  // a character the right margin sent to the next line
    Unknown,  // a control byte or ESC sequence this model does not know; ch holds the byte
};

// One character on the paper: the top left corner of its cell, and the
// character (code page 437 read as Unicode).
struct PlacedChar {
    int x = 0;
    int y = 0;
    char16_t ch = u' ';
    Mark mark = Mark::None;
    int width = kColumnWidth;  // the cell's width at the pitch it was printed in

    bool operator==(const PlacedChar&) const = default;
};

struct PrintedPage {
    std::vector<PlacedChar> chars;  // in the order they were printed, spaces left out
    int bottom = 0;                 // the lowest position the print head reached, plus one line

    // Whether a character runs past the paper's right edge.
    bool Overflows() const;
    // Whether the right margin sent text to the next line.
    bool Wrapped() const;
};

// Bounds on what one interpretation keeps, so that any input, however large
// or odd, costs bounded memory and time. What goes beyond them is counted.
struct EscpLimits {
    int max_pages = 1000;
    int max_chars_per_page = 12000;  // 80 columns on 150 lines
    qint64 max_chars = 2000000;
};

struct EscpDocument {
    std::vector<PrintedPage> pages;
    qint64 pages_left_out = 0;  // pages past max_pages
    qint64 chars_left_out = 0;  // characters past max_chars_per_page on kept pages

    // A German note of what was left out, or an empty text.
    QString LeftOutNote() const;
};

// Printable bytes are code page 437 characters at 10 per inch unless the
// pitch is set (ESC P, M, g, SI, DC2, SO, DC4, ESC W, ESC !), with the space
// of ESC SP after each, from the left margin to the right margin (column 80
// unless set by ESC l and ESC Q, in columns of the pitch then set). What the
// printer does with a character past the right margin, and with a line
// whose last column is printed, the model's full_line says. CR goes back to
// the left margin, LF feeds a line and goes back to the left margin too, VT
// goes to the next vertical tab stop (ESC B; a line feed when none is set),
// CAN drops the text of the current line, FF ends the page, HT goes to the
// next tab stop (every 8 columns, or as ESC D sets them; a stop at the right
// margin is taken, one past it ignored), BS goes back a column. Of the ESC
// sequences, those that set the line spacing (ESC 0, 1, 2, 3 n, A n, + n,
// @), feed (ESC J n), set margins, tab stops and page length, move the head
// (ESC $, ESC \) or choose draft or letter quality (ESC x) act; those that
// change only the look of the type are skipped with their parameters,
// graphics with their data, the head moved past them. Any other control
// byte or ESC sequence is marked on the page, its command byte taken with
// it.
// A page ends at a form feed or where the page length ends.
// The printer starts in letter quality. On a 9-pin printer ESC 3 and ESC J
// count in 1/216 inch, ESC A in 1/72; ESC \ counts in 1/120 inch there and
// in draft, else in 1/180.
EscpDocument InterpretEscpDocument(const QByteArray& bytes, const EscpLimits& limits = {},
                                   const PrinterModel& model = {});

// The pages alone, for callers that hand the printer only what this program
// writes.
std::vector<PrintedPage> InterpretEscp(const QByteArray& bytes, const PrinterModel& model = {});
