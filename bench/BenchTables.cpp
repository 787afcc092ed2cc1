/*
 * Supplies the benchmarks with stores of made-up records and with a way to time another program.
 * TableWith fills a store on the first request for a size and hands out the same folder
 * afterwards, until ForgetTables drops it. Measured runs a program to its end and reads time,
 * memory and exit code.
 */
#include "BenchTables.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>
#include <memory>

#include "Sqlite.h"
#include "StoreFile.h"

extern char** environ;
#include "RecordInserter.h"
#include "StoreStatements.h"

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

const char* const kSurnames[20] = {"Müller",  "Schmidt",  "Schneider", "Fischer", "Weber",
                                   "Meyer",   "Wagner",   "Becker",    "Schulz",  "Hoffmann",
                                   "Schäfer", "Koch",     "Bauer",     "Richter", "Klein",
                                   "Wolf",    "Schröder", "Neumann",   "Schwarz", "Zimmermann"};

namespace {

// Keyed by number of records. The QTemporaryDir objects own the folders and delete them when
// destroyed, so a path from TableWith is good until ForgetTables or the program's end.
std::map<int, std::unique_ptr<QTemporaryDir>> g_folders;

}  // namespace

QString TableWith(int n) {
    auto& dir = g_folders[n];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        CreateStore(dir->path());
        SqliteDb db(StoreFilePath(dir->path()), SqliteDb::Mode::ReadWrite);
        // One transaction around all the rows; SQLite would otherwise commit after every insert,
        // which is far slower.
        db.Exec(QStringLiteral("BEGIN"));
        RecordInserter insert(db);
        for (int i = 0; i < n; ++i) {
            // In 64 bits: i * 7919 passes the range of int at a million rows.
            const int r = static_cast<int>(qint64(i) * 7919 % n);
            // For r = 7919 this gives "Zimmermann, Anna 7919", 1007919 and "2919,19".
            insert.Insert(PaymentRecord{
                {QStringLiteral("%1, Anna %2").arg(QString::fromUtf8(kSurnames[r % 20])).arg(r),
                 QString::number(1000000 + r), QStringLiteral("37040044"),
                 QStringLiteral("Commerzbank Köln"),
                 QStringLiteral("%1,%2").arg(r % 5000).arg(r % 100, 2, 10, QLatin1Char('0')),
                 QStringLiteral("R-%1").arg(r), QStringLiteral("Rechnung %1").arg(r),
                 QStringLiteral("Straßenbau Ost GmbH"), QStringLiteral("9876543"),
                 QStringLiteral("15.12.2026"), QString::number(r)}});
        }
        db.Exec(QStringLiteral("COMMIT"));
    }
    return dir->path();
}

void ForgetTables() {
    g_folders.clear();
}

std::vector<int64_t> BenchSizes() {
    std::vector<int64_t> sizes = {10000, 100000};
    if (qEnvironmentVariableIntValue("UEBERWEIS_BENCH_MILLION") == 1) {
        sizes.push_back(1000000);
    }
    return sizes;
}

// Runs program with args to its end: its wall time and peak memory.
Run Measured(const QString& program, const QStringList& args) {
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& arg : args) {
        words.push_back(QFile::encodeName(arg));
    }
    // These pointers lead into words, which must stay unchanged until the program is started.
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    Run run;
    // posix_spawn does not search PATH, so program has to be a path. If the start fails, run keeps
    // its defaults, with exit code -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child, where getrusage would mix in earlier ones.
        wait4(pid, &status, 0, &usage);
        run.seconds = timer.nsecsElapsed() / 1e9;
        // Linux gives ru_maxrss in kilobytes: 204800 becomes 200 MB.
        run.peak_mb = usage.ru_maxrss / 1024.0;
        run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}
