/*
 * Packs both texts and their sort keys into one stretch of the arena: the space is reserved at its
 * largest, filled from front to back, and only what was written is kept. The QString overload just
 * encodes to UTF-8 first.
 */
#include "KeyEntry.h"

#include <algorithm>

#include <QByteArray>

#include "ByteArena.h"
#include "Collation.h"

namespace {

// The text itself when QString::fromUtf8 reads it unchanged, else what it
// reads (bytes that are not UTF-8 repaired, a byte order mark at the start
// dropped) in spare.
QByteArrayView AsRead(QByteArrayView text, QByteArray& spare) {
    if (IsAscii(text) || (text.isValidUtf8() && !text.startsWith("\xEF\xBB\xBF"))) {
        return text;
    }
    spare = QString::fromUtf8(text).toUtf8();
    return spare;
}

}  // namespace

KeyEntry MakeKeyEntry(ByteArena& arena, qint64 rowid, QByteArrayView ident_bytes,
                      QByteArrayView name_bytes) {
    // The views below may point into these two, so both have to live until the texts are copied
    // and the keys written.
    QByteArray spare_ident;
    QByteArray spare_name;
    const QByteArrayView ident = AsRead(ident_bytes, spare_ident);
    const QByteArrayView name = AsRead(name_bytes, spare_name);
    const qsizetype texts = ident.size() + name.size();
    char* const begin = arena.Reserve(texts + MaxSortKeySize(texts));
    char* out = std::copy(ident.begin(), ident.end(), begin);
    out = std::copy(name.begin(), name.end(), out);
    char* const ident_key = out;
    char* const name_key = WriteSortKeyOfUtf8(ident, ident_key);
    char* const end = WriteSortKeyOfUtf8(name, name_key);
    arena.Keep(end - begin);
    // The accessors find each piece by adding up the sizes before it: with texts of 3 and 5 bytes,
    // Ident's key starts at byte 8.
    return {rowid,
            begin,
            static_cast<quint32>(ident.size()),
            static_cast<quint32>(name.size()),
            static_cast<quint32>(name_key - ident_key),
            static_cast<quint32>(end - name_key)};
}

KeyEntry MakeKeyEntry(ByteArena& arena, qint64 rowid, const QString& ident, const QString& name) {
    const QByteArray ident_bytes = ident.toUtf8();
    const QByteArray name_bytes = name.toUtf8();
    return MakeKeyEntry(arena, rowid, QByteArrayView(ident_bytes), QByteArrayView(name_bytes));
}
