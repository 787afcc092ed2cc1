#include "EscpPage.h"

#include <QStringList>

#include <algorithm>

#include "CodePage.h"

namespace {

constexpr unsigned char kEsc = 0x1B;

// Heights are kept in 1/1080 inch inside: a 9-pin printer's 1/216 inch is
// no whole number of 1/360 inch. Positions leave rounded to 1/360 inch.
constexpr int kFine = 3;

// Where the print head is, and the settings that move it.
class Printer {
  public:
    Printer(const EscpLimits& limits, EscpDocument& document, int pins)
        : limits_(limits), document_(document), pins_(pins) {}

    void Run(const QByteArray& bytes);
    void Finish();

  private:
    // Reads the parameter byte at i, or returns false at the end of the data.
    bool Param(const QByteArray& bytes, qsizetype i, int& value) const {
        if (i >= bytes.size()) {
            return false;
        }
        value = static_cast<unsigned char>(bytes[i]);
        return true;
    }
    qsizetype Escape(const QByteArray& bytes, qsizetype i);
    void Print(char16_t ch, Mark mark = Mark::None);
    void MarkUnknown(unsigned char byte);
    void Feed(int units);
    void EndPage();
    void Place(const PlacedChar& c);
    int LeftEdge() const { return left_margin_ * kColumnWidth; }
    // The head's height in 1/360 inch.
    int Y() const { return (y_ + kFine / 2) / kFine; }
    // ESC 3 and ESC J count in 1/180 inch on a 24-pin printer, 1/216 on a
    // 9-pin one; ESC A in 1/60 and 1/72; ESC \ moves in 1/180 and 1/120.
    int VerticalStep() const { return pins_ == 9 ? 5 : 6; }
    int SpacingStep() const { return pins_ == 9 ? 15 : 18; }
    int MoveStep() const { return pins_ == 9 ? 3 : 2; }
    int RightEdge() const { return right_margin_ * kColumnWidth; }

    const EscpLimits& limits_;
    EscpDocument& document_;
    int pins_;
    PrintedPage page_;
    bool page_used_ = false;
    qint64 pages_ = 0;
    qint64 kept_chars_ = 0;
    int x_ = 0;
    int y_ = 0;  // in 1/1080 inch, as the two below
    int spacing_ = kDefaultLineSpacing * kFine;
    int page_length_ = kDefaultPageLength * kFine;
    int left_margin_ = 0;  // in columns
    int right_margin_ = kRightMarginColumns;
    bool wrapped_ = false;   // the current line was begun by the right margin
    size_t line_start_ = 0;  // the first character of the current line on the page
};

void Printer::Place(const PlacedChar& c) {
    page_used_ = true;
    if (pages_ >= limits_.max_pages) {
        return;
    }
    if (static_cast<int>(page_.chars.size()) >= limits_.max_chars_per_page ||
        kept_chars_ >= limits_.max_chars) {
        ++document_.chars_left_out;
        return;
    }
    page_.chars.push_back(c);
    ++kept_chars_;
}

void Printer::Print(char16_t ch, Mark mark) {
    if (x_ + kColumnWidth > RightEdge()) {
        // The printer returns and feeds a line before the character.
        x_ = LeftEdge();
        Feed(spacing_);
        wrapped_ = true;
    }
    if (wrapped_ && mark == Mark::None) {
        mark = Mark::Wrapped;  // up to the next line end, all is out of place
    }
    if (ch != u' ' || mark == Mark::Unknown) {
        Place({x_, Y(), ch, mark});
    } else {
        page_used_ = true;
    }
    x_ += kColumnWidth;
}

void Printer::MarkUnknown(unsigned char byte) {
    page_used_ = true;
    // Drawn where it came, taking no room: the paper itself would show nothing.
    Place({x_, Y(), static_cast<char16_t>(byte), Mark::Unknown});
}

void Printer::Feed(int units) {
    page_used_ = true;
    wrapped_ = false;
    y_ += units;
    if (pages_ >= limits_.max_pages && y_ >= page_length_) {
        // Past the pages that are kept: only count the rest.
        document_.pages_left_out += y_ / page_length_;
        pages_ += y_ / page_length_;
        y_ %= page_length_;
        page_used_ = true;
        return;
    }
    while (y_ >= page_length_) {
        // Continuous forms: the line lands on the next page.
        const int rest = y_ - page_length_;
        const int x = x_;
        y_ = page_length_ - 1;
        EndPage();
        y_ = rest;
        x_ = x;
        page_used_ = true;
    }
}

void Printer::EndPage() {
    page_.bottom =
        std::min(std::max(page_.bottom, Y() + kDefaultLineSpacing), page_length_ / kFine);
    if (pages_ < limits_.max_pages) {
        document_.pages.push_back(std::move(page_));
    } else {
        ++document_.pages_left_out;
    }
    ++pages_;
    page_ = PrintedPage();
    line_start_ = 0;
    page_used_ = false;
    wrapped_ = false;
    x_ = LeftEdge();
    y_ = 0;
}

void Printer::Finish() {
    if (page_used_) {
        EndPage();
    }
}

// Handles the sequence that starts with ESC at i; returns the index of its last byte.
qsizetype Printer::Escape(const QByteArray& bytes, qsizetype i) {
    if (i + 1 >= bytes.size()) {
        MarkUnknown(kEsc);
        return i;
    }
    const auto command = static_cast<unsigned char>(bytes[i + 1]);
    int n = 0;
    int m = 0;
    switch (command) {
        case '@':  // reset: spacing and margins back to their defaults
            spacing_ = kDefaultLineSpacing * kFine;
            left_margin_ = 0;
            right_margin_ = kRightMarginColumns;
            return i + 1;
        case '0':  // 1/8 inch
            spacing_ = kUnitsPerInch * kFine / 8;
            return i + 1;
        case '1':  // 7/72 inch
            spacing_ = kUnitsPerInch * kFine * 7 / 72;
            return i + 1;
        case '2':  // 1/6 inch
            spacing_ = kDefaultLineSpacing * kFine;
            return i + 1;
        case 'E':
        case 'F':
        case '4':
        case '5':
        case 'P':
        case 'M':
        case 'g':
            return i + 1;  // type style only
        case '3':          // n/180 inch (9 pins: n/216)
        case 'A':          // n/60 inch (9 pins: n/72)
        case 'J':          // feed n/180 inch now (9 pins: n/216)
        case 'l':          // left margin at column n
        case 'Q':          // right margin after column n
        case '-':
        case 'W':
        case 'x':
        case 'k':
        case 't':
        case 'R':
            if (!Param(bytes, i + 2, n)) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            if (command == '3') {
                spacing_ = n * VerticalStep();
            } else if (command == 'A') {
                spacing_ = n * SpacingStep();
            } else if (command == 'J') {
                Feed(n * VerticalStep());
            } else if (command == 'l') {
                left_margin_ = std::min(n, right_margin_ - 1);
            } else if (command == 'Q') {
                if (n > left_margin_) {
                    right_margin_ = n;
                }
            }
            return i + 2;
        case 'C':  // page length in lines, or ESC C 0 n in inches
            if (!Param(bytes, i + 2, n)) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            if (n == 0) {
                if (!Param(bytes, i + 3, m)) {
                    MarkUnknown(kEsc);
                    return bytes.size() - 1;
                }
                if (m >= 1 && m <= 22) {
                    page_length_ = m * kUnitsPerInch * kFine;
                }
                return i + 3;
            }
            page_length_ = std::clamp(n * spacing_, kColumnWidth * kFine, kMaxPageLength * kFine);
            return i + 2;
        case '$':   // absolute position in 1/60 inch from the left margin
        case '\\':  // relative position in 1/180 inch (9 pins: 1/120)
            if (!Param(bytes, i + 2, n) || !Param(bytes, i + 3, m)) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            if (command == '$') {
                const int target = LeftEdge() + (n + 256 * m) * 6;
                if (target < RightEdge()) {
                    x_ = target;
                }
            } else {
                const int offset = static_cast<qint16>(n + 256 * m) * MoveStep();
                if (x_ + offset >= LeftEdge() && x_ + offset < RightEdge()) {
                    x_ += offset;
                }
            }
            return i + 3;
        default:
            MarkUnknown(kEsc);
            return i;  // the command byte is read as whatever it is
    }
}

void Printer::Run(const QByteArray& bytes) {
    static const CodePageDecoder pc8(437);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        switch (b) {
            case '\r':
                page_used_ = true;
                wrapped_ = false;
                x_ = LeftEdge();
                line_start_ = page_.chars.size();
                break;
            case '\n':
            case '\v':
                // A line feed also returns the head to the left margin.
                Feed(spacing_);
                x_ = LeftEdge();
                line_start_ = page_.chars.size();
                break;
            case 0x18:  // CAN: the text of the current line is dropped unprinted
                page_used_ = true;
                page_.chars.resize(std::min(page_.chars.size(), line_start_));
                x_ = LeftEdge();
                break;
            case '\f':
                EndPage();
                break;
            case '\t': {
                page_used_ = true;
                const int stop = kColumnWidth * 8;
                const int next = LeftEdge() + ((x_ - LeftEdge()) / stop + 1) * stop;
                if (next < RightEdge()) {
                    x_ = next;
                }
                break;
            }
            case '\b':
                page_used_ = true;
                x_ = std::max(LeftEdge(), x_ - kColumnWidth);
                break;
            case 0x00:  // nothing
            case 0x07:  // the beeper
                page_used_ = true;
                break;
            case kEsc:
                i = Escape(bytes, i);
                break;
            default:
                if (b < 0x20 || b == 0x7F) {
                    MarkUnknown(b);
                } else {
                    Print(pc8.Decode(reinterpret_cast<const char*>(&b), 1).at(0).unicode());
                }
        }
    }
}

}  // namespace

bool PrintedPage::Overflows() const {
    return std::any_of(chars.begin(), chars.end(), [](const PlacedChar& c) {
        return c.mark != Mark::Unknown && c.x + kColumnWidth > kPaperWidth;
    });
}

bool PrintedPage::Wrapped() const {
    return std::any_of(chars.begin(), chars.end(),
                       [](const PlacedChar& c) { return c.mark == Mark::Wrapped; });
}

QString EscpDocument::LeftOutNote() const {
    QStringList parts;
    if (pages_left_out > 0) {
        parts << (pages_left_out == 1 ? QStringLiteral("1 weitere Seite wurde nicht gezeichnet")
                                      : QStringLiteral("%1 weitere Seiten wurden nicht gezeichnet")
                                            .arg(pages_left_out));
    }
    if (chars_left_out > 0) {
        parts << QStringLiteral("%1 Zeichen auf übervollen Seiten wurden nicht gezeichnet")
                     .arg(chars_left_out);
    }
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral("; ")) + u'.';
}

EscpDocument InterpretEscpDocument(const QByteArray& bytes, const EscpLimits& limits, int pins) {
    EscpDocument document;
    Printer printer(limits, document, pins);
    printer.Run(bytes);
    printer.Finish();
    return document;
}

std::vector<PrintedPage> InterpretEscp(const QByteArray& bytes, int pins) {
    return InterpretEscpDocument(bytes, {}, pins).pages;
}
