#pragma once

#include <QByteArray>
#include <QString>

// Printer bytes of a Windows-1252 text: the seven German letters Ä Ö Ü ß ä ö ü
// move to their places in the printer's PC-8 set (code page 437); every other
// byte passes unchanged, so the length stays the same.
QByteArray ToPrinterCharset(QByteArray ansi);
// The same for program text, which first becomes Windows-1252 ("?" for a
// character that has no form there).
QByteArray ToPrinterCharset(const QString& text);
