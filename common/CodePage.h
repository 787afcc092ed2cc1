#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// Turns text in a single-byte DOS or Windows code page into Unicode, with a
// table built once from the system's iconv. Raises AppError for a code page
// that is unknown or not single-byte.
class CodePageDecoder {
  public:
    explicit CodePageDecoder(int codepage);

    QString Decode(const char* bytes, qsizetype length) const;
    QString Decode(const QByteArray& bytes) const {
        return Decode(bytes.constData(), bytes.size());
    }

  private:
    std::array<char16_t, 256> table_{};
};
