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
    Printer(const EscpLimits& limits, EscpDocument& document, const PrinterModel& model)
        : limits_(limits), document_(document), model_(model) {
        ResetTabs();
    }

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
    // Reads the NUL-ended list after ESC D, ESC B or ESC b (at most most
    // values kept) from i on; returns the index of the NUL, or -1 when the
    // data ends first.
    qsizetype List(const QByteArray& bytes, qsizetype i, size_t most, std::vector<int>& values);
    void ResetTabs();
    void CancelLine();
    void VerticalTab();
    void Print(char16_t ch, Mark mark = Mark::None);
    void MarkUnknown(unsigned char byte);
    void Feed(int units);
    void EndPage();
    void NewLineAtMargin();
    void Place(const PlacedChar& c);
    int LeftEdge() const { return left_edge_; }
    // The head's height in 1/360 inch.
    int Y() const { return (y_ + kFine / 2) / kFine; }
    // ESC 3 and ESC J count in 1/180 inch on a 24-pin printer, 1/216 on a
    // 9-pin one; ESC A in 1/60 and 1/72. ESC \ and ESC SP count in 1/180
    // inch in letter quality, in 1/120 in draft and on a 9-pin printer.
    int VerticalStep() const { return model_.pins == 9 ? 5 : 6; }
    int SpacingStep() const { return model_.pins == 9 ? 15 : 18; }
    int MoveStep() const { return model_.pins == 9 || draft_ ? 3 : 2; }
    int RightEdge() const { return right_edge_; }

    const EscpLimits& limits_;
    EscpDocument& document_;
    PrinterModel model_;
    PrintedPage page_;
    bool page_used_ = false;
    qint64 pages_ = 0;
    qint64 kept_chars_ = 0;
    int x_ = 0;
    int y_ = 0;  // in 1/1080 inch, as the two below
    int spacing_ = kDefaultLineSpacing * kFine;
    int page_length_ = kDefaultPageLength * kFine;
    // Margins and tab stops in 1/360 inch; they keep their place when the
    // pitch changes later. Horizontal stops count from the left margin,
    // vertical ones (in 1/1080 inch) from the top of the page.
    int left_edge_ = 0;
    int right_edge_ = kRightMarginColumns * kColumnWidth;
    std::vector<int> tabs_;
    std::vector<int> vertical_tabs_;
    bool draft_ = false;   // ESC x 0; the printer starts in letter quality
    int extra_space_ = 0;  // ESC SP n: n steps of ESC \ after each character
    // The pitch: 10, 12 or 15 characters per inch, condensed, double width
    // (for good, or for the current line only).
    int CharWidth() const {
        int width = pitch_ == 12 ? 30 : pitch_ == 15 ? 24 : kColumnWidth;
        if (condensed_ && pitch_ != 15) {
            width = pitch_ == 12 ? 18 : 21;  // 20 and 17.14 characters per inch
        }
        return double_width_ || line_double_ ? 2 * width : width;
    }
    void Graphics(const QByteArray& bytes, qsizetype& i, int columns, int bytes_per_column,
                  int dpi);
    int pitch_ = 10;
    bool condensed_ = false;
    bool double_width_ = false;
    bool line_double_ = false;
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
    const int width = CharWidth();
    if (x_ + width > RightEdge()) {
        if (model_.full_line == FullLine::Drop) {
            page_used_ = true;  // past the margin nothing is printed
            return;
        }
        // The printer returns and feeds a line before the character.
        NewLineAtMargin();
    }
    if (wrapped_ && mark == Mark::None) {
        mark = Mark::Wrapped;  // up to the next line end, all is out of place
    }
    if (ch != u' ' || mark == Mark::Unknown) {
        Place({x_, Y(), ch, mark, width});
    } else {
        page_used_ = true;
    }
    x_ += width + (double_width_ || line_double_ ? 2 : 1) * extra_space_ * MoveStep();
    if (model_.full_line == FullLine::Feed && x_ + CharWidth() > RightEdge()) {
        // This printer feeds as soon as no further character fits.
        NewLineAtMargin();
    }
}

void Printer::NewLineAtMargin() {
    x_ = LeftEdge();
    Feed(spacing_);
    wrapped_ = true;
    line_start_ = page_.chars.size();  // the line before is printed now
}

void Printer::ResetTabs() {
    tabs_.clear();
    for (int stop = 8 * kColumnWidth; tabs_.size() < 32; stop += 8 * kColumnWidth) {
        tabs_.push_back(stop);
    }
}

void Printer::CancelLine() {
    page_.chars.resize(std::min(page_.chars.size(), line_start_));
    x_ = LeftEdge();
}

// VT goes down to the next vertical tab stop, or to the top of the next page
// when there is none below; with no stops set it is a line feed.
void Printer::VerticalTab() {
    const auto next = std::upper_bound(vertical_tabs_.begin(), vertical_tabs_.end(), y_);
    if (vertical_tabs_.empty()) {
        Feed(spacing_);
    } else if (next == vertical_tabs_.end() || *next >= page_length_) {
        EndPage();
    } else {
        Feed(*next - y_);
    }
}

qsizetype Printer::List(const QByteArray& bytes, qsizetype i, size_t most,
                        std::vector<int>& values) {
    values.clear();
    for (; i < bytes.size(); ++i) {
        const int value = static_cast<unsigned char>(bytes[i]);
        if (value == 0) {
            return i;
        }
        // Stops are kept in rising order; one not past the last is ignored.
        if (values.size() < most && (values.empty() || value > values.back())) {
            values.push_back(value);
        }
    }
    return -1;
}

// Graphics data of columns columns, each bytes_per_column bytes, printed at
// dpi columns an inch: the head moves past them; a sequence cut short is
// marked and ends the data.
void Printer::Graphics(const QByteArray& bytes, qsizetype& i, int columns, int bytes_per_column,
                       int dpi) {
    const qint64 length = qint64(columns) * bytes_per_column;
    if (i + length >= bytes.size()) {
        MarkUnknown(kEsc);
        i = bytes.size() - 1;
        return;
    }
    page_used_ = true;
    x_ = std::min<qint64>(RightEdge(), x_ + (qint64(columns) * kUnitsPerInch + dpi / 2) / dpi);
    i += length;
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
        case '@':  // reset: spacing, margins and tab stops back to their defaults
            spacing_ = kDefaultLineSpacing * kFine;
            left_edge_ = 0;
            right_edge_ = kRightMarginColumns * kColumnWidth;
            ResetTabs();
            vertical_tabs_.clear();
            extra_space_ = 0;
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
        case 'P':  // 10 characters per inch
        case 'M':  // 12
        case 'g':  // 15
            pitch_ = command == 'P' ? 10 : command == 'M' ? 12 : 15;
            return i + 1;
        case 0x0F:  // condensed
            condensed_ = true;
            return i + 1;
        case 0x0E:  // double width for this line
            line_double_ = true;
            return i + 1;
        case 'E':
        case 'F':
        case 'G':
        case 'H':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
        case '<':
        case '#':
        case 'O':
        case 'T':
            return i + 1;  // type style or paper handling only
        case '3':          // n/180 inch (9 pins: n/216)
        case 'A':          // n/60 inch (9 pins: n/72)
        case 'J':          // feed n/180 inch now (9 pins: n/216)
        case 'l':          // left margin at column n
        case 'Q':          // right margin after column n
        case '+':          // n/360 inch
        case '!':          // the master select: pitch, condensed, double width
        case '-':
        case 'W':  // double width on (1) or off (0)
        case 'x':  // draft (0) or letter quality (1)
        case 'k':
        case 't':
        case 'R':
        case 'S':
        case 'U':
        case 'a':
        case 'j':
        case 'N':
        case 'I':
        case 'p':
        case 'q':
        case 'r':
        case 's':
        case 'w':
        case 'i':
        case '%':
        case '/':
        case 0x19:  // EM: paper feeding
        case ' ':   // space between characters
            if (!Param(bytes, i + 2, n)) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            if (command == '+') {
                spacing_ = n * kFine;
            } else if (command == '!') {
                pitch_ = (n & 0x01) != 0 ? 12 : 10;
                condensed_ = (n & 0x04) != 0;
                double_width_ = (n & 0x20) != 0;
            } else if (command == 'W') {
                double_width_ = n == 1 || n == '1';
            } else if (command == 'x') {
                draft_ = n == 0 || n == '0';
            } else if (command == ' ') {
                extra_space_ = n;
            }
            if (command == '3') {
                spacing_ = n * VerticalStep();
            } else if (command == 'A') {
                spacing_ = n * SpacingStep();
            } else if (command == 'J') {
                Feed(n * VerticalStep());
            } else if (command == 'l' || command == 'Q') {
                // Margins count columns of the pitch now set and must stay a
                // double-width character apart. Setting one drops the line
                // and sets the tab stops back.
                const int edge = n * CharWidth();
                const int left = command == 'l' ? edge : left_edge_;
                const int right = command == 'Q' ? edge : right_edge_;
                if (right - left >= 2 * kColumnWidth) {
                    left_edge_ = left;
                    right_edge_ = right;
                    ResetTabs();
                    CancelLine();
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
                if (target <= RightEdge()) {
                    x_ = target;
                }
            } else {
                const int offset = static_cast<qint16>(n + 256 * m) * MoveStep();
                if (x_ + offset >= LeftEdge() && x_ + offset <= RightEdge()) {
                    x_ += offset;
                }
            }
            return i + 3;
        case 'e':  // two parameters each
        case 'f':
        case 'c':
        case '?':
            if (!Param(bytes, i + 3, n)) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            return i + 3;
        case 'X':  // three
        case ':':
            if (!Param(bytes, i + 4, n)) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            return i + 4;
        case 'D':    // horizontal tab stops, in columns of the pitch now set
        case 'B':    // vertical tab stops, in lines of the spacing now set
        case 'b': {  // those of a vertical tab channel, not used here
            std::vector<int> stops;
            const qsizetype end =
                List(bytes, command == 'b' ? i + 3 : i + 2, command == 'D' ? 32 : 16, stops);
            if (end < 0 || (command == 'b' && i + 2 >= bytes.size())) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            if (command == 'D') {
                tabs_.clear();
                for (const int stop : stops) {
                    tabs_.push_back(stop * CharWidth());
                }
            } else if (command == 'B') {
                vertical_tabs_.clear();
                for (const int stop : stops) {
                    vertical_tabs_.push_back(stop * spacing_);
                }
            }
            return end;
        }
        case '(': {  // ESC ( c nL nH and nL + 256 nH bytes of data
            if (!Param(bytes, i + 3, n) || !Param(bytes, i + 4, m)) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            const qint64 end = i + 4 + n + 256 * m;
            if (end >= bytes.size()) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            return end;
        }
        case 'K':  // bit images of nL + 256 nH columns, one byte each
        case 'L':
        case 'Y':
        case 'Z':
        case '*':
        case '^': {
            qsizetype at = command == '*' || command == '^' ? i + 3 : i + 2;
            int mode = 0;
            if ((at != i + 2 && !Param(bytes, i + 2, mode)) || !Param(bytes, at, n) ||
                !Param(bytes, at + 1, m)) {
                MarkUnknown(kEsc);
                return bytes.size() - 1;
            }
            at += 1;
            const int columns = n + 256 * m;
            if (command == '^') {  // 9 dots a column, in two bytes
                Graphics(bytes, at, columns, 2, mode == 1 ? 120 : 60);
            } else if (command != '*') {
                Graphics(bytes, at, columns, 1, command == 'K' ? 60 : command == 'Z' ? 240 : 120);
            } else {
                // The densities of ESC *: 8 dots a column (one byte), 24 (three)
                // and 48 (six).
                static const std::pair<int, int> kDensities[] = {
                    {0, 60},   {1, 120},  {2, 120},  {3, 240},  {4, 80},  {5, 72},
                    {6, 90},   {7, 144},  {32, 60},  {33, 120}, {38, 90}, {39, 180},
                    {40, 360}, {71, 180}, {72, 360}, {73, 360}};
                const auto density =
                    std::find_if(std::begin(kDensities), std::end(kDensities),
                                 [mode](const auto& d) { return d.first == mode; });
                if (density == std::end(kDensities)) {
                    MarkUnknown(kEsc);
                    return bytes.size() - 1;  // its data length is unknown
                }
                Graphics(bytes, at, columns, mode >= 71 ? 6 : mode >= 32 ? 3 : 1, density->second);
            }
            return at;
        }
        default:
            // Marked, its command byte taken with it: what follows is read as
            // it is (a parameter the model does not know of is drawn).
            MarkUnknown(kEsc);
            return i + 1;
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
                // A line feed also returns the head to the left margin and
                // ends a double width set for the line.
                if (b == '\v') {
                    VerticalTab();
                } else {
                    Feed(spacing_);
                }
                x_ = LeftEdge();
                line_double_ = false;
                line_start_ = page_.chars.size();
                break;
            case 0x0F:  // SI: condensed
                condensed_ = true;
                break;
            case 0x12:  // DC2: condensed no more
                condensed_ = false;
                break;
            case 0x0E:  // SO: double width for this line
                line_double_ = true;
                break;
            case 0x14:  // DC4: the line's double width ends
                line_double_ = false;
                break;
            case 0x18:  // CAN: the text of the current line is dropped unprinted
                page_used_ = true;
                CancelLine();
                break;
            case '\f':
                EndPage();
                line_double_ = false;
                break;
            case '\t': {
                // To the next stop; one past the right margin is ignored, one
                // at it is taken (the next character then goes to a new line).
                page_used_ = true;
                const auto next = std::find_if(tabs_.begin(), tabs_.end(),
                                               [this](int stop) { return LeftEdge() + stop > x_; });
                if (next != tabs_.end() && LeftEdge() + *next <= RightEdge()) {
                    x_ = LeftEdge() + *next;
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
        return c.mark != Mark::Unknown && c.x + c.width > kPaperWidth;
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

EscpDocument InterpretEscpDocument(const QByteArray& bytes, const EscpLimits& limits,
                                   const PrinterModel& model) {
    EscpDocument document;
    Printer printer(limits, document, model);
    printer.Run(bytes);
    printer.Finish();
    return document;
}

std::vector<PrintedPage> InterpretEscp(const QByteArray& bytes, const PrinterModel& model) {
    return InterpretEscpDocument(bytes, {}, model).pages;
}
