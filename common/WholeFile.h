#pragma once

#include <QByteArray>
#include <QString>

// Writes bytes to path whole or not at all: into a new file beside it, which
// replaces path only once every byte is on the disk. A failure leaves path
// as it was and raises AppError: "Die Datei PATH ließ sich nicht schreiben:
// <the system's reason>".
void WriteFileWhole(const QString& path, const QByteArray& bytes);
