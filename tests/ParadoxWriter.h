#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Writes small Paradox tables with pxlib, for the import tests.
struct ParadoxColumn {
    QByteArray name;  // in the table's code page
    int type;         // pxfAlpha, pxfCurrency, ...
    int length;
    int decimals = 0;
};

// Cells are given as text: alpha cells as raw bytes in the table's code page;
// numbers as "1234.5"; dates as "2004-03-01"; times as "13:45:10";
// timestamps as "2004-03-01 13:45:10"; logicals as "1" or "0". An empty
// cell stays empty (null).
void WriteParadoxTable(const QString& path, int codepage, const std::vector<ParadoxColumn>& columns,
                       const std::vector<std::vector<QByteArray>>& rows);
