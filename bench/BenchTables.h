#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The folder of a store of n made-up payment records (idents and names not
// in row order), made once and kept until the program ends.
QString TableWith(int n);
// Removes those folders.
void ForgetTables();

// The table sizes the benchmarks run at: 10,000 and 100,000 records, and with
// UEBERWEIS_BENCH_MILLION=1 also 1,000,000 (that table takes a while to make).
std::vector<int64_t> BenchSizes();

// The middle of values (of an even count, the upper of the two middle ones).
double Median(std::vector<double> values);

// The surnames the records are made of ("Müller, Anna 17").
extern const char* const kSurnames[20];

// A program's run to its end: its wall time, peak memory and exit code.
struct Run {
    double seconds = 0;
    double peak_mb = 0;
    int exit_code = -1;
};

// Runs program with args (its output thrown away) and measures it.
Run Measured(const QString& program, const QStringList& args);
