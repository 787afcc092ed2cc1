#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Asked again and again, with the milliseconds waited so far, while the
// output takes nothing (a printer switched off or out of paper, a pipe that
// nobody reads): true waits on, false gives up with the system's error.
using OutputWait = std::function<bool(int waited_ms)>;

// An output opened by name: a device such as a parallel port, or a file.
// Opening creates the file or empties it. Failures raise AppError worded
// "E/A-Fehler %d" with the system's error number. Whatever reached the
// output stays there; the destructor releases it on every path.
class TextSink {
  public:
    // Without a wait, an output that cannot take anything yet is waited for
    // without end, as a plain write would.
    explicit TextSink(const QString& path, OutputWait wait = {});
    ~TextSink();
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    void Write(QByteArrayView bytes);
    // The bytes followed by CR LF.
    void WriteLine(const QByteArray& bytes);
    // Hands everything to the system and releases the output; reports a
    // failure of either.
    void Close();
    // How many bytes the output has taken so far.
    qint64 BytesWritten() const { return written_; }

  private:
    void Flush();

    // Waits until fd_ can take data again; raises AppError when wait_ gives up.
    void AwaitDevice(int error_number);

    int fd_ = -1;
    QByteArray buffer_;
    OutputWait wait_;
    int waited_ms_ = 0;
    qint64 written_ = 0;
};

// The message of a failed system call, as the user sees it.
QString IoErrorMessage(int error_number);
