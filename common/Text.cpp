#include "Text.h"

#include <algorithm>

QByteArray Substring(const QByteArray& text, int index, int count) {
    const int length = static_cast<int>(text.size());
    const int start = std::max(index, 1);
    if (start > length || count <= 0) {
        return {};
    }
    const int available = length - start + 1;
    return text.mid(start - 1, std::min(count, available));
}

QByteArray PadCut(const QByteArray& text, int n) {
    if (n <= 0) {
        return {};
    }
    QByteArray result = text.left(n);
    if (result.size() < n) {
        result.append(n - result.size(), ' ');
    }
    return result;
}
