// The import on any file: a store or a German refusal, never a crash or a
// hang, and nothing left behind after a refusal.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include "AppError.h"
#include "FuzzInput.h"
#include "ParadoxImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_paradox_import";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;

    QTemporaryDir tmp;
    const QString table = tmp.filePath(QStringLiteral("alt.db"));
    QFile file(table);
    if (!file.open(QIODevice::WriteOnly)) {
        std::abort();
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    const QString target = tmp.filePath(QStringLiteral("neu/sub"));
    try {
        ImportParadoxTable(table, target, std::nullopt, true);
    } catch (const AppError& error) {
        if (error.Message().isEmpty() || QFileInfo::exists(tmp.filePath(QStringLiteral("neu")))) {
            std::abort();
        }
    }
    return 0;
}
