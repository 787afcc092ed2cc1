/*
 * Swaps single bytes in place through one switch; the text overload encodes to Windows-1252 first
 * and then runs the same switch.
 */
#include "PrinterCharset.h"

#include "Windows1252.h"

QByteArray ToPrinterCharset(QByteArray ansi) {
    for (char& c : ansi) {
        // Where char is signed, 0xC4 would arrive as -60 and match no case without this cast.
        switch (static_cast<unsigned char>(c)) {
            case 0xC4:
                c = static_cast<char>(0x8E);
                break;  // Ä
            case 0xD6:
                c = static_cast<char>(0x99);
                break;  // Ö
            case 0xDC:
                c = static_cast<char>(0x9A);
                break;  // Ü
            case 0xDF:
                c = static_cast<char>(0xE1);
                break;  // ß
            case 0xE4:
                c = static_cast<char>(0x84);
                break;  // ä
            case 0xF6:
                c = static_cast<char>(0x94);
                break;  // ö
            case 0xFC:
                c = static_cast<char>(0x81);
                break;  // ü
            default:
                break;
        }
    }
    return ansi;
}

QByteArray ToPrinterCharset(const QString& text) {
    // An Ä becomes 0xC4 here, then 0x8E in the byte overload.
    return ToPrinterCharset(ToWindows1252(text));
}
