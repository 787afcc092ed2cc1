#include "GiroCodeScan.h"

#include <QFile>
#include <QFileInfo>

#include "AppError.h"
#include "GiroCodeReader.h"
#include "RuntimeLibrary.h"

namespace {

struct GiroCodeReaderApi {
    UEBERWEIS_FUNCTION_SLOT(UeberweisFindQrCodes)
};

// The module lies where the package puts it, seen from the running program:
// the same in the build folder as installed.
QString ModulePath() {
    const QString program_dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return program_dir + QStringLiteral("/" UEBERWEIS_MODULES_FROM_PROGRAM "/") +
           QString::fromLatin1(kGiroCodeReaderModule);
}

GiroCodeReaderApi Load() {
    const QString path = ModulePath();
    RuntimeLibrary library(QFile::encodeName(path).constData(),
                           QStringLiteral("Zum Lesen von GiroCodes fehlt %1; bitte das Paket "
                                          "ueberweis neu installieren.")
                               .arg(path));
    GiroCodeReaderApi api{};
    library.Take(api.UeberweisFindQrCodes, "UeberweisFindQrCodes");
    library.RequireAll(QStringLiteral("%1 gehört zu einer anderen Version des Programms; bitte "
                                      "das Paket ueberweis neu installieren.")
                           .arg(path));
    return api;
}

std::vector<QByteArray> Read(const QString* path, const QImage* image) {
    std::vector<QByteArray> codes;
    QString error;
    if (!LoadOnce(&Load).UeberweisFindQrCodes(path, image, &codes, &error)) {
        throw AppError(error);
    }
    return codes;
}

}  // namespace

std::vector<QByteArray> FindQrCodes(const QString& path) {
    return Read(&path, nullptr);
}

std::vector<QByteArray> FindQrCodes(const QImage& image) {
    return Read(nullptr, &image);
}
