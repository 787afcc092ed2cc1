/*
 * Finds, checks and creates the file that holds the table DATEN. CheckStoreFile goes from the
 * folder to the file, its first bytes and the write permission, and throws an AppError at the
 * first obstacle. CreateStore makes the folder and leaves the rest to CreateStoreFile, which
 * claims the name on disk before SQLite fills in the schema and removes the file again if that
 * fails with an AppError.
 */
#include "StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "AppError.h"
#include "PaymentRecord.h"
#include "Sqlite.h"
#include "SystemError.h"

namespace {

// The length is given because the zero byte at the end belongs to the signature; without it the
// text would end before that byte.
const QByteArray kSqliteMagic("SQLite format 3\0", 16);

quint16 ReadLe16(const QByteArray& bytes, int offset) {
    // The low byte comes first: 0x34 0x12 gives 0x1234. Without the casts, a byte from 0x80 up
    // could count as negative and spoil the upper half.
    return static_cast<quint16>(static_cast<unsigned char>(bytes[offset]) |
                                (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace

QString StoreFilePath(const QString& directory) {
    return QDir(directory).filePath(kStoreFileName);
}

bool LooksLikeParadoxTable(const QByteArray& header) {
    // The last byte read below is at 0x39, so at least 0x3A bytes are needed.
    if (header.size() < 0x3A) {
        return false;
    }
    const quint16 record_size = ReadLe16(header, 0x00);
    const quint16 header_size = ReadLe16(header, 0x02);
    const int file_type = static_cast<unsigned char>(header[0x04]);
    const int max_table_size = static_cast<unsigned char>(header[0x05]);
    const int version = static_cast<unsigned char>(header[0x39]);
    // There is no signature to compare here, so several header values must be plausible together.
    return record_size > 0 && header_size >= 0x58 && (file_type == 0 || file_type == 2) &&
           max_table_size >= 1 && max_table_size <= 32 && version >= 3 && version <= 12;
}

void CheckStoreFile(const QString& path) {
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir()) {
        throw AppError(
            QStringLiteral("Das Verzeichnis %1 existiert nicht.").arg(Native(folder.filePath())));
    }
    if (!file.exists()) {
        throw AppError(QStringLiteral("Die Tabelle %1 existiert nicht.").arg(Native(path)));
    }
    if (!file.isFile()) {
        throw AppError(QStringLiteral("%1 ist keine Datei.").arg(Native(path)));
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        throw AppError(
            QStringLiteral("Die Tabelle %1 kann nicht gelesen werden.").arg(Native(path)));
    }
    // 64 bytes cover both tests: 16 for the signature and 58 for the Paradox header. A shorter
    // file gives fewer bytes and fails both.
    const QByteArray header = probe.read(0x40);
    probe.close();
    if (!header.startsWith(kSqliteMagic)) {
        if (LooksLikeParadoxTable(header)) {
            throw AppError(
                QStringLiteral("Die Datei %1 ist eine Tabelle des alten Programms (Paradox) und "
                               "muss zuerst übernommen werden: Benennen Sie sie um, etwa in "
                               "DATEN-alt.DB, und rufen Sie dann „ueberweis-db import "
                               "%2 %3“ auf.")
                    .arg(Native(path),
                         Native(QFileInfo(path).absoluteDir().filePath(
                             QStringLiteral("DATEN-alt.DB"))),
                         Native(QFileInfo(path).absolutePath())));
        }
        throw AppError(
            QStringLiteral("Die Datei %1 ist keine Tabelle dieses Programms.").arg(Native(path)));
    }
    // The folder must be writable too, because SQLite creates its rollback journal beside the
    // database.
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable()) {
        throw AppError(QStringLiteral("Die Tabelle %1 ist schreibgeschützt.").arg(Native(path)));
    }
}

QString StoreSchemaSql() {
    // An INTEGER PRIMARY KEY is SQLite's own rowid under another name, so the numbers survive a
    // VACUUM.
    QString sql = QStringLiteral("CREATE TABLE DATEN (RowId INTEGER PRIMARY KEY");
    for (const QString& name : FieldNames()) {
        sql += QStringLiteral(", \"%1\" TEXT DEFAULT ''").arg(name);
    }
    return sql + u')';
}

void CreateStore(const QString& directory) {
    // mkpath also succeeds if the folder already exists.
    if (!QDir().mkpath(directory)) {
        throw AppError(QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden.")
                           .arg(Native(directory)));
    }
    CreateStoreFile(StoreFilePath(directory));
}

QString StoreExistsMessage(const QString& path) {
    return QStringLiteral("Die Tabelle %1 existiert bereits und wird nicht überschrieben.")
        .arg(Native(path));
}

void CreateStoreFile(const QString& path, const QString& shown_path) {
    const QString shown = shown_path.isEmpty() ? path : shown_path;
    // O_EXCL: never overwrite or reuse an existing store.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Kept at once, since later calls may overwrite errno.
        const int error = errno;
        throw AppError(error == EEXIST
                           ? StoreExistsMessage(shown)
                           : QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2.")
                                 .arg(Native(shown), SystemErrorText(error)));
    }
    ::close(fd);
    try {
        SqliteDb db(path, SqliteDb::Mode::Create, shown);
        db.Exec(StoreSchemaSql());
    } catch (const AppError&) {
        // The file is known to be the one made above, as O_EXCL would have failed otherwise. db is
        // already closed here, and the name is free for another try.
        QFile::remove(path);
        throw;
    }
}
