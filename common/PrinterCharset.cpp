/*
 * Maps text to code page 437 by looking up each UTF-16 unit in a table of 65536 bytes, which the
 * first call builds by decoding the code page's bytes and later calls share. Windows-1252 bytes
 * are decoded to a QString first and then go the same way.
 */
#include "PrinterCharset.h"

#include <array>
#include <memory>

#include "CodePage.h"
#include "Windows1252.h"

namespace {

// Code page 437's byte for each character of the Basic Multilingual Plane,
// 0 where it has none. Built once from the code page's own table.
const std::array<unsigned char, 0x10000>& Pc8Codes() {
    static const auto codes = [] {
        auto table = std::make_unique<std::array<unsigned char, 0x10000>>();
        table->fill(0);
        for (int b = 0x20; b < 0x7F; ++b) {
            (*table)[b] = static_cast<unsigned char>(b);
        }
        const CodePageDecoder pc8(437);
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = static_cast<char>(b);
            const char16_t ch = pc8.Decode(&byte, 1).at(0).unicode();
            // ASCII was filled in above and must stay as it is; should two bytes decode to one
            // character, the lower byte is kept.
            if (ch >= 0x80 && (*table)[ch] == 0) {
                (*table)[ch] = static_cast<unsigned char>(b);
            }
        }
        return table;
    }();
    return *codes;
}

}  // namespace

QByteArray ToPrinterCharset(const QString& text) {
    QByteArray out;
    AppendPrinterCharset(out, text);
    return out;
}

void AppendPrinterCharset(QByteArray& out, QStringView text) {
    const auto& codes = Pc8Codes();
    out.reserve(out.size() + text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;  // one character outside the plane: one "?"
            out += '?';
        } else if (ch == u'\t') {
            out += ' ';
        } else {
            // Control characters and lone surrogates have no entry either, so they end as "?"
            // without a test of their own.
            const unsigned char code = codes[ch];
            out += code != 0 ? static_cast<char>(code) : '?';
        }
    }
}

QByteArray ToPrinterCharset(const QByteArray& ansi) {
    return ToPrinterCharset(FromWindows1252(ansi));
}
