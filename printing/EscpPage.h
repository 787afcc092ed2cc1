#pragma once

#include <QByteArray>

#include <vector>

// What a 24-pin ESC/P printer makes of a byte stream, as far as this program
// uses the language. Positions are in 1/360 inch, the printer's finest unit,
// so every position is exact.
inline constexpr int kUnitsPerInch = 360;
inline constexpr int kColumnWidth = kUnitsPerInch / 10;  // 10 characters per inch
inline constexpr int kDefaultLineSpacing = kUnitsPerInch / 6;
inline constexpr int kPaperWidth = kUnitsPerInch * 17 / 2;  // 8.5 inches

// One character on the paper: the top left corner of its cell, and the
// character (code page 437 read as Unicode).
struct PlacedChar {
    int x = 0;
    int y = 0;
    char16_t ch = u' ';

    bool operator==(const PlacedChar&) const = default;
};

struct PrintedPage {
    std::vector<PlacedChar> chars;  // in the order they were printed, spaces left out
    int bottom = 0;                 // the lowest position the print head reached, plus one line

    // Whether a character runs past the paper's right edge.
    bool Overflows() const;
};

// Printable bytes are code page 437 characters at 10 per inch; CR goes back
// to the left edge; LF moves down by the line spacing; ESC "3" n sets the
// spacing to n/180 inch; ESC "@" restores 1/6 inch without moving the paper;
// FF ends the page. Any other control byte is ignored. Each page starts at
// the top of the form and at its left edge.
std::vector<PrintedPage> InterpretEscp(const QByteArray& bytes);
