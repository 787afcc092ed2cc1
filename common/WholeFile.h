#pragma once

#include <QByteArray>
#include <QString>

// How a failure of the system is worded: "Die Datei PATH ließ sich nicht
// schreiben: <the system's reason>", or the list's "E/A-Fehler N".
enum class FileErrorWording { Described, Numbered };

// Writes bytes to path whole or not at all: into a new file beside it, which
// replaces path only once every byte is on the disk, with the rights of the
// file it replaces. Only a regular file is replaced: a link, a folder, a
// device or a FIFO at path is refused, and stays as it is. Leftovers of
// writes that were killed meanwhile are removed from the folder first. A
// failure leaves path as it was and raises AppError.
// (QSaveFile syncs and renames as well, but it writes through a symbolic
// link to its target, puts a regular file in place of a device or a FIFO,
// and never clears the temporary file of a write that was killed.)
void WriteFileWhole(const QString& path, const QByteArray& bytes,
                    FileErrorWording wording = FileErrorWording::Described);
