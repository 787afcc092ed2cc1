/*
 * Copies an old Paradox table, read through pxlib, into a new SQLite store, with every value
 * handed over as text. ImportParadoxTable matches the old fields to those of the store by name,
 * then turns record after record into text through FieldText, all in one transaction. The store
 * grows under a temporary name and gets its real one by a hard link, only after the row counts
 * agree. Errors are reported as AppError; from the opening of the SQLite connection on, they also
 * remove the temporary file.
 */
#include "ParadoxImport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

extern "C" {
#include <paradox.h>
}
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
#include "PaymentRecord.h"
#include "StoreFile.h"
#include "SystemError.h"

namespace {

// Days between the Paradox epoch and the start of the Julian day count.
constexpr long kSdnOffset = 1721425;

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Serves the message about a field that cannot be taken over. A type without a case still gets a
// name, such as "Typ 99".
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

// Has to list the same types as the switch in FieldText. A type added only here would pass the
// check and then be stored as empty text without a word.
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
    // Set up once, on first use. Without the option 1234.5 would come out as "1.234,50" instead of
    // "1234,50".
    static const QLocale locale = [] {
        QLocale german(QLocale::German, QLocale::Germany);
        german.setNumberOptions(QLocale::OmitGroupSeparator);
        return german;
    }();
    return locale;
}

// The stored number counts days, day 1 being 01.01.0001: 1 + 1721425 is the Julian day number
// 1721426 of that date. If no valid date results, QDate gives an empty text.
QString DateText(long days) {
    int year = 0, month = 0, day = 0;
    PX_SdnToGregorian(days + kSdnOffset, &year, &month, &day);
    return QDate(year, month, day).toString(QStringLiteral("dd.MM.yyyy"));
}

// The remainder keeps the value within one day, so 86400000 becomes 00:00:00 again. 3661000 gives
// 01:01:01; fractions of a second are dropped.
QString TimeText(long milliseconds) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds % 86400000))
        .toString(QStringLiteral("hh:mm:ss"));
}

// Collects pxlib's messages instead of letting it print them.
void CollectError(pxdoc_t*, int, const char* message, void* data) {
    // The pointer is the last argument of PX_new3 in ParadoxFile, so the cast must stay in step
    // with the type passed there.
    auto* messages = static_cast<QStringList*>(data);
    messages->append(QString::fromLocal8Bit(message).trimmed());
}

// How to read one field of the old record and where it goes. Fields that are not taken over have a
// plan too, because their length moves the offset of those behind them.
struct FieldPlan {
    int store_index = -1;  // -1: not taken over
    int type = 0;
    int length = 0;
    int decimals = 0;
    int offset = 0;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// PX_delete frees the document, so closing has to come first.
struct DocDeleter {
    void operator()(pxdoc_t* doc) const {
        PX_close(doc);
        PX_delete(doc);
    }
};

// The old table, opened read-only. Each resource has its owner from the
// moment it exists, so a failure on the way leaks nothing.
class ParadoxFile {
  public:
    // The list must outlive this object, since pxlib keeps its address for CollectError. If a step
    // throws, the members already set are still released, although the destructor of the class
    // itself does not run.
    ParadoxFile(const QString& path, QStringList& messages) {
        // On Linux fopen opens a directory for reading without complaint. Without this test the
        // user would be told that the folder is a damaged table.
        if (QFileInfo(path).isDir()) {
            throw AppError(QStringLiteral("%1 ist ein Verzeichnis. Bitte die Tabelle selbst "
                                          "angeben, zum Beispiel %2.")
                               .arg(Native(path), Native(QDir(path).filePath("DATEN.DB"))));
        }
        // "rb": the table is only read, so read-only media and files work too.
        file_.reset(std::fopen(QFile::encodeName(path).constData(), "rb"));
        if (!file_) {
            throw AppError(QStringLiteral("Die Tabelle %1 kann nicht gelesen werden: %2.")
                               .arg(Native(path), SystemErrorText(errno)));
        }
        // The three null pointers leave pxlib its own memory functions.
        doc_.reset(PX_new3(CollectError, nullptr, nullptr, nullptr, &messages));
        if (!doc_) {
            throw AppError(
                QStringLiteral("Nicht genug Arbeitsspeicher, um %1 zu lesen.").arg(Native(path)));
        }
        if (PX_open_fp(doc_.get(), file_.get()) < 0) {
            // pxlib's own (English) reason stays out of the user's message.
            throw AppError(QStringLiteral("Die Datei %1 ist keine Paradox-Tabelle, oder sie ist "
                                          "beschädigt. Bitte die Tabelle DATEN.DB des alten "
                                          "Programms angeben.")
                               .arg(Native(path)));
        }
    }

    // Only lent: the pointer is valid as long as this object lives.
    pxdoc_t* Doc() const { return doc_.get(); }

  private:
    // Declared first, so the document is closed before its file.
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::unique_ptr<pxdoc_t, DocDeleter> doc_;
};

// Paradox marks an empty value of any type by all bytes zero; pxlib does not
// see that for every type (a long reads as -2147483648), so it is checked here.
bool IsNull(const char* data, int length) {
    // A real zero is not mistaken for empty: Paradox stores signed numbers with the sign bit
    // flipped, so a long 0 has the bytes 80 00 00 00. A length of 0 counts as empty.
    return std::all_of(data, data + length, [](char c) { return c == 0; });
}

// Gives the text the way the old program showed it. An empty value and one pxlib cannot read both
// give a null QString, which the caller stores as empty text.
QString FieldText(pxdoc_t* doc, const FieldPlan& field, char* record,
                  const CodePageDecoder& decoder) {
    char* data = record + field.offset;
    // Alpha is left out because its own branch handles the empty case: a zero in the first byte
    // gives a text of length 0.
    if (field.type != pxfAlpha && IsNull(data, field.length)) {
        return {};
    }
    switch (field.type) {
        case pxfAlpha: {
            // Shorter text is filled up with zeros, while text of full width has no end mark. In a
            // field of 10, "Meier" ends at byte 5; ten characters leave end null and the whole
            // length is used.
            const auto* end = static_cast<const char*>(std::memchr(data, 0, field.length));
            return decoder.Decode(data, end ? end - data : field.length);
        }
        case pxfShort: {
            short value = 0;
            // pxlib's getters return a positive number only when there is a value; zero and
            // negative results are treated alike here and below.
            return PX_get_data_short(doc, data, field.length, &value) > 0 ? QString::number(value)
                                                                          : QString();
        }
        case pxfLong:
        case pxfAutoInc:
        case pxfDate:
        case pxfTime: {
            // All four types are stored as a long: a plain number, a count of days, or
            // milliseconds since midnight.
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
                // Money always shows two decimals: 12.5 becomes "12,50".
                return German().toString(value, 'f', 2);
            }
            if (field.type == pxfNumber) {
                // 15 significant digits are what a double holds reliably: 0.1 stays "0,1" and does
                // not show its binary rounding error.
                return German().toString(value, 'g', 15);
            }
            // A timestamp counts milliseconds on the same day scale as DateText. 90061000 is 1 day
            // and 3661000 ms, hence "01.01.0001 01:01:01". Rounding down, not towards zero, keeps
            // the rest from turning negative.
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
            // pxlib allocates the text, so it has to be given back once it has been copied.
            if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(data), field.decimals,
                                &text) <= 0 ||
                !text) {
                return {};
            }
            QString value = QString::fromLatin1(text);
            // Freed through the document's own function, to match the one pxlib allocated with.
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
    // A missing file is no error here, remove just returns false. That allows the call before the
    // work, after it and on failure.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

}  // namespace

// Never replaces an existing store. The result tells the code page used, the old fields left out,
// the store's fields the old table lacks, and the records read and written.
ImportResult ImportParadoxTable(const QString& old_path, const QString& directory,
                                std::optional<int> codepage) {
    const QString target = StoreFilePath(directory);
    // Spares the work when the answer is already clear. The binding test is the link() at the end,
    // as a store may appear in between.
    if (QFileInfo::exists(target)) {
        throw AppError(StoreExistsMessage(target));
    }
    // Declared before table, so it is still there while pxlib closes the document.
    QStringList messages;
    ParadoxFile table(old_path, messages);
    pxdoc_t* doc = table.Doc();
    const pxhead_t* head = doc->px_head;

    ImportResult result;
    // The caller's code page wins, then the one in the table's header, and 437 when the header has
    // 0. A header with 850 and no argument gives 850. It has to be settled before the field names
    // are decoded.
    result.codepage = codepage.value_or(head->px_doscodepage != 0 ? head->px_doscodepage : 437);
    const CodePageDecoder decoder(result.codepage);

    // Which field of the old table goes where.
    std::vector<FieldPlan> plan(head->px_numfields);
    std::array<bool, kFieldCount> found{};
    const pxfield_t* fields = PX_get_fields(doc);
    int offset = 0;
    for (int i = 0; i < head->px_numfields; ++i) {
        const QString name = decoder.Decode(QByteArray(fields[i].px_fname));
        FieldPlan& field = plan[i];
        field.type = static_cast<unsigned char>(fields[i].px_ftype);
        field.length = fields[i].px_flen;
        field.decimals = fields[i].px_fdc;
        // The fields lie in the record without gaps, so each starts at the sum of the lengths
        // before it: lengths 4, 30 and 8 give the offsets 0, 4 and 34.
        field.offset = offset;
        offset += field.length;
        for (int k = 0; k < kFieldCount; ++k) {
            // Case does not matter, and the first field of a name wins. A second one with the same
            // name keeps store_index -1 and is reported as skipped.
            if (name.compare(FieldNames()[k], Qt::CaseInsensitive) == 0 && !found[k]) {
                field.store_index = k;
                found[k] = true;
            }
        }
        // The type is checked only for fields that are taken over; a picture nobody needs does not
        // stop the import.
        if (field.store_index < 0) {
            result.skipped_fields << name;
        } else if (!ReadableAsText(field.type)) {
            throw AppError(QStringLiteral("Das Feld %1 hat den Typ %2, der nicht als Text "
                                          "übernommen werden kann.")
                               .arg(name, TypeName(field.type)));
        }
    }
    // A field the old table lacks is no error, only reported.
    for (int k = 0; k < kFieldCount; ++k) {
        if (!found[k]) {
            result.missing_fields << FieldNames()[k];
        }
    }

    // mkpath also succeeds when the directory exists. It comes after the old table was opened and
    // matched, so a wrong source leaves no new folder behind.
    if (!QDir().mkpath(directory)) {
        throw AppError(QStringLiteral("Das Verzeichnis %1 kann nicht angelegt werden.")
                           .arg(Native(directory)));
    }
    // Written under another name first, so that no half store is ever seen.
    const QString partial = QDir(directory).filePath(
        QStringLiteral(".DATEN.DB.import-%1").arg(QCoreApplication::applicationPid()));
    // A run that broke off may have left a file under the same process number.
    RemoveStoreFile(partial);
    CreateStoreFile(partial);
    const QString connection = QStringLiteral("import:") + partial;
    try {
        {
            // The inner block ends the life of db and of the queries before removeDatabase, which
            // Qt needs to let go of the connection.
            OpenStoreConnection(connection, partial);
            QSqlDatabase db = QSqlDatabase::database(connection);
            // One transaction for all records: SQLite would otherwise sync to disk for each row.
            if (!db.transaction()) {
                throw AppError(StoreErrorMessage(db.lastError(), partial));
            }
            QSqlQuery insert(db);
            // The values are bound by position, so the order of the fields in PaymentRecord must
            // be that of the columns after the first.
            insert.prepare(
                QStringLiteral("INSERT INTO DATEN VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            // Room for the larger of the header's record size and the sum of the field lengths.
            // FieldText thus stays inside the buffer even if the header gives a smaller size than
            // its fields need.
            std::vector<char> record(std::max(head->px_recordsize, offset) + 1);
            PaymentRecord values;
            for (int n = 0; n < head->px_numrecords; ++n) {
                // The whole import stops at an unreadable record instead of skipping it. n counts
                // from 0, the message from 1.
                if (!PX_get_record(doc, n, record.data())) {
                    throw AppError(QStringLiteral("Datensatz %1 der Tabelle %2 kann nicht gelesen "
                                                  "werden: die Tabelle ist beschädigt.")
                                       .arg(n + 1)
                                       .arg(Native(old_path)));
                }
                ++result.read;
                values = PaymentRecord();
                for (const FieldPlan& field : plan) {
                    if (field.store_index >= 0) {
                        values.values[field.store_index] =
                            FieldText(doc, field, record.data(), decoder);
                    }
                }
                for (const QString& value : values.values) {
                    // Qt would bind a null QString as SQL NULL; the store gets an empty text
                    // instead.
                    insert.addBindValue(value.isNull() ? QStringLiteral("") : value);
                }
                // exec also sets the bind position back, so the next record begins at the first
                // placeholder again.
                if (!insert.exec()) {
                    throw AppError(StoreErrorMessage(insert.lastError(), partial));
                }
            }
            insert.finish();
            if (!db.commit()) {
                throw AppError(StoreErrorMessage(db.lastError(), partial));
            }
            QSqlQuery count(db);
            // Counted in the table after the commit, as a check that does not rely on the loop's
            // own count.
            if (!count.exec(QStringLiteral("SELECT count(*) FROM DATEN")) || !count.next()) {
                throw AppError(StoreErrorMessage(count.lastError(), partial));
            }
            result.written = count.value(0).toLongLong();
            count.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (result.written != result.read) {
            throw AppError(QStringLiteral("%1 Datensätze gelesen, aber %2 geschrieben: die "
                                          "Übernahme ist fehlgeschlagen.")
                               .arg(result.read)
                               .arg(result.written));
        }
        // link() refuses an existing name: a store made meanwhile is not replaced.
        if (::link(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) !=
            0) {
            // Saved at once, because the calls that build the message may change errno.
            const int error = errno;
            throw AppError(error == EEXIST
                               ? StoreExistsMessage(target)
                               : QStringLiteral("Die Tabelle %1 kann nicht angelegt werden: %2.")
                                     .arg(Native(target), SystemErrorText(error)));
        }
        // Both names now lead to the same file, so dropping the temporary one leaves the store in
        // place.
        RemoveStoreFile(partial);
    } catch (...) {
        // A wrong count or a failed link() comes after the connection was removed, an error while
        // copying before that. The false keeps Qt from opening the database again just to close
        // it, and closing drops an unfinished transaction.
        if (QSqlDatabase::contains(connection)) {
            QSqlDatabase::database(connection, false).close();
            QSqlDatabase::removeDatabase(connection);
        }
        RemoveStoreFile(partial);
        // The caller still gets the original error, now with the temporary file gone.
        throw;
    }
    return result;
}
