#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "AppError.h"
#include "RegularFile.h"
#include "SystemError.h"
#include "TextSink.h"

namespace {

// The new file's name beside the target: ".NAME.ueberweis-XXXXXX".
const QString kTemporaryMark = QStringLiteral(".ueberweis-");

[[noreturn]] void Fail(const QString& path, int error_number, FileErrorWording wording) {
    if (wording == FileErrorWording::Numbered) {
        throw AppError(IoErrorMessage(error_number));
    }
    throw AppError(QStringLiteral("Die Datei %1 ließ sich nicht schreiben: %2")
                       .arg(QDir::toNativeSeparators(path), SystemErrorText(error_number)));
}

// What path is, when it is there and no regular file; empty otherwise.
QString NotARegularFile(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        return {};
    }
    return EntryKindText(info.st_mode);
}

// Removes the new files that a killed write left in folder: this program's
// own (by their name), regular, the user's, and locked by no write still
// going on (a write holds its lock until the rename).
void RemoveLeftovers(const QDir& folder, const QString& target_name) {
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.ueberweis-[A-Za-z0-9]{6}$"));
    // Before the mark was there, the target's own name alone.
    const QRegularExpression older(
        QStringLiteral("^\\.%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(target_name)));
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch() && !older.match(name).hasMatch()) {
            continue;
        }
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
}

}  // namespace

void WriteFileWhole(const QString& path, const QByteArray& bytes, FileErrorWording wording) {
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(path);
    if (const QString what = NotARegularFile(target); !what.isEmpty()) {
        throw AppError(QStringLiteral("Die Datei %1 wurde nicht geschrieben: dort ist %2, keine "
                                      "gewöhnliche Datei; es bleibt, wie es ist.")
                           .arg(QDir::toNativeSeparators(path), what));
    }
    RemoveLeftovers(info.dir(), info.fileName());
    QByteArray temporary = QFile::encodeName(
        info.dir().filePath(QStringLiteral(".%1%2XXXXXX").arg(info.fileName(), kTemporaryMark)));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        Fail(path, errno, wording);
    }
    // Held until the rename: a write still going on is no leftover.
    ::flock(fd, LOCK_EX);
    // The rights of the file replaced; a new file gets those any new file
    // of the user gets.
    struct stat replaced {};
    mode_t mode = 0;
    if (::stat(target.constData(), &replaced) == 0) {
        mode = replaced.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int error_number = ::fchmod(fd, mode) == 0 ? 0 : errno;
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
    if (error_number == 0 && ::rename(temporary.constData(), target.constData()) != 0) {
        error_number = errno;
    }
    if (error_number != 0) {
        ::unlink(temporary.constData());
    }
    if (::close(fd) != 0 && error_number == 0) {
        error_number = errno;
    }
    if (error_number != 0) {
        Fail(path, error_number, wording);
    }
}
