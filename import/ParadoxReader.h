#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "LimitedChild.h"
#include "ParadoxCheck.h"

struct ParadoxField {
    QByteArray name;  // in the table's code page
    int type = 0;
    int length = 0;
    int decimals = 0;
};

// One value of a record as pxlib reads it: empty, a whole number (short,
// long, autoincrement, logical), a real number (currency, number), or text
// (alpha in the table's code page; date, time, timestamp and BCD already
// written out in ASCII: "15.01.2004", "13:45:10", "123.45").
struct ParadoxValue {
    enum class Kind { Empty, Integer, Real, Text };
    Kind kind = Kind::Empty;
    qint64 integer = 0;
    double real = 0;
    QByteArray text;
};

// Everything a table holds, value by value.
struct ParadoxContents {
    int codepage = 0;  // as the header names it (0: none)
    int record_size = 0;
    std::vector<ParadoxField> fields;
    std::vector<ParadoxValue> values;  // the fields of each record, one record after the other
    qint64 Count() const { return fields.empty() ? 0 : qint64(values.size() / fields.size()); }
};

// The program that reads a table, beside the invoice reader.
inline constexpr char kParadoxReaderProgram[] = "paradox-leser";

// How a table is read: by which program (empty: kParadoxReaderProgram), and
// within which limits; unset (0), the time and the output are worked out
// from the layout: three seconds and a second more for 50,000 records,
// where a real table of 100,000 takes well under one.
struct ParadoxReading {
    QString program;
    ChildLimits limits = [] {
        ChildLimits limits;
        limits.memory_bytes = qint64(1) << 30;  // far more than any real table needs
        limits.cpu_seconds = 0;
        limits.wall_ms = 0;
        return limits;
    }();
};

// Reads every record of the checked table at path through pxlib. Every call
// of the library, the reading of values included, runs in a program of its
// own (started with exec, never a copy of this process) within limits of
// memory and time: no table, however damaged, can hang, crash or spoil this
// program. pxlib's own messages stay inside. Raises AppError with a German
// message when the table cannot be read whole.
ParadoxContents ReadParadoxTable(const QString& path, const ParadoxLayout& layout,
                                 const ParadoxReading& how = {});
