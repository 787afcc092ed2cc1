#pragma once

#include <QString>

// A field of a ";"-separated list as spreadsheets read it: as it stands, or
// in quotes (its quotes doubled) when it holds ";", a quote or a line break.
// A text a spreadsheet would run as a formula (starting with "=", "+", "-",
// "@", a tab or a line break, and no plain number) gets an apostrophe
// first, so that it is shown as text.
QString CsvField(QString text);
