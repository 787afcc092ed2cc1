#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Cuts fuzzer bytes into texts: each text runs up to the next 0x1E byte.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size)
        : bytes_(QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                         static_cast<qsizetype>(size))) {}

    // The next piece as UTF-8 text (invalid sequences become U+FFFD).
    QString NextText() {
        const qsizetype end = bytes_.indexOf('\x1e', at_);
        const qsizetype stop = end < 0 ? bytes_.size() : end;
        const QString text = QString::fromUtf8(bytes_.mid(at_, stop - at_));
        at_ = end < 0 ? bytes_.size() : end + 1;
        return text;
    }
    const QByteArray& All() const { return bytes_; }

  private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};
