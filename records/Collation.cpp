#include "Collation.h"

#include <algorithm>
#include <array>

#include <QVarLengthArray>

namespace {

char* Append(char* out, const QByteArray& bytes) {
    return std::copy(bytes.cbegin(), bytes.cend(), out);
}

// Digit runs are written as this marker, the count of significant digits and
// the digits, so that a longer number sorts after a shorter one.
constexpr char kNumberMarker = '0';

char* AppendNumber(char* out, const char16_t* text, qsizetype begin, qsizetype end) {
    while (begin < end - 1 && text[begin] == u'0') {
        ++begin;
    }
    qsizetype digits = end - begin;
    if (digits == 1 && text[begin] == u'0') {
        digits = 0;
        begin = end;
    }
    *out++ = kNumberMarker;
    *out++ = static_cast<char>(0x30 + std::min<qsizetype>(digits, 0xCF));
    for (qsizetype i = begin; i < end; ++i) {
        *out++ = static_cast<char>(text[i]);
    }
    return out;
}

QByteArray Folded(QChar c) {
    if (c.unicode() == 0x00DF || c.unicode() == 0x1E9E) {  // ß and capital ß
        return QByteArrayLiteral("ss");
    }
    QChar base = c;
    if (c.decompositionTag() == QChar::Canonical) {
        base = c.decomposition().at(0);
    }
    if (base.isMark()) {
        return QByteArray();
    }
    return QString(base.toCaseFolded()).toUtf8();
}

// The folded form of every Latin-1 letter, worked out once: nearly every
// non-ASCII letter in an office's names is one of them.
const QByteArray& FoldedLatin1(char16_t u) {
    static const std::array<QByteArray, 0x80> folded = [] {
        std::array<QByteArray, 0x80> table;
        for (char16_t c = 0x80; c <= 0xFF; ++c) {
            table[c - 0x80] = Folded(QChar(c));
        }
        return table;
    }();
    return folded[u - 0x80];
}

bool IsDigit(char16_t u) {
    return u >= u'0' && u <= u'9';
}

}  // namespace

QByteArray SortKey(const QString& text) {
    const qsizetype n = text.size();
    // A table of a million rows makes two million keys as it opens: each is
    // written into a buffer on the stack and copied out once. No UTF-16 unit
    // takes more than three bytes (a digit run: two more than its digits).
    QVarLengthArray<char, 3 * 64> buffer(3 * n);
    char* const begin = buffer.data();
    char* out = begin;
    const char16_t* const chars = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i < n;) {
        const char16_t u = chars[i];
        if (IsDigit(u)) {
            qsizetype end = i + 1;
            while (end < n && IsDigit(chars[end])) {
                ++end;
            }
            out = AppendNumber(out, chars, i, end);
            i = end;
            continue;
        }
        if (u < 0x80) {
            *out++ = static_cast<char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
        } else if (u <= 0xFF) {
            out = Append(out, FoldedLatin1(u));
        } else {
            out = Append(out, Folded(QChar(u)));
        }
        ++i;
    }
    return QByteArray(begin, out - begin);
}
