#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Printer bytes of a field's text in the printer's PC-8 character set (code
// page 437), one byte per character so that columns hold: every character
// that code page has goes to its code (Ä Ö Ü ß ä ö ü to 8E 99 9A E1 84 94 81,
// é to 82, and so on); a character it lacks becomes "?". Field text never
// drives the printer: a tab goes out as a space, any other control character
// (0x00 to 0x1F, 0x7F) as "?".
QByteArray ToPrinterCharset(const QString& text);
// The same, appended to out.
void AppendPrinterCharset(QByteArray& out, QStringView text);
// The same for text held as Windows-1252 bytes.
QByteArray ToPrinterCharset(const QByteArray& ansi);
