#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "AppError.h"
#include "SystemError.h"

namespace {

[[noreturn]] void Fail(const QString& path, int error_number) {
    throw AppError(QStringLiteral("Die Datei %1 ließ sich nicht schreiben: %2")
                       .arg(QDir::toNativeSeparators(path), SystemErrorText(error_number)));
}

}  // namespace

void WriteFileWhole(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    QByteArray temporary =
        QFile::encodeName(info.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        Fail(path, errno);
    }
    // A new file gets the rights any new file of the user gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int error_number = ::fchmod(fd, 0666 & ~mask) == 0 ? 0 : errno;
    for (qsizetype done = 0; error_number == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) {
            error_number = errno;
        } else if (n > 0) {
            done += n;
        }
    }
    if (error_number == 0 && ::fsync(fd) != 0) {
        error_number = errno;
    }
    if (::close(fd) != 0 && error_number == 0) {
        error_number = errno;
    }
    if (error_number == 0 &&
        ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        error_number = errno;
    }
    if (error_number != 0) {
        ::unlink(temporary.constData());
        Fail(path, error_number);
    }
}
