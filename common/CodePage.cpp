#include "CodePage.h"

#include <iconv.h>

#include "AppError.h"
#include "Windows1252.h"

namespace {

// One byte of the code page as a UTF-16 unit, or nothing when iconv has no
// single character for it.
bool ConvertByte(iconv_t cd, unsigned char byte, char16_t& out) {
    char in[1] = {static_cast<char>(byte)};
    char16_t result[4] = {};
    char* in_ptr = in;
    size_t in_left = 1;
    char* out_ptr = reinterpret_cast<char*>(result);
    size_t out_left = sizeof(result);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
        sizeof(result) - out_left != sizeof(char16_t)) {
        return false;
    }
    out = result[0];
    return true;
}

}  // namespace

CodePageDecoder::CodePageDecoder(int codepage) {
    if (codepage == 1252) {
        // Our own table: it keeps the five bytes iconv leaves undefined.
        const QString all = FromWindows1252([] {
            QByteArray bytes(256, '\0');
            for (int i = 0; i < 256; ++i) {
                bytes[i] = static_cast<char>(i);
            }
            return bytes;
        }());
        for (int i = 0; i < 256; ++i) {
            table_[i] = all.at(i).unicode();
        }
        return;
    }
    const QByteArray name = "CP" + QByteArray::number(codepage);
    iconv_t cd = iconv_open("UTF-16LE", name.constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw AppError(QStringLiteral("Die Codepage %1 ist unbekannt.").arg(codepage));
    }
    int failures = 0;
    for (int i = 0; i < 256; ++i) {
        if (!ConvertByte(cd, static_cast<unsigned char>(i), table_[i])) {
            table_[i] = u'\uFFFD';
            ++failures;
        }
    }
    iconv_close(cd);
    // A code page of several bytes a character has many bytes that mean
    // nothing alone.
    if (failures > 16) {
        throw AppError(QStringLiteral("Die Codepage %1 wird nicht unterstützt (keine "
                                      "Codepage mit einem Byte je Zeichen).")
                           .arg(codepage));
    }
}

QString CodePageDecoder::Decode(const char* bytes, qsizetype length) const {
    QString out(length, Qt::Uninitialized);
    QChar* data = out.data();
    for (qsizetype i = 0; i < length; ++i) {
        data[i] = QChar(table_[static_cast<unsigned char>(bytes[i])]);
    }
    return out;
}
