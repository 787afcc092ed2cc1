#include "TextSink.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "AppError.h"

namespace {
constexpr qsizetype kBufferLimit = 64 * 1024;
// How often a waiting output is tried again.
constexpr int kRetryMilliseconds = 100;
}  // namespace

QString IoErrorMessage(int error_number) {
    return QStringLiteral("E/A-Fehler %1").arg(error_number);
}

TextSink::TextSink(const QString& path, OutputWait wait) : wait_(std::move(wait)) {
    const QByteArray name = path.toLocal8Bit();
    // Never blocking in open or write: a device that takes nothing is
    // waited for here, where the caller can be asked.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (wait_ ? O_NONBLOCK : 0);
    for (;;) {
        fd_ = ::open(name.constData(), flags, 0666);
        if (fd_ >= 0) {
            break;
        }
        const int error = path.isEmpty() ? ENOENT : errno;
        if (error == EINTR) {
            continue;
        }
        // ENXIO: a pipe that nobody reads yet, or a port whose printer is off.
        if (error != ENXIO || !wait_) {
            throw AppError(IoErrorMessage(error));
        }
        ::poll(nullptr, 0, kRetryMilliseconds);
        waited_ms_ += kRetryMilliseconds;
        if (!wait_(waited_ms_)) {
            throw AppError(IoErrorMessage(error));
        }
    }
}

void TextSink::AwaitDevice(int error_number) {
    pollfd ready{fd_, POLLOUT, 0};
    if (::poll(&ready, 1, kRetryMilliseconds) > 0 && (ready.revents & POLLOUT)) {
        return;
    }
    waited_ms_ += kRetryMilliseconds;
    if (!wait_(waited_ms_)) {
        buffer_.clear();
        throw AppError(IoErrorMessage(error_number));
    }
}

TextSink::~TextSink() {
    if (fd_ >= 0) {
        // Only reached when a failure already ends the command: pass on what
        // we can and release the output without raising a second error, and
        // without waiting for a device once more.
        if (wait_) {
            wait_ = [](int) { return false; };
        }
        try {
            Flush();
        } catch (const AppError&) {
        }
        ::close(fd_);
    }
}

void TextSink::Write(QByteArrayView bytes) {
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
            if (errno == EAGAIN && wait_) {
                buffer_.remove(0, done);
                done = 0;
                AwaitDevice(EAGAIN);
                continue;
            }
            const int error = errno;
            buffer_.clear();
            throw AppError(IoErrorMessage(error));
        }
        done += n;
        written_ += n;
        waited_ms_ = 0;  // it moves again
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
