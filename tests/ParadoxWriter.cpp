/*
 * Creates a Paradox table through pxlib and fills it from text cells. The columns become pxlib's
 * field list and also fix the layout of a record: one buffer in which each column takes its length
 * in bytes, one after the other. Each row is converted into that buffer by column type and then
 * appended to the file. Failures of pxlib to start, to create the file or to store a record are
 * thrown as std::runtime_error.
 */
#include "ParadoxWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

extern "C" {
#include <paradox.h>
}

#include <cstring>
#include <stdexcept>

void WriteParadoxTable(const QString& path, int codepage, const std::vector<ParadoxColumn>& columns,
                       const std::vector<std::vector<QByteArray>>& rows) {
    // Starts afresh when a table is already there; a missing file does no harm.
    QFile::remove(path);
    pxdoc_t* doc = PX_new();
    if (!doc) {
        throw std::runtime_error("PX_new failed");
    }
    // pxlib frees the field list itself, so it comes from pxlib's allocator.
    auto* fields = static_cast<pxfield_t*>(
        doc->malloc(doc, columns.size() * sizeof(pxfield_t), "test fields"));
    // The sum of the lengths, which must match how the offsets advance in the loop below.
    int record_size = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        fields[i].px_fname = PX_strdup(doc, columns[i].name.constData());
        fields[i].px_ftype = static_cast<char>(columns[i].type);
        fields[i].px_flen = columns[i].length;
        fields[i].px_fdc = columns[i].decimals;
        record_size += columns[i].length;
    }
    if (PX_create_file(doc, fields, static_cast<int>(columns.size()),
                       QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) != 0) {
        throw std::runtime_error("PX_create_file failed");
    }
    // Only names the code page in the table's head. This function converts no text, so alpha cells
    // must already be in it.
    doc->px_head->px_doscodepage = codepage;
    std::vector<char> record(record_size);
    for (const auto& row : rows) {
        // The buffer is reused, so without this an empty cell would show the value of the row
        // before.
        std::fill(record.begin(), record.end(), 0);
        int offset = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            const ParadoxColumn& column = columns[i];
            char* data = record.data() + offset;
            // Moved on before the cell is looked at, so that skipping an empty one still leaves
            // the next column in its place.
            offset += column.length;
            // Each row needs a cell for each column, empty or not.
            const QByteArray& cell = row[i];
            // Zero bytes are the null value; a cell "0" does not stop here and is written as a
            // number.
            if (cell.isEmpty()) {
                continue;
            }
            switch (column.type) {
                case pxfAlpha: {
                    // pxlib takes a pointer to writable text, hence the copy.
                    QByteArray value = cell;
                    PX_put_data_alpha(doc, data, column.length, value.data());
                    break;
                }
                case pxfCurrency:
                case pxfNumber:
                    PX_put_data_double(doc, data, column.length, cell.toDouble());
                    break;
                case pxfShort:
                    PX_put_data_short(doc, data, column.length, cell.toShort());
                    break;
                case pxfLong:
                case pxfAutoInc:
                    PX_put_data_long(doc, data, column.length, cell.toInt());
                    break;
                case pxfLogical:
                    PX_put_data_byte(doc, data, column.length, cell == "1" ? 1 : 0);
                    break;
                case pxfDate: {
                    const QDate date = QDate::fromString(QString::fromLatin1(cell), Qt::ISODate);
                    // Shifts the serial day number so that 1 January of the year 1 is day 1:
                    // 2004-03-01 gives 2453066 - 1721425 = 731641.
                    PX_put_data_long(
                        doc, data, column.length,
                        PX_GregorianToSdn(date.year(), date.month(), date.day()) - 1721425);
                    break;
                }
                case pxfTime:
                    // Milliseconds since midnight: 13:45:10 gives 49510000.
                    PX_put_data_long(
                        doc, data, column.length,
                        QTime::fromString(QString::fromLatin1(cell)).msecsSinceStartOfDay());
                    break;
                case pxfTimestamp: {
                    const QDateTime at =
                        QDateTime::fromString(QString::fromLatin1(cell), Qt::ISODate);
                    // A double, because the milliseconds below go far beyond 32 bits: 2004-03-01
                    // 13:45:10 gives 731641 * 86400000 + 49510000 = 63213831910000.
                    const double days =
                        PX_GregorianToSdn(at.date().year(), at.date().month(), at.date().day()) -
                        1721425;
                    PX_put_data_double(doc, data, column.length,
                                       days * 86400000.0 + at.time().msecsSinceStartOfDay());
                    break;
                }
                case pxfBCD: {
                    QByteArray value = cell;
                    // Takes the number of decimals where the other calls take the column's length.
                    PX_put_data_bcd(doc, data, column.decimals, value.data());
                    break;
                }
                // A type without a case leaves its bytes at zero.
                default:
                    break;
            }
        }
        if (PX_put_record(doc, record.data()) < 0) {
            throw std::runtime_error("PX_put_record failed");
        }
    }
    PX_close(doc);
    PX_delete(doc);
}
