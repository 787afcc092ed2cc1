#pragma once

#include <QByteArray>
#include <QString>

// Conversion between the program's Unicode text and Windows-1252 bytes, the
// form in which text leaves the program (printer, list file) and in which old
// configuration files arrive.

// One byte per character. A character without a Windows-1252 form becomes
// "?", still one byte, so column arithmetic on the result holds.
QByteArray ToWindows1252(const QString& text);

// Every byte has a character; the five bytes Windows-1252 leaves undefined
// are read as the C1 control of the same number.
QString FromWindows1252(const QByteArray& bytes);
