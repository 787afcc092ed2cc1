#include "ParadoxCheck.h"

#include <QFile>

#include "CountText.h"

#include <vector>

namespace {

constexpr int kBaseHeaderSize = 0x58;
constexpr int kDataHeaderEnd = 0x78;  // tables from Paradox 4 on carry more header
constexpr int kBlockHeaderSize = 6;
constexpr quint32 kNoKeyHere = 0xFF00FF00;  // the key is in the second header

int U8(const QByteArray& b, int at) {
    return static_cast<unsigned char>(b[at]);
}
int U16(const QByteArray& b, int at) {
    return U8(b, at) | (U8(b, at + 1) << 8);
}
quint32 U32(const QByteArray& b, int at) {
    return static_cast<quint32>(U16(b, at)) | (static_cast<quint32>(U16(b, at + 2)) << 16);
}

// Length in the record of a field of this type and declared size.
int FieldLength(int type, int size) {
    return type == 0x17 ? 17 : size;  // BCD fields always take 17 bytes
}

// The length every field of a type of numbers, dates or times has (0 for the
// types whose length varies): a header that says otherwise is damaged, and
// reading such a field would run past the value.
int FixedLength(int type) {
    switch (type) {
        case 0x09:  // logical
            return 1;
        case 0x03:  // short
            return 2;
        case 0x02:  // date
        case 0x04:  // long
        case 0x14:  // time
        case 0x16:  // autoincrement
            return 4;
        case 0x05:  // currency
        case 0x06:  // number
        case 0x15:  // timestamp
            return 8;
        default:
            return 0;
    }
}

ParadoxCheckResult Damaged(const QString& why) {
    return {std::nullopt, why};
}

}  // namespace

ParadoxCheckResult CheckParadoxFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return Damaged(QStringLiteral("die Datei lässt sich nicht lesen"));
    }
    const qint64 size = file.size();
    if (size < kBaseHeaderSize) {
        return Damaged(QStringLiteral("die Datei ist kürzer als der Kopf einer Paradox-Tabelle"));
    }
    const QByteArray head = file.read(qMin<qint64>(size, 0x10000));
    ParadoxLayout layout;
    layout.record_size = U16(head, 0x00);
    layout.header_size = U16(head, 0x02);
    const int file_type = U8(head, 0x04);
    const int max_table_size = U8(head, 0x05);
    layout.records = U32(head, 0x06);
    layout.file_blocks = U16(head, 0x0C);
    layout.first_block = U16(head, 0x0E);
    layout.fields = U16(head, 0x21);
    const int version = U8(head, 0x39);

    if (file_type != 0 && file_type != 2) {
        return Damaged(
            QStringLiteral("die Datei ist keine Datentabelle (Dateityp %1)").arg(file_type));
    }
    if (version < 3 || version > 12) {
        return Damaged(QStringLiteral("die Versionsangabe %1 ist ungültig").arg(version));
    }
    if (max_table_size != 1 && max_table_size != 2 && max_table_size != 3 && max_table_size != 4 &&
        max_table_size != 8 && max_table_size != 16 && max_table_size != 32) {
        return Damaged(QStringLiteral("die Blockgröße %1 ist ungültig").arg(max_table_size));
    }
    layout.block_size = max_table_size * 0x400;
    const int field_info = version >= 5 ? kDataHeaderEnd : kBaseHeaderSize;
    if (layout.header_size < field_info || layout.header_size > size) {
        return Damaged(
            QStringLiteral("die Kopfgröße %1 passt nicht zur Datei").arg(layout.header_size));
    }
    if (layout.fields < 1 || layout.fields > 255 ||
        field_info + 2 * layout.fields > layout.header_size) {
        return Damaged(QStringLiteral("die Zahl der Felder (%1) ist ungültig").arg(layout.fields));
    }
    int sum = 0;
    for (int i = 0; i < layout.fields; ++i) {
        const int type = U8(head, field_info + 2 * i);
        const int length = FieldLength(type, U8(head, field_info + 2 * i + 1));
        if (type < 0x01 || type > 0x18 || length == 0) {
            return Damaged(QStringLiteral("Feld %1 hat einen ungültigen Typ").arg(i + 1));
        }
        if (FixedLength(type) != 0 && length != FixedLength(type)) {
            return Damaged(QStringLiteral("Feld %1 ist %2 Bytes lang, sein Typ verlangt %3")
                               .arg(i + 1)
                               .arg(length)
                               .arg(FixedLength(type)));
        }
        sum += length;
    }
    if (layout.record_size == 0 || layout.record_size != sum ||
        layout.record_size > layout.block_size - kBlockHeaderSize) {
        return Damaged(
            QStringLiteral("die Satzlänge %1 passt nicht zu den Feldern").arg(layout.record_size));
    }
    // The last block may end early, where its records end; its head at least is there.
    const qint64 room =
        (size - layout.header_size + layout.block_size - kBlockHeaderSize) / layout.block_size;
    if (layout.file_blocks > room) {
        return Damaged(QStringLiteral("die Datei ist kürzer, als ihr Kopf sagt (%1 Blöcke "
                                      "angegeben, %2 vorhanden)")
                           .arg(layout.file_blocks)
                           .arg(room));
    }
    const int per_block = (layout.block_size - kBlockHeaderSize) / layout.record_size;
    if (layout.records > qint64(layout.file_blocks) * per_block) {
        return Damaged(
            QStringLiteral("%1 %2 nicht in %3")
                .arg(RecordCount(layout.records),
                     layout.records == 1 ? QStringLiteral("passt") : QStringLiteral("passen"),
                     CountText(layout.file_blocks, QStringLiteral("Block"),
                               QStringLiteral("Blöcke"))));
    }
    if (layout.file_blocks > 0 &&
        (layout.first_block < 1 || layout.first_block > layout.file_blocks)) {
        return Damaged(QStringLiteral("der erste Datenblock %1 liegt nicht in der Datei")
                           .arg(layout.first_block));
    }

    quint32 key = U32(head, 0x25);
    if (version >= 5 && key != 0 && key != kNoKeyHere) {
        // From Paradox 4 on the first field only says where the key is.
        return Damaged(QStringLiteral("die Angabe zur Verschlüsselung ist ungültig"));
    }
    if (key == kNoKeyHere) {
        key = version >= 5 ? U32(head, 0x5C) : 0;
    }
    // A key made from a password never has an empty upper half.
    if (key != 0 && (key >> 16) == 0) {
        return Damaged(QStringLiteral("der Schlüssel der Verschlüsselung ist ungültig"));
    }
    layout.encrypted = key != 0;
    if (layout.encrypted || layout.file_blocks == 0) {
        // Encrypted blocks can only be read through the key; the reader
        // watches over that walk instead.
        return {layout, {}};
    }

    // The chain of data blocks: each inside the file, each once.
    std::vector<bool> seen(layout.file_blocks + 1, false);
    qint64 found = 0;
    int block = layout.first_block;
    while (block != 0) {
        if (block < 1 || block > layout.file_blocks || seen[block]) {
            return Damaged(
                QStringLiteral("die Kette der Datenblöcke ist unterbrochen (Block %1)").arg(block));
        }
        seen[block] = true;
        if (!file.seek(layout.header_size + qint64(block - 1) * layout.block_size)) {
            return Damaged(QStringLiteral("Block %1 lässt sich nicht lesen").arg(block));
        }
        const QByteArray block_head = file.read(kBlockHeaderSize);
        if (block_head.size() != kBlockHeaderSize) {
            return Damaged(QStringLiteral("Block %1 lässt sich nicht lesen").arg(block));
        }
        const int used = static_cast<qint16>(U16(block_head, 4));
        // A block whose size is out of range holds only deleted records.
        if (used >= 0 && used <= layout.block_size - kBlockHeaderSize - layout.record_size) {
            const int count = used / layout.record_size + 1;
            const qint64 end = layout.header_size + qint64(block - 1) * layout.block_size +
                               kBlockHeaderSize + qint64(count) * layout.record_size;
            if (end > size) {
                return Damaged(QStringLiteral("die Datei endet mitten in Block %1").arg(block));
            }
            found += count;
        }
        block = U16(block_head, 0);
    }
    if (found != layout.records) {
        return Damaged(QStringLiteral("der Kopf nennt %1, die Datenblöcke halten %2")
                           .arg(RecordCount(layout.records))
                           .arg(found));
    }
    return {layout, {}};
}
