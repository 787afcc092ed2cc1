#include "InvoiceFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

#include "AppError.h"
#include "GiroCodeReader.h"
#include "LimitedChild.h"
#include "RegularFile.h"
#include "SystemError.h"

namespace {

// The reader lies where the package puts it, seen from the running program:
// the same in the build folder as installed.
QString ReaderPath() {
    return HelperProgramPath(QString::fromLatin1(kInvoiceReaderProgram));
}

// Only a regular file of a sensible size is read: a FIFO would wait for
// ever, and a folder or a device is no invoice, which the user is told as
// what it is.
void CheckFile(const QString& path) {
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
    if (info.st_size > kMostInvoiceFileBytes) {
        throw AppError(QStringLiteral("Die Datei %1 ist mit %2 MB zu groß für eine Rechnung "
                                      "(höchstens %3 MB); sie wird nicht gelesen.")
                           .arg(shown)
                           .arg(info.st_size >> 20)
                           .arg(kMostInvoiceFileBytes >> 20));
    }
}

}  // namespace

InvoiceReport ReadInvoiceFile(const QString& path) {
    CheckFile(path);
    const QString shown = QDir::toNativeSeparators(path);
    const QString reader = ReaderPath();
    if (!QFileInfo(reader).isExecutable()) {
        throw AppError(QStringLiteral("Zum Lesen von Rechnungen fehlt %1; bitte das Paket "
                                      "ueberweis neu installieren.")
                           .arg(reader));
    }
    ChildLimits limits;
    limits.memory_bytes = kInvoiceReaderMemory;
    limits.cpu_seconds = kInvoiceReaderSeconds;
    limits.wall_ms = kInvoiceReaderSeconds * 1000;
    // An absolute path: a name that begins with a dash stays a name.
    const ChildOutcome outcome =
        RunLimitedChild(reader, {QFileInfo(path).absoluteFilePath()}, limits);
    if (!outcome.started) {
        throw AppError(QStringLiteral("Die Rechnung %1 kann nicht gelesen werden: es lässt sich "
                                      "kein Leseprozess starten.")
                           .arg(shown));
    }
    if (outcome.timed_out) {
        throw AppError(QStringLiteral("Das Lesen der Rechnung %1 dauerte länger als %2 Sekunden "
                                      "und wurde abgebrochen; die Datei ist wohl beschädigt oder "
                                      "zu verschachtelt. Es wurde nichts eingefügt.")
                           .arg(shown)
                           .arg(kInvoiceReaderSeconds));
    }
    const std::optional<InvoiceReport> report =
        outcome.exited && outcome.exit_code == 0 ? ReadReport(outcome.output) : std::nullopt;
    if (!report) {
        throw AppError(QStringLiteral("Das Lesen der Rechnung %1 brach ab: die Datei ist "
                                      "beschädigt oder braucht mehr Speicher oder Zeit, als eine "
                                      "Rechnung brauchen darf. Es wurde nichts eingefügt.")
                           .arg(shown));
    }
    if (!report->error.isEmpty()) {
        throw AppError(report->error);
    }
    return *report;
}
