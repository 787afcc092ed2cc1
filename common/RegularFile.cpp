/*
 * Reads a whole file into memory under a size bound and words the refusals for the user.
 * ReadRegularFile opens first, then checks kind and size on the open descriptor, and only then
 * reads, closing the descriptor before it throws. EntryKindText and ByteSizeText supply the words
 * for its messages.
 */
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "AppError.h"
#include "SystemError.h"

QString EntryKindText(mode_t mode) {
    if (S_ISREG(mode)) {
        return {};
    }
    if (S_ISLNK(mode)) {
        return QStringLiteral("ein symbolischer Verweis");
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("ein Ordner");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("eine benannte Pipe (FIFO)");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("ein Socket");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("ein Gerät");
    }
    return QStringLiteral("keine gewöhnliche Datei");
}

QString ByteSizeText(qint64 bytes) {
    const QLocale german(QLocale::German, QLocale::Germany);
    constexpr qint64 kKilo = 1024;
    if (bytes < kKilo) {
        return QStringLiteral("%1 Bytes").arg(bytes);
    }
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    double size = double(bytes) / kKilo;
    int unit = 0;
    while (size >= kKilo && unit < 3) {
        size /= kKilo;
        ++unit;
    }
    // One decimal is shown only below 10 and only when there is a fraction: 1536 bytes give "1,5
    // KB", 3072 give "3 KB", and 10752, which is 10.5 KB, is printed without decimals.
    const int decimals = size < 10 && size != qint64(size) ? 1 : 0;
    return german.toString(size, 'f', decimals) + u' ' + QLatin1StringView(units[unit]);
}

namespace {

AppError TooLong(const QString& what, const QString& shown, qint64 most) {
    return AppError(QStringLiteral("%1 %2 ist länger als %3 und wird nicht gelesen.")
                        .arg(what, shown, ByteSizeText(most)));
}

}  // namespace

QByteArray ReadRegularFile(const QString& path, qint64 most, const QString& what) {
    const QString shown = QDir::toNativeSeparators(path);
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        throw AppError(QStringLiteral("%1 %2 kann nicht gelesen werden: %3.")
                           .arg(what, shown, SystemErrorText(errno)));
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so what is checked is what gets read even if the
    // path is replaced meanwhile. Should fstat fail, info is still zeroed and EntryKindText falls
    // through to its last text.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw AppError(QStringLiteral("%1 %2 ist %3, keine Datei; sie wird nicht gelesen.")
                           .arg(what, shown, EntryKindText(info.st_mode)));
    }
    if (info.st_size > most) {
        ::close(fd);
        throw TooLong(what, shown, most);
    }
    // Reads up to one byte past the bound: a file that grows meanwhile, or
    // one that tells no size (as in /proc), still ends there.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    int error_number = 0;
    while (done <= most) {
        // The spare byte lets a file of unchanged size reach its end without growing the buffer.
        // As done <= most, the new size is greater than done: with a told size of 0 it goes from 1
        // byte to 4096, or to most + 1 if that is less.
        if (done == bytes.size()) {
            bytes.resize(qsizetype(std::min<qint64>(most + 1, std::max<qint64>(2 * done, 4096))));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Kept now, because close() below may change errno.
            error_number = n < 0 ? errno : 0;
            break;
        }
        done += n;
    }
    ::close(fd);
    if (error_number != 0) {
        throw AppError(QStringLiteral("%1 %2 kann nicht gelesen werden: %3.")
                           .arg(what, shown, SystemErrorText(error_number)));
    }
    if (done > most) {
        throw TooLong(what, shown, most);
    }
    bytes.resize(done);
    return bytes;
}
