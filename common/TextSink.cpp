#include "TextSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "AppError.h"

namespace {
constexpr qsizetype kBufferLimit = 64 * 1024;
}

QString IoErrorMessage(int error_number) {
    return QStringLiteral("E/A-Fehler %1").arg(error_number);
}

TextSink::TextSink(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    do {
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        throw AppError(IoErrorMessage(path.isEmpty() ? ENOENT : errno));
    }
}

TextSink::~TextSink() {
    if (fd_ >= 0) {
        // Only reached when a failure already ends the command: pass on what
        // we can and release the output without raising a second error.
        try {
            Flush();
        } catch (const AppError&) {
        }
        ::close(fd_);
    }
}

void TextSink::Write(const QByteArray& bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferLimit) {
        Flush();
    }
}

void TextSink::WriteLine(const QByteArray& bytes) {
    buffer_.append(bytes);
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= kBufferLimit) {
        Flush();
    }
}

void TextSink::Flush() {
    qsizetype done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.constData() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            buffer_.clear();
            throw AppError(IoErrorMessage(error));
        }
        done += n;
    }
    buffer_.clear();
}

void TextSink::Close() {
    if (fd_ < 0) {
        return;
    }
    Flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        throw AppError(IoErrorMessage(errno));
    }
}
