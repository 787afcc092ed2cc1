#include "GiroCodeScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

#include "AppError.h"
#include "GiroCodeReader.h"
#include "RegularFile.h"
#include "RuntimeLibrary.h"
#include "SystemError.h"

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
    // Only a regular file is read: a FIFO would wait for ever, and a folder
    // or a device is no invoice, which the user is told as what it is.
    struct stat info {};
    const QString shown = QDir::toNativeSeparators(path);
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        throw AppError(errno == ENOENT
                           ? QStringLiteral("Die Datei %1 gibt es nicht.").arg(shown)
                           : QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2.")
                                 .arg(shown, SystemErrorText(errno)));
    }
    if (!S_ISREG(info.st_mode)) {
        throw AppError(
            QStringLiteral("%1 ist %2, keine Datei einer Rechnung; es wird nicht gelesen.")
                .arg(shown, EntryKindText(info.st_mode)));
    }
    return Read(&path, nullptr);
}

std::vector<QByteArray> FindQrCodes(const QImage& image) {
    return Read(nullptr, &image);
}
