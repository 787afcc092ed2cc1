/*
 * Has a separate program read the table and rebuilds its contents from the bytes that program
 * sends. The limits come from the checked layout, and Receiver then takes the output apart in the
 * order it was written: three table numbers, the field descriptions, the values record by record.
 * The flag whole runs through all steps; once it is false the loops end, and one test at the
 * bottom raises the error. Items are raw 8-byte numbers without type marks, so a change to the
 * order or size of an item must be made in the sending program too.
 */
#include "ParadoxReader.h"

#include <QDir>

#include <cstring>

#include "AppError.h"
#include "PxApi.h"

namespace {

// Longest text a value may be: an alpha field holds at most 255 bytes.
constexpr qint64 kLongestText = 1024;

// What the reader sent, read item by item.
class Receiver {
  public:
    explicit Receiver(const QByteArray& data) : data_(data) {}

    // Reads exactly length bytes; false at the end of the data.
    bool Bytes(char* data, qint64 length) {
        // Compared with what is left rather than by adding to at_, so a huge length cannot
        // overflow. A refused read leaves data and at_ unchanged.
        if (length < 0 || length > data_.size() - at_) {
            return false;
        }
        std::memcpy(data, data_.constData() + at_, static_cast<size_t>(length));
        at_ += length;
        return true;
    }
    bool Int(qint64& value) { return Bytes(reinterpret_cast<char*>(&value), sizeof value); }
    bool AtEnd() const { return at_ == data_.size(); }

  private:
    // Only a reference: the array must outlive the Receiver.
    const QByteArray& data_;
    qsizetype at_ = 0;
};

AppError Damaged(const QString& path) {
    return AppError(QStringLiteral("Die Tabelle %1 ist beschädigt: ihre Datensätze lassen sich "
                                   "nicht lesen. Bitte eine Sicherung der Tabelle nehmen.")
                        .arg(QDir::toNativeSeparators(path)));
}

}  // namespace

ParadoxContents ReadParadoxTable(const QString& path, const ParadoxLayout& layout,
                                 const ParadoxReading& how) {
    Px();  // loaded here first, where its absence can be told in German
    // Every value is its kind and a number or a text's length, and the text.
    ChildLimits limits = how.limits;
    // One millisecond more for every 50 records: 100,000 records give 3000 + 2000 = 5000 ms.
    if (limits.wall_ms == 0) {
        limits.wall_ms = static_cast<int>(3000 + layout.records / 50);
    }
    if (limits.cpu_seconds == 0) {
        limits.cpu_seconds = static_cast<int>(3 + layout.records / 50000);
    }
    // (A date or time is written out longer than it is stored.)
    limits.most_output = 4096 + qint64(layout.fields) * (32 + 4096) +
                         layout.records * (qint64(layout.fields) * (16 + 64) + layout.record_size);
    // The output limit above replaces any that the caller set. It allows 32 bytes for a field's
    // four numbers and 4096 for its name, and for each value 16 bytes for kind and number or
    // length, and 64 for written-out text; record_size covers the alpha text. With 5 fields and
    // 1000 records of 60 bytes that is 4096 + 20640 + 460000 = 484736 bytes.
    const ChildOutcome read = RunLimitedChild(
        how.program.isEmpty() ? HelperProgramPath(QString::fromLatin1(kParadoxReaderProgram))
                              : how.program,
        {path, QString::number(layout.records)}, limits);
    if (!read.started) {
        throw AppError(
            QStringLiteral("Die Tabelle kann nicht gelesen werden: es lässt sich kein "
                           "Leseprozess starten."));
    }

    ParadoxContents contents;
    Receiver in(read.output);
    bool whole = false;
    qint64 codepage = 0, record_size = 0, field_count = 0;
    // The sizes pxlib found must be those of the checked header; otherwise whole stays false and
    // the table counts as damaged.
    if (in.Int(codepage) && in.Int(record_size) && in.Int(field_count) &&
        record_size == layout.record_size && field_count == layout.fields) {
        contents.codepage = static_cast<int>(codepage);
        contents.record_size = static_cast<int>(record_size);
        whole = true;
        for (qint64 i = 0; whole && i < field_count; ++i) {
            qint64 type = 0, length = 0, decimals = 0, name_length = 0;
            whole = in.Int(type) && in.Int(length) && in.Int(decimals) && in.Int(name_length) &&
                    name_length >= 0 && name_length < 4096;
            ParadoxField field;
            field.type = static_cast<int>(type);
            field.length = static_cast<int>(length);
            field.decimals = static_cast<int>(decimals);
            // name is resized only after its length has passed the range test.
            if (whole) {
                field.name.resize(name_length);
                whole = in.Bytes(field.name.data(), name_length);
            }
            // A field read only in part is added too, which does no harm: whole is false then, and
            // contents is never returned.
            contents.fields.push_back(field);
        }
        contents.values.reserve(layout.records * field_count);
        for (qint64 n = 0; whole && n < layout.records * field_count; ++n) {
            ParadoxValue value;
            qint64 kind = 0;
            whole = in.Int(kind);
            // If no kind could be read, it is still 0 and lands in Empty; whole is already false
            // and ends the loop.
            switch (kind) {
                case qint64(ParadoxValue::Kind::Empty):
                    break;
                case qint64(ParadoxValue::Kind::Integer):
                    whole = whole && in.Int(value.integer);
                    break;
                case qint64(ParadoxValue::Kind::Real):
                    whole =
                        whole && in.Bytes(reinterpret_cast<char*>(&value.real), sizeof value.real);
                    break;
                case qint64(ParadoxValue::Kind::Text): {
                    qint64 length = 0;
                    // Checked before the resize, so that a wrong length cannot claim a lot of
                    // memory.
                    whole = whole && in.Int(length) && length >= 0 && length <= kLongestText;
                    if (whole) {
                        value.text.resize(length);
                        whole = in.Bytes(value.text.data(), length);
                    }
                    break;
                }
                default:
                    whole = false;
            }
            value.kind = static_cast<ParadoxValue::Kind>(kind);
            contents.values.push_back(std::move(value));
        }
    }
    // Bytes left over count as damage as much as missing ones, and so does a reader that was
    // stopped or reported an error after sending everything.
    if (!whole || !in.AtEnd() || !read.exited || read.exit_code != 0) {
        throw Damaged(path);
    }
    return contents;
}
