#include "EscpPage.h"

#include <algorithm>

#include "CodePage.h"

namespace {

constexpr char kEsc = 0x1B;

}  // namespace

bool PrintedPage::Overflows() const {
    return std::any_of(chars.begin(), chars.end(),
                       [](const PlacedChar& c) { return c.x + kColumnWidth > kPaperWidth; });
}

std::vector<PrintedPage> InterpretEscp(const QByteArray& bytes) {
    static const CodePageDecoder pc8(437);
    std::vector<PrintedPage> pages;
    PrintedPage page;
    bool page_used = false;
    int x = 0;
    int y = 0;
    int spacing = kDefaultLineSpacing;
    auto finish_page = [&] {
        page.bottom = std::max(page.bottom, y + kDefaultLineSpacing);
        pages.push_back(std::move(page));
        page = PrintedPage();
        page_used = false;
        x = 0;
        y = 0;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        page_used = true;
        if (b == '\r') {
            x = 0;
        } else if (b == '\n') {
            y += spacing;
        } else if (b == '\f') {
            finish_page();
        } else if (b == kEsc && i + 1 < bytes.size() && bytes[i + 1] == '@') {
            spacing = kDefaultLineSpacing;
            ++i;
        } else if (b == kEsc && i + 2 < bytes.size() && bytes[i + 1] == '3') {
            spacing = static_cast<unsigned char>(bytes[i + 2]) * 2;  // n/180 inch
            i += 2;
        } else if (b >= 0x20 && b != 0x7F) {
            if (b != ' ') {
                page.chars.push_back(
                    {x, y, pc8.Decode(reinterpret_cast<const char*>(&b), 1).at(0).unicode()});
            }
            x += kColumnWidth;
        }
        // Every other control byte is ignored.
    }
    if (page_used) {
        finish_page();
    }
    return pages;
}
