#pragma once

#include <QString>

// The folder of a store of n made-up payment records (idents and names not
// in row order), made once and kept until the program ends.
QString TableWith(int n);
// Removes those folders.
void ForgetTables();

// The surnames the records are made of ("Müller, Anna 17").
extern const char* const kSurnames[20];
