#pragma once

#include <QByteArray>
#include <QString>

// An output opened by name: a device such as a parallel port, or a file.
// Opening creates the file or empties it. Failures raise AppError worded
// "E/A-Fehler %d" with the system's error number. Whatever reached the
// output stays there; the destructor releases it on every path.
class TextSink {
  public:
    explicit TextSink(const QString& path);
    ~TextSink();
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    void Write(const QByteArray& bytes);
    // The bytes followed by CR LF.
    void WriteLine(const QByteArray& bytes);
    // Hands everything to the system and releases the output; reports a
    // failure of either.
    void Close();

  private:
    void Flush();

    int fd_ = -1;
    QByteArray buffer_;
};

// The message of a failed system call, as the user sees it.
QString IoErrorMessage(int error_number);
