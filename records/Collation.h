#pragma once

#include <QByteArray>
#include <QString>

// A byte string whose plain byte order is the order a German office expects
// of names and idents: case is ignored, umlauts sort with their base letter
// (ä as a, ß as ss), and a run of digits compares by its value, so "9" comes
// before "10". Texts that differ only in case, accents or leading zeros get
// the same key; callers break such ties themselves.
QByteArray SortKey(const QString& text);
