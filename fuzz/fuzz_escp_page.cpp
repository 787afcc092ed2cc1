// The preview's page model on any print file: bounded pages, characters and
// positions, whatever the bytes and whichever the printer (a margin may be
// set in columns of double width).

#include <cstdlib>

#include "EscpPage.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    EscpLimits limits;
    limits.max_pages = 20;
    limits.max_chars_per_page = 2000;
    limits.max_chars = 10000;
    // The first byte chooses the printer: its pins and what it does with a
    // full line.
    const QByteArray& bytes = input.All();
    const int kind = bytes.isEmpty() ? 0 : static_cast<unsigned char>(bytes[0]);
    const PrinterModel model{kind & 1 ? 9 : 24, static_cast<FullLine>((kind >> 1) % 3)};
    const EscpDocument document = InterpretEscpDocument(bytes, limits, model);
    if (static_cast<int>(document.pages.size()) > limits.max_pages) {
        std::abort();
    }
    qint64 chars = 0;
    for (const PrintedPage& page : document.pages) {
        chars += static_cast<qint64>(page.chars.size());
        if (page.bottom < 0 || page.bottom > kMaxPageLength) {
            std::abort();
        }
        for (const PlacedChar& c : page.chars) {
            if (c.y < 0 || c.y >= kMaxPageLength || c.x < 0 || c.x > 256 * 2 * kColumnWidth) {
                std::abort();
            }
        }
    }
    if (chars > limits.max_chars) {
        std::abort();
    }
    return 0;
}
