#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What an import did.
struct ImportResult {
    int codepage = 0;            // the code page the text was read in
    qsizetype read = 0;          // records read from the old table
    qsizetype written = 0;       // records found in the new store
    QStringList skipped_fields;  // fields of the old table that the store has not
    QStringList missing_fields;  // fields of the store the old table lacks (left empty)
};

// Reads every record of the old program's Paradox table at old_path and
// writes them into a new store DIR/DATEN.DB. The old file is opened read-only
// and left untouched; its index files are not needed. Fields are matched by
// name without regard to case; text is converted from the table's code page
// (header value 0: code page 437), or from codepage when given.
//
// Raises AppError, leaving nothing behind that it made (no store, no
// folder), when the table cannot be read or is damaged, when it lacks one of
// the store's fields (unless allow_missing_fields: those stay empty), when
// one of the store's fields has a type that cannot be read as text, when
// DIR/DATEN.DB exists already, or when fewer records arrive than were read.
ImportResult ImportParadoxTable(const QString& old_path, const QString& directory,
                                std::optional<int> codepage = std::nullopt,
                                bool allow_missing_fields = false);
