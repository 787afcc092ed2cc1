#pragma once

#include <QByteArrayView>
#include <QString>

class ByteArena;

// The key fields of one stored row, with their collation keys. The texts are
// UTF-8, as the store keeps them; all four lie one after the other in an
// arena, so a row costs no allocation of its own and 32 bytes beside them.
struct KeyEntry {
    qint64 rowid = 0;
    // Ident, Emp_Name, Ident's key and Emp_Name's key.
    const char* bytes = nullptr;
    quint32 ident_size = 0;
    quint32 name_size = 0;
    quint32 ident_key_size = 0;
    quint32 name_key_size = 0;

    QByteArrayView Ident() const { return {bytes, ident_size}; }
    QByteArrayView Name() const { return {bytes + ident_size, name_size}; }
    QByteArrayView IdentKey() const { return {bytes + ident_size + name_size, ident_key_size}; }
    QByteArrayView NameKey() const {
        return {bytes + ident_size + name_size + ident_key_size, name_key_size};
    }
};

// An entry with its texts and keys in arena. The texts are kept as
// QString::fromUtf8 reads them (bytes that are not UTF-8 repaired, a byte
// order mark at the start dropped), so that they compare equal to the
// record read from the same row.
KeyEntry MakeKeyEntry(ByteArena& arena, qint64 rowid, QByteArrayView ident, QByteArrayView name);
KeyEntry MakeKeyEntry(ByteArena& arena, qint64 rowid, const QString& ident, const QString& name);
