#pragma once

#include <QString>

// A field of a ";"-separated list as spreadsheets read it: as it stands, or
// in quotes (its quotes doubled) when it holds ";", a quote or a line break.
QString CsvField(QString text);
