#pragma once

#include <QString>

// A count with its noun in the right number: "1 Datensatz", "0 Datensätze",
// "2 Datensätze".
QString CountText(qint64 count, const QString& one, const QString& many);

// The common ones.
QString RecordCount(qint64 count);    // Datensatz / Datensätze
QString SecondCount(qint64 seconds);  // Sekunde / Sekunden
