/*
 * Checks a store's file before use, creates new ones, and words the failures in German.
 * CheckStoreFile goes by the file system and the first 64 bytes, without opening a database.
 * CreateStore makes the folder, then CreateStoreFile claims the file name and runs the SQL of
 * StoreSchemaSql in it. StoreErrorMessage serves callers that have SQLite's result code as well as
 * those that have just its text.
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

// The length is given because the signature's sixteenth byte is a NUL, which a plain C string
// would leave out of the comparison.
const QByteArray kSqliteMagic("SQLite format 3\0", 16);

// The low byte comes first: bytes 0x00 0x08 give 0x0800, or 2048. The casts keep a byte from 0x80
// up from being sign-extended. The caller must make sure that offset + 1 lies inside bytes.
quint16 ReadLe16(const QByteArray& bytes, int offset) {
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

// A test of plausibility, since several header fields must fall into range together. The size
// check covers the highest offset read, 0x39. A text file beginning "Hallo" fails at offset 4,
// where "o" is 0x6F and neither 0 nor 2.
bool LooksLikeParadoxTable(const QByteArray& header) {
    if (header.size() < 0x3A) {
        return false;
    }
    const quint16 record_size = ReadLe16(header, 0x00);
    const quint16 header_size = ReadLe16(header, 0x02);
    const int file_type = static_cast<unsigned char>(header[0x04]);
    const int max_table_size = static_cast<unsigned char>(header[0x05]);
    const int version = static_cast<unsigned char>(header[0x39]);
    return record_size > 0 && header_size >= 0x58 && (file_type == 0 || file_type == 2) &&
           max_table_size >= 1 && max_table_size <= 32 && version >= 3 && version <= 12;
}

// The checks go from the folder to the file to its content, so the message names the first thing
// that is wrong. An empty file has no signature and is refused, although SQLite would take it for
// a new database.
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
    // Call this before the process has the store open: on POSIX systems, closing a descriptor of a
    // file drops the record locks the process holds on it, SQLite's among them.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        throw AppError(
            QStringLiteral("Die Tabelle %1 kann nicht gelesen werden.").arg(Native(path)));
    }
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
    // database file.
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable()) {
        throw AppError(QStringLiteral("Die Tabelle %1 ist schreibgeschützt.").arg(Native(path)));
    }
}

QString StoreSchemaSql() {
    // An INTEGER PRIMARY KEY is SQLite's own row id under a name, so RowReader's "rowid" and this
    // column are the same value.
    QString sql = QStringLiteral("CREATE TABLE DATEN (RowId INTEGER PRIMARY KEY");
    for (const QString& name : FieldNames()) {
        sql += QStringLiteral(", \"%1\" TEXT DEFAULT ''").arg(name);
    }
    return sql + u')';
}

namespace {

// SQLite's result code from its message, for the failures where Qt passes on
// the message alone (a failed commit, for one).
int CodeFromMessage(const QString& message) {
    static const std::pair<const char*, int> known[] = {
        {"database is locked", 5},
        {"database table is locked", 6},
        {"attempt to write a readonly database", 8},
        {"disk I/O error", 10},
        {"database disk image is malformed", 11},
        {"database or disk is full", 13},
        {"unable to open database file", 14},
        {"constraint failed", 19},
        {"file is not a database", 26},
    };
    // The texts are looked for anywhere in the message, so "UNIQUE constraint failed: ..." gives
    // 19. Without a match the 0 leads StoreErrorMessage to its general wording, which shows the
    // message itself.
    for (const auto& [text, code] : known) {
        if (message.contains(QLatin1String(text))) {
            return code;
        }
    }
    return 0;
}

}  // namespace

QString StoreErrorMessage(int code, const QString& text, const QString& path) {
    if (code == 0) {
        code = CodeFromMessage(text);
    }
    // Extended codes carry the primary one in their low byte: 266, a failed read, is 0x10A and so
    // becomes 10, SQLITE_IOERR.
    switch (code & 0xFF) {  // the primary result code
        case 5:             // SQLITE_BUSY
        case 6:             // SQLITE_LOCKED
            return QStringLiteral("Die Tabelle %1 ist von einem anderen Programm gesperrt.")
                .arg(Native(path));
        case 8:  // SQLITE_READONLY
            return QStringLiteral("Die Tabelle %1 ist schreibgeschützt.").arg(Native(path));
        case 10:  // SQLITE_IOERR
            return QStringLiteral("Lese- oder Schreibfehler bei der Tabelle %1.").arg(Native(path));
        case 11:  // SQLITE_CORRUPT
            return QStringLiteral("Die Tabelle %1 ist beschädigt.").arg(Native(path));
        case 13:  // SQLITE_FULL
            return QStringLiteral("Der Datenträger der Tabelle %1 ist voll.").arg(Native(path));
        case 14:  // SQLITE_CANTOPEN
            return QStringLiteral("Die Tabelle %1 kann nicht geöffnet werden.").arg(Native(path));
        case 19:  // SQLITE_CONSTRAINT: a rule of the table
            return QStringLiteral(
                       "Die Tabelle %1 hat die Änderung abgelehnt (Regel der Tabelle: "
                       "%2).")
                .arg(Native(path), text);
        case 26:  // SQLITE_NOTADB
            return QStringLiteral("Die Datei %1 ist keine Tabelle dieses Programms.")
                .arg(Native(path));
        default:
            return QStringLiteral("Datenbankfehler bei der Tabelle %1: %2").arg(Native(path), text);
    }
}

void CreateStore(const QString& directory) {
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
    // The message can name another path than the one created; without shown_path they are the
    // same.
    const QString shown = shown_path.isEmpty() ? path : shown_path;
    // O_EXCL: never overwrite or reuse an existing store.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Saved at once, because building the message may make calls that change errno.
        const int error = errno;
        throw AppError(error == EEXIST
                           ? StoreExistsMessage(shown)
                           : QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2.")
                                 .arg(Native(shown), SystemErrorText(error)));
    }
    ::close(fd);
    // The file is still empty here, which SQLite opens as a database without tables. If the schema
    // fails, db is already closed when the handler runs, and the file removed is the one this call
    // created, since O_EXCL ruled out an existing one.
    try {
        SqliteDb db(path, SqliteDb::Mode::Create, shown);
        db.Exec(StoreSchemaSql());
    } catch (const AppError&) {
        QFile::remove(path);
        throw;
    }
}
