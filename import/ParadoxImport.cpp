/*
 * Turns an old Paradox table into a new SQLite store. The table is first read whole into memory,
 * its fields are matched by name to the store's fields, and its records are then written as text
 * in one transaction. The refusals that need no writing come first, so folders and files are
 * touched only once the field plan stands. The store grows under a partial name and gets its real
 * one by link() after the written records have been counted. From its creation on, an exception
 * removes the partial file and the new folders before it is passed on.
 */
#include "ParadoxImport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

extern "C" {
#include <paradox.h>
}
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "AppError.h"
#include "CodePage.h"
#include "CountText.h"
#include "ParadoxCheck.h"
#include "ParadoxReader.h"
#include "PaymentRecord.h"
#include "RecordInserter.h"
#include "Sqlite.h"
#include "StoreFile.h"
#include "StoreStatements.h"
#include "SystemError.h"

namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Used for the refusal of a field that cannot be taken over. A type without a case still gets a
// name to report: 99 gives "Typ 99".
QString TypeName(int type) {
    switch (type) {
        case pxfAlpha:
            return QStringLiteral("Alpha");
        case pxfDate:
            return QStringLiteral("Datum");
        case pxfShort:
            return QStringLiteral("Short");
        case pxfLong:
            return QStringLiteral("Long Integer");
        case pxfCurrency:
            return QStringLiteral("Money");
        case pxfNumber:
            return QStringLiteral("Number");
        case pxfLogical:
            return QStringLiteral("Logical");
        case pxfMemoBLOb:
            return QStringLiteral("Memo");
        case pxfBLOb:
            return QStringLiteral("Binary");
        case pxfFmtMemoBLOb:
            return QStringLiteral("Formatted Memo");
        case pxfOLE:
            return QStringLiteral("OLE");
        case pxfGraphic:
            return QStringLiteral("Graphic");
        case pxfTime:
            return QStringLiteral("Time");
        case pxfTimestamp:
            return QStringLiteral("Timestamp");
        case pxfAutoInc:
            return QStringLiteral("Autoincrement");
        case pxfBCD:
            return QStringLiteral("BCD");
        case pxfBytes:
            return QStringLiteral("Bytes");
        default:
            return QStringLiteral("Typ %1").arg(type);
    }
}

// Asked only for fields that the store wants. The reading program sends types outside this list as
// empty values, so without this test a memo field would arrive blank in every record with no word
// to the user.
bool ReadableAsText(int type) {
    switch (type) {
        case pxfAlpha:
        case pxfDate:
        case pxfShort:
        case pxfLong:
        case pxfCurrency:
        case pxfNumber:
        case pxfLogical:
        case pxfTime:
        case pxfTimestamp:
        case pxfAutoInc:
        case pxfBCD:
            return true;
        default:
            return false;
    }
}

// The old program ran on German Windows: numbers with a decimal comma and no
// thousands separator, dates as dd.MM.yyyy.
const QLocale& German() {
    static const QLocale locale = [] {
        QLocale german(QLocale::German, QLocale::Germany);
        // Without this option 1234567.5 as money would come out as "1.234.567,50" instead of
        // "1234567,50".
        german.setNumberOptions(QLocale::OmitGroupSeparator);
        return german;
    }();
    return locale;
}

// One entry for each field of the old table, at the same index as in table.fields, so that the
// record loop need not compare names again.
struct FieldPlan {
    int store_index = -1;  // -1: not taken over
    int type = 0;
    int length = 0;
    int decimals = 0;
    int offset = 0;
};

// The text of one value as the old program showed it: numbers with a
// decimal comma, dates and times as the reader wrote them out.
QString ValueText(const ParadoxValue& value, int type, const CodePageDecoder& decoder) {
    switch (value.kind) {
        case ParadoxValue::Kind::Empty:
            return {};
        case ParadoxValue::Kind::Integer:
            // Logical values travel as the integers 0 and 1, so only the field's type tells them
            // from numbers.
            if (type == pxfLogical) {
                return value.integer ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
            }
            return QString::number(value.integer);
        case ParadoxValue::Kind::Real:
            // Money keeps two decimals, so 12.5 becomes "12,50". Other numbers get at most 15
            // significant digits, which hides the binary remainder of a double: 0.1 + 0.2 gives
            // "0,3".
            return type == pxfCurrency ? German().toString(value.real, 'f', 2)
                                       : German().toString(value.real, 'g', 15);
        case ParadoxValue::Kind::Text:
            // Only alpha text is in the table's code page; the other texts are plain ASCII and
            // skip the decoder.
            if (type == pxfAlpha) {
                return decoder.Decode(value.text);
            }
            // A BCD value "123.45" becomes "123,45". For dates and times the point is replaced by
            // itself, so "15.01.2004" stays as it is.
            return QString::fromLatin1(value.text).replace(u'.', type == pxfBCD ? u',' : u'.');
    }
    return {};
}

// Removes a store file that was being made, with SQLite's journal beside it.
void RemoveStoreFile(const QString& path) {
    // The results are ignored, so this may be called when one file or both do not exist.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// A store being made is named after the importing process.
const QString kPartialPrefix = QStringLiteral(".DATEN.DB.import-");

// Stores that an import which died (power cut, kill) was making: their
// process is gone, so nobody finishes them.
void RemoveLeftOverPartials(const QString& directory) {
    // The prefix begins with a dot, so the files are listed only with QDir::Hidden.
    const QStringList names = QDir(directory).entryList({kPartialPrefix + u'*'},
                                                        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        bool is_number = false;
        // Takes the digits up to the next hyphen: ".DATEN.DB.import-4711-journal" gives 4711 as
        // its store does, so a journal is judged by the same process.
        const qint64 pid =
            name.mid(kPartialPrefix.size()).section(u'-', 0, 0).toLongLong(&is_number);
        // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
        // gone; EPERM means it runs under another user, and its file stays. Zero and negative
        // numbers are kept out because kill() takes them for process groups.
        if (is_number && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            QFile::remove(QDir(directory).filePath(name));
        }
    }
}

// The folders that making path creates, deepest first.
QStringList FoldersToCreate(const QString& path) {
    QStringList missing;
    // Made absolute and rid of ".." and doubled slashes first, since the loop climbs by cutting
    // off names. If only /a exists, /a/b/c gives /a/b/c and then /a/b.
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    // Climbed by name: the folder above a missing one is missing too.
    while (!QFileInfo::exists(folder) && folder != QStringLiteral("/")) {
        missing << folder;
        folder = QFileInfo(folder).path();
    }
    return missing;
}

// Reads the old table whole, or raises a German refusal.
ParadoxContents ReadOldTable(const QString& old_path) {
    const QFileInfo info(old_path);
    // A directory can be opened for reading, so it would get past open() and be refused below with
    // a less helpful message.
    if (info.isDir()) {
        throw AppError(QStringLiteral("%1 ist ein Verzeichnis. Bitte die Tabelle selbst "
                                      "angeben, zum Beispiel %2.")
                           .arg(Native(old_path), Native(QDir(old_path).filePath("DATEN.DB"))));
    }
    // The system's own reason (no right to the folder, a link that loops),
    // and only a plain file: a pipe or a device would never end.
    const int fd = ::open(QFile::encodeName(old_path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw AppError(QStringLiteral("Die Tabelle %1 kann nicht gelesen werden: %2.")
                           .arg(Native(old_path), SystemErrorText(errno)));
    }
    // Asked of the open descriptor, not of the path, so the answer holds for the very file whose
    // header is read next. O_NONBLOCK above lets open() return at once for a pipe without a
    // writer, so that it can be refused here.
    struct stat file_info {};
    if (::fstat(fd, &file_info) != 0 || !S_ISREG(file_info.st_mode)) {
        ::close(fd);
        throw AppError(QStringLiteral("%1 ist keine gewöhnliche Datei (sondern etwa ein Gerät "
                                      "oder eine Pipe). Bitte die Tabelle DATEN.DB des alten "
                                      "Programms angeben.")
                           .arg(Native(old_path)));
    }
    QFile probe;
    // From here on probe owns fd and closes it in close(), so this path needs no ::close().
    probe.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    const QByteArray header = probe.read(0x80);
    probe.close();
    if (!LooksLikeParadoxTable(header)) {
        throw AppError(QStringLiteral("Die Datei %1 ist keine Paradox-Tabelle, oder sie ist "
                                      "beschädigt. Bitte die Tabelle DATEN.DB des alten "
                                      "Programms angeben.")
                           .arg(Native(old_path)));
    }
    const ParadoxCheckResult check = CheckParadoxFile(old_path);
    if (!check.layout) {
        throw AppError(QStringLiteral("Die Tabelle %1 ist beschädigt: %2. Bitte eine Sicherung "
                                      "der Tabelle nehmen.")
                           .arg(Native(old_path), check.damage));
    }
    return ReadParadoxTable(old_path, *check.layout);
}

}  // namespace

ImportResult ImportParadoxTable(const QString& old_path, const QString& directory,
                                std::optional<int> codepage, bool allow_missing_fields) {
    const QString target = StoreFilePath(directory);
    // Spares the user a long read that would end in a refusal. The deciding test is link() at the
    // end, since a store can still appear in between.
    if (QFileInfo::exists(target)) {
        throw AppError(StoreExistsMessage(target));
    }
    const ParadoxContents table = ReadOldTable(old_path);

    ImportResult result;
    result.codepage = codepage.value_or(table.codepage != 0 ? table.codepage : 437);
    // Needed before the field plan: the field names are in the table's code page too.
    const CodePageDecoder decoder(result.codepage);

    // Which field of the old table goes where.
    std::vector<FieldPlan> plan(table.fields.size());
    std::array<bool, kFieldCount> found{};
    int offset = 0;
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const QString name = decoder.Decode(table.fields[i].name);
        FieldPlan& field = plan[i];
        field.type = table.fields[i].type;
        field.length = table.fields[i].length;
        field.decimals = table.fields[i].decimals;
        field.offset = offset;
        offset += field.length;
        for (int k = 0; k < kFieldCount; ++k) {
            // The first field of a name wins. A second one that differs only in case finds
            // found[k] set, keeps store_index -1 and is listed as skipped.
            if (name.compare(FieldNames()[k], Qt::CaseInsensitive) == 0 && !found[k]) {
                field.store_index = k;
                found[k] = true;
            }
        }
        if (field.store_index < 0) {
            result.skipped_fields << name;
        } else if (!ReadableAsText(field.type)) {
            throw AppError(QStringLiteral("Das Feld %1 hat den Typ %2, der nicht als Text "
                                          "übernommen werden kann.")
                               .arg(name, TypeName(field.type)));
        }
    }
    // offset is now the sum of all field lengths, skipped fields included. Lengths of 10, 4 and 8
    // give 22, which a record of 20 bytes cannot hold.
    if (offset > table.record_size) {
        throw AppError(QStringLiteral("Die Tabelle %1 ist beschädigt: die Felder sind länger als "
                                      "ein Datensatz.")
                           .arg(Native(old_path)));
    }
    // Goes through all store fields before refusing, so that the message names every missing one
    // at once.
    for (int k = 0; k < kFieldCount; ++k) {
        if (!found[k]) {
            result.missing_fields << FieldNames()[k];
        }
    }
    if (!result.missing_fields.isEmpty() && !allow_missing_fields) {
        throw AppError(
            QStringLiteral("Die Tabelle %1 ist keine Tabelle des alten Programms: ihr "
                           "fehlen die Felder %2. Wer sie trotzdem übernehmen will, "
                           "gibt --fehlende-felder-leer an; die fehlenden Felder "
                           "bleiben dann leer.")
                .arg(Native(old_path), result.missing_fields.join(QStringLiteral(", "))));
    }

    // What the import makes, it removes again when it fails.
    const QStringList made_folders = FoldersToCreate(directory);
    auto remove_made_folders = [&made_folders] {
        // Deepest first, as the list stands: a folder can go only after the one inside it.
        for (const QString& folder : made_folders) {
            QDir().rmdir(folder);  // only while empty
        }
    };
    // Backwards through the list, because mkdir() makes one level at a time and needs the folder
    // above.
    for (auto folder = made_folders.rbegin(); folder != made_folders.rend(); ++folder) {
        const QByteArray name = QFile::encodeName(*folder);
        const int error = ::mkdir(name.constData(), 0777) == 0 ? 0 : errno;
        // EEXIST is no failure: somebody else made the folder since the list was drawn up, and it
        // serves as well.
        if (error != 0 && error != EEXIST) {
            remove_made_folders();
            throw AppError(QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden: %2.")
                               .arg(Native(*folder), SystemErrorText(error)));
        }
    }
    // Written under another name first, so that no half store is ever seen.
    RemoveLeftOverPartials(directory);
    const QString partial = QDir(directory).filePath(
        QStringLiteral("%1%2").arg(kPartialPrefix).arg(QCoreApplication::applicationPid()));
    // Process numbers come round again. A dead import may have had this process's number, and
    // RemoveLeftOverPartials keeps its file because that number is alive now.
    RemoveStoreFile(partial);
    try {
        CreateStoreFile(partial, target);
        {
            // The enclosing block ends the life of the statement and the connection before the
            // file gets its final name or is removed.
            SqliteDb db(partial, SqliteDb::Mode::ReadWrite, target);
            db.InTransaction([&] {
                RecordInserter insert(db);
                PaymentRecord values;
                const size_t field_count = table.fields.size();
                for (qint64 n = 0; n < table.Count(); ++n) {
                    ++result.read;
                    // Starts from a fresh record, so store fields that the old table lacks keep
                    // their default value.
                    values = PaymentRecord();
                    for (size_t f = 0; f < field_count; ++f) {
                        const FieldPlan& field = plan[f];
                        if (field.store_index >= 0) {
                            // The values lie record after record: with 5 fields, field 3 of record
                            // 2 is at 2 * 5 + 3 = 13.
                            values.values[field.store_index] =
                                ValueText(table.values[n * field_count + f], field.type, decoder);
                        }
                    }
                    insert.Insert(values);
                }
            });
            // Asks the store itself instead of counting inserts, so the comparison below checks
            // what really arrived.
            SqliteStatement count = db.Prepare(QStringLiteral("SELECT count(*) FROM DATEN"));
            result.written = count.Step() ? count.Int64(0) : 0;
            count.Reset();
        }
        if (result.written != result.read) {
            throw AppError(QStringLiteral("%1 gelesen, aber %2 geschrieben: die "
                                          "Übernahme ist fehlgeschlagen.")
                               .arg(RecordCount(result.read))
                               .arg(result.written));
        }
        // link() refuses an existing name: a store made meanwhile is not replaced.
        if (::link(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) !=
            0) {
            // Kept at once, because building the message may make calls that change errno.
            const int error = errno;
            throw AppError(error == EEXIST
                               ? StoreExistsMessage(target)
                               : QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2.")
                                     .arg(Native(target), SystemErrorText(error)));
        }
        // After link() the file has two names; this takes away the partial one, and the data stays
        // under target.
        RemoveStoreFile(partial);
    } catch (...) {
        RemoveStoreFile(partial);
        // After the partial store, because rmdir() fails while that file is still in the folder.
        remove_made_folders();
        throw;
    }
    return result;
}
