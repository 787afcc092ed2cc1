#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// A byte string whose plain byte order is the order a German office expects
// of names and idents: case is ignored, umlauts sort with their base letter
// (ä as a, ß as ss), and a run of digits compares by its value, so "9" comes
// before "10". Texts that differ only in case, accents or leading zeros get
// the same key; callers break such ties themselves.
QByteArray SortKey(const QString& text);

// No UTF-16 unit takes more than three bytes of a key (a digit run: two more
// than its digits), and valid UTF-8 has no more units than bytes: this many
// bytes hold the key of a text of size units or UTF-8 bytes.
constexpr qsizetype MaxSortKeySize(qsizetype size) {
    return 3 * size;
}
// Writes the key of text at out, which has room for MaxSortKeySize of it,
// and returns where the key ends.
char* WriteSortKey(QStringView text, char* out);
// The same for valid UTF-8: the key of QString::fromUtf8(utf8), which has
// no more units than utf8 has bytes.
char* WriteSortKeyOfUtf8(QByteArrayView utf8, char* out);

// Whether every byte is ASCII: such bytes are valid UTF-8, one unit each.
bool IsAscii(QByteArrayView bytes);
