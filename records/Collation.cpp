#include "Collation.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QStringDecoder>
#include <QVarLengthArray>

namespace {

char* Append(char* out, const QByteArray& bytes) {
    return std::copy(bytes.cbegin(), bytes.cend(), out);
}

// Digit runs are written as this marker, the count of significant digits and
// the digits, so that a longer number sorts after a shorter one.
constexpr char kNumberMarker = '0';

template <typename Unit>
char* AppendNumber(char* out, const Unit* text, qsizetype begin, qsizetype end) {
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

// The key of n UTF-16 units, or of n ASCII bytes: the same code for both, so
// that a text read from the store as bytes gets the key its QString gets.
template <typename Unit>
char* WriteKey(const Unit* chars, qsizetype n, char* out) {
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
    return out;
}

// Decodes UTF-8 made of one- and two-byte sequences (ASCII and the Latin
// letters of nearly every name) into units; false at anything else, which
// is left to Qt's decoder.
bool DecodeShortUtf8(QByteArrayView utf8, char16_t* units, qsizetype* count) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            units[n++] = lead;
            continue;
        }
        if (lead < 0xC2 || lead > 0xDF || i + 1 == utf8.size()) {
            return false;
        }
        const auto trail = static_cast<unsigned char>(utf8[++i]);
        if ((trail & 0xC0) != 0x80) {
            return false;
        }
        units[n++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (trail & 0x3F));
    }
    *count = n;
    return true;
}

}  // namespace

bool IsAscii(QByteArrayView bytes) {
    // Eight bytes at a time: no byte of ASCII has its top bit set.
    const char* at = bytes.data();
    const char* const end = at + bytes.size();
    quint64 bits = 0;
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, sizeof word);
        bits |= word;
    }
    for (; at != end; ++at) {
        bits |= static_cast<unsigned char>(*at);
    }
    return (bits & 0x8080808080808080u) == 0;
}

QByteArray SortKey(const QString& text) {
    // Written into a buffer on the stack and copied out once.
    QVarLengthArray<char, 3 * 64> buffer(MaxSortKeySize(text.size()));
    const char* end = WriteSortKey(text, buffer.data());
    return QByteArray(buffer.data(), end - buffer.data());
}

char* WriteSortKey(QStringView text, char* out) {
    return WriteKey(text.utf16(), text.size(), out);
}

char* WriteSortKeyOfUtf8(QByteArrayView utf8, char* out) {
    if (IsAscii(utf8)) {
        return WriteKey(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), out);
    }
    // Valid UTF-8 never has more UTF-16 units than bytes.
    QVarLengthArray<char16_t, 128> units(utf8.size());
    qsizetype count = 0;
    if (!DecodeShortUtf8(utf8, units.data(), &count)) {
        // Like QString::fromUtf8, it drops a byte order mark at the start.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QChar* const begin = reinterpret_cast<QChar*>(units.data());
        count = decoder.appendToBuffer(begin, utf8) - begin;
    }
    return WriteKey(units.data(), count, out);
}
