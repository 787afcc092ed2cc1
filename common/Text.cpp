/*
 * Cuts and pads byte strings for fixed-width columns, one byte counting as one character.
 */
#include "Text.h"

#include <algorithm>

QByteArray Substring(const QByteArray& text, int index, int count) {
    const int length = static_cast<int>(text.size());
    const int start = std::max(index, 1);
    if (start > length || count <= 0) {
        return {};
    }
    // The start itself counts: of 5 bytes, start 4 leaves 2, so a count of 10 gives 2.
    const int available = length - start + 1;
    return text.mid(start - 1, std::min(count, available));
}

QByteArray PadCut(QByteArray text, int n) {
    if (n <= 0) {
        return {};
    }
    if (text.size() > n) {
        text.truncate(n);
    } else {
        text.append(n - text.size(), ' ');
    }
    return text;
}
