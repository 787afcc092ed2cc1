#include "Collation.h"

#include <array>

namespace {

// Digit runs are written as this marker, the count of significant digits and
// the digits, so that a longer number sorts after a shorter one.
constexpr char kNumberMarker = '0';

void AppendNumber(QByteArray& key, const QString& text, qsizetype begin, qsizetype end) {
    while (begin < end - 1 && text.at(begin) == u'0') {
        ++begin;
    }
    qsizetype digits = end - begin;
    if (digits == 1 && text.at(begin) == u'0') {
        digits = 0;
        begin = end;
    }
    key.append(kNumberMarker);
    key.append(static_cast<char>(0x30 + std::min<qsizetype>(digits, 0xCF)));
    for (qsizetype i = begin; i < end; ++i) {
        key.append(static_cast<char>(text.at(i).unicode()));
    }
}

void AppendFolded(QByteArray& key, QChar c) {
    if (c.unicode() == 0x00DF || c.unicode() == 0x1E9E) {  // ß and capital ß
        key.append("ss", 2);
        return;
    }
    QChar base = c;
    if (c.decompositionTag() == QChar::Canonical) {
        base = c.decomposition().at(0);
    }
    if (base.isMark()) {
        return;
    }
    key.append(QString(base.toCaseFolded()).toUtf8());
}

// The folded form of every Latin-1 letter, worked out once: nearly every
// non-ASCII letter in an office's names is one of them.
const QByteArray& FoldedLatin1(char16_t u) {
    static const std::array<QByteArray, 0x80> folded = [] {
        std::array<QByteArray, 0x80> table;
        for (char16_t c = 0x80; c <= 0xFF; ++c) {
            AppendFolded(table[c - 0x80], QChar(c));
        }
        return table;
    }();
    return folded[u - 0x80];
}

}  // namespace

QByteArray SortKey(const QString& text) {
    QByteArray key;
    key.reserve(text.size() + 4);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t u = text.at(i).unicode();
        if (u >= u'0' && u <= u'9') {
            qsizetype end = i;
            while (end < n && text.at(end).unicode() >= u'0' && text.at(end).unicode() <= u'9') {
                ++end;
            }
            AppendNumber(key, text, i, end);
            i = end;
            continue;
        }
        if (u < 0x80) {
            key.append(static_cast<char>(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u));
        } else if (u <= 0xFF) {
            key.append(FoldedLatin1(u));
        } else {
            AppendFolded(key, text.at(i));
        }
        ++i;
    }
    return key;
}
