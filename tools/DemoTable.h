#pragma once

#include <QString>

// Makes DIR/DATEN.DB holding a dozen made-up payees, for trying the program.
void CreateDemoTable(const QString& directory);
