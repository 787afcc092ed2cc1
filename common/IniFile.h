#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads one value from INI text the way the Windows profile functions do:
// section and key names match without regard to case, the first match wins,
// white space around the value and one pair of enclosing quotes are removed.
// Returns nothing when the section or key is absent; a present key with
// nothing after "=" gives an empty text.
std::optional<QString> IniValue(const QString& ini_text, const QString& section,
                                const QString& key);

// The character set of an INI file's bytes: UTF-16 with its byte-order
// mark, UTF-8 when they are valid UTF-8, else Windows-1252 as written by old
// Windows programs.
enum class IniEncoding { Utf8, Windows1252, Utf16LE, Utf16BE };
IniEncoding IniBytesEncoding(const QByteArray& bytes);

// The text of an INI file's bytes in that character set (a UTF-8 byte
// order mark is dropped).
QString DecodeIniBytes(const QByteArray& bytes);

// text as bytes in encoding, to write a file back as it was written.
QByteArray EncodeIniText(const QString& text, IniEncoding encoding);

// INI text with key in section set to value: the first line that IniValue
// would read is replaced, else the key is added at the end of the section,
// else the section with the key is added at the end. Every other line stays
// as it was.
QString WithIniValue(const QString& ini_text, const QString& section, const QString& key,
                     const QString& value);
