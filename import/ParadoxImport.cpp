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
#include "Sqlite.h"
#include "StoreFile.h"
#include "StoreStatements.h"
#include "SystemError.h"

namespace {

// Days between the Paradox epoch and the start of the Julian day count.
constexpr long kSdnOffset = 1721425;

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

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
        german.setNumberOptions(QLocale::OmitGroupSeparator);
        return german;
    }();
    return locale;
}

QString DateText(long days) {
    int year = 0, month = 0, day = 0;
    PX_SdnToGregorian(days + kSdnOffset, &year, &month, &day);
    return QDate(year, month, day).toString(QStringLiteral("dd.MM.yyyy"));
}

QString TimeText(long milliseconds) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds % 86400000))
        .toString(QStringLiteral("hh:mm:ss"));
}

struct FieldPlan {
    int store_index = -1;  // -1: not taken over
    int type = 0;
    int length = 0;
    int decimals = 0;
    int offset = 0;
};

// Paradox marks an empty value of any type by all bytes zero; pxlib does not
// see that for every type (a long reads as -2147483648), so it is checked here.
bool IsNull(const char* data, int length) {
    return std::all_of(data, data + length, [](char c) { return c == 0; });
}

QString FieldText(pxdoc_t* doc, const FieldPlan& field, char* record,
                  const CodePageDecoder& decoder) {
    char* data = record + field.offset;
    if (field.type != pxfAlpha && IsNull(data, field.length)) {
        return {};
    }
    switch (field.type) {
        case pxfAlpha: {
            const auto* end = static_cast<const char*>(std::memchr(data, 0, field.length));
            return decoder.Decode(data, end ? end - data : field.length);
        }
        case pxfShort: {
            short value = 0;
            return PX_get_data_short(doc, data, field.length, &value) > 0 ? QString::number(value)
                                                                          : QString();
        }
        case pxfLong:
        case pxfAutoInc:
        case pxfDate:
        case pxfTime: {
            long value = 0;
            if (PX_get_data_long(doc, data, field.length, &value) <= 0) {
                return {};
            }
            if (field.type == pxfDate) {
                return DateText(value);
            }
            if (field.type == pxfTime) {
                return TimeText(value);
            }
            return QString::number(value);
        }
        case pxfCurrency:
        case pxfNumber:
        case pxfTimestamp: {
            double value = 0;
            if (PX_get_data_double(doc, data, field.length, &value) <= 0) {
                return {};
            }
            if (field.type == pxfCurrency) {
                return German().toString(value, 'f', 2);
            }
            if (field.type == pxfNumber) {
                return German().toString(value, 'g', 15);
            }
            const double days = std::floor(value / 86400000.0);
            return DateText(static_cast<long>(days)) + u' ' +
                   TimeText(static_cast<long>(value - days * 86400000.0));
        }
        case pxfLogical: {
            char value = 0;
            if (PX_get_data_byte(doc, data, field.length, &value) <= 0) {
                return {};
            }
            return value ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
        }
        case pxfBCD: {
            char* text = nullptr;
            if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), field.decimals,
                                &text) <= 0 ||
                !text) {
                return {};
            }
            QString value = QString::fromLatin1(text);
            doc->free(doc, text);
            value.replace(u'.', u',');
            return value;
        }
        default:
            return {};
    }
}

// Removes a store file that was being made, with SQLite's journal beside it.
void RemoveStoreFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Decodes values only; it reads no file.
void Quiet(pxdoc_t*, int, const char*, void*) {}

struct DocDeleter {
    void operator()(pxdoc_t* doc) const { PX_delete(doc); }
};

// The folders that making path creates, deepest first.
QStringList FoldersToCreate(const QString& path) {
    QStringList missing;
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
    struct stat file_info {};
    if (::fstat(fd, &file_info) != 0 || !S_ISREG(file_info.st_mode)) {
        ::close(fd);
        throw AppError(QStringLiteral("%1 ist keine gewöhnliche Datei (sondern etwa ein Gerät "
                                      "oder eine Pipe). Bitte die Tabelle DATEN.DB des alten "
                                      "Programms angeben.")
                           .arg(Native(old_path)));
    }
    QFile probe;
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
    if (QFileInfo::exists(target)) {
        throw AppError(StoreExistsMessage(target));
    }
    const ParadoxContents table = ReadOldTable(old_path);

    ImportResult result;
    result.codepage = codepage.value_or(table.codepage != 0 ? table.codepage : 437);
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
    if (offset > table.record_size) {
        throw AppError(QStringLiteral("Die Tabelle %1 ist beschädigt: die Felder sind länger als "
                                      "ein Datensatz.")
                           .arg(Native(old_path)));
    }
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
        for (const QString& folder : made_folders) {
            QDir().rmdir(folder);  // only while empty
        }
    };
    for (auto folder = made_folders.rbegin(); folder != made_folders.rend(); ++folder) {
        const QByteArray name = QFile::encodeName(*folder);
        const int error = ::mkdir(name.constData(), 0777) == 0 ? 0 : errno;
        if (error != 0 && error != EEXIST) {
            remove_made_folders();
            throw AppError(QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden: %2.")
                               .arg(Native(*folder), SystemErrorText(error)));
        }
    }
    // Written under another name first, so that no half store is ever seen.
    const QString partial = QDir(directory).filePath(
        QStringLiteral(".DATEN.DB.import-%1").arg(QCoreApplication::applicationPid()));
    RemoveStoreFile(partial);
    std::unique_ptr<pxdoc_t, DocDeleter> decoding(
        PX_new3(Quiet, nullptr, nullptr, nullptr, nullptr));
    try {
        CreateStoreFile(partial, target);
        {
            SqliteDb db(partial, SqliteDb::Mode::ReadWrite, target);
            db.InTransaction([&] {
                RecordInserter insert(db);
                std::vector<char> record(table.record_size + 1);
                PaymentRecord values;
                for (qint64 n = 0; n < table.Count(); ++n) {
                    std::memcpy(record.data(), table.records.constData() + n * table.record_size,
                                table.record_size);
                    ++result.read;
                    values = PaymentRecord();
                    for (const FieldPlan& field : plan) {
                        if (field.store_index >= 0) {
                            values.values[field.store_index] =
                                FieldText(decoding.get(), field, record.data(), decoder);
                        }
                    }
                    insert.Insert(values);
                }
            });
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
            const int error = errno;
            throw AppError(error == EEXIST
                               ? StoreExistsMessage(target)
                               : QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2.")
                                     .arg(Native(target), SystemErrorText(error)));
        }
        RemoveStoreFile(partial);
    } catch (...) {
        RemoveStoreFile(partial);
        remove_made_folders();
        throw;
    }
    return result;
}
