#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "ParadoxCheck.h"

struct ParadoxField {
    QByteArray name;  // in the table's code page
    int type = 0;
    int length = 0;
    int decimals = 0;
};

// Everything a table holds, as raw bytes.
struct ParadoxContents {
    int codepage = 0;  // as the header names it (0: none)
    int record_size = 0;
    std::vector<ParadoxField> fields;
    QByteArray records;  // record_size bytes a record, one after the other
    qint64 Count() const { return record_size > 0 ? records.size() / record_size : 0; }
};

// Reads every record of the checked table at path through pxlib. The
// library runs in a child process of its own with bounded memory, and is
// stopped when it makes no progress for a few seconds: no table, however
// damaged, can hang, crash or spoil this program. pxlib's own messages stay
// inside. Raises AppError with a German message when the table cannot be
// read whole.
ParadoxContents ReadParadoxTable(const QString& path, const ParadoxLayout& layout);
