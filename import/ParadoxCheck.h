#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What the header of a Paradox table says, after it was checked against
// itself and the file's size.
struct ParadoxLayout {
    int record_size = 0;
    int header_size = 0;
    int block_size = 0;
    int file_blocks = 0;
    int first_block = 0;
    qint64 records = 0;
    int fields = 0;
    bool encrypted = false;
};

// Checks the header of the Paradox table in file (and, for a table that is
// not encrypted, its chain of data blocks: every block inside the file,
// visited at most once, holding together as many records as the header
// says) before any other code reads it. Returns the layout, or the German
// reason why the table is damaged.
struct ParadoxCheckResult {
    std::optional<ParadoxLayout> layout;
    QString damage;  // set when layout is not
};
ParadoxCheckResult CheckParadoxFile(const QString& path);
