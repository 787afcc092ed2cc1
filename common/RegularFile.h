#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// What an entry of the file system is, for a message: "ein Ordner", "eine
// benannte Pipe (FIFO)", "ein Gerät", …; empty for a regular file.
QString EntryKindText(mode_t mode);

// The bytes of the file at path, read only when it is a regular file of at
// most `most` bytes. A folder, a FIFO, a device or a longer file is refused
// with AppError naming what it is (a FIFO is never waited on); `what` starts
// the message: "Die Einstellungsdatei", "Die Druckdatei".
QByteArray ReadRegularFile(const QString& path, qint64 most, const QString& what);

// A size for a message: "512 Bytes", "3 KB", "1,5 MB", "2 GB".
QString ByteSizeText(qint64 bytes);
