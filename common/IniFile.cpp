/*
 * Reads and changes INI text line by line, and converts it from and to the bytes of a file.
 * Reading and writing share ReadIniLine and SameName, so both agree on what a section or a key is.
 * To change a file, IniBytesEncoding and DecodeIniBytes come first, then WithIniValue, then
 * EncodeIniText with the encoding found at the start.
 */
#include "IniFile.h"

#include <QList>
#include <QStringConverter>
#include <QStringList>
#include <QStringView>

#include "Windows1252.h"

namespace {

QString StripQuotes(QString value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        // Only one outer pair goes, and both ends must be the same character: 'a" stays as it is,
        // and so does a lone quote.
        if ((first == u'"' || first == u'\'') && value.back() == first) {
            return value.mid(1, value.size() - 2);
        }
    }
    return value;
}

// One line as the Windows profile functions read it.
struct IniLine {
    enum class Kind {
        Nothing,  // blank, or a comment
        Section,  // "[name]"
        Setting,  // "key=value"
        Other,    // any other text
    };
    Kind kind = Kind::Nothing;
    QStringView name;   // the section's name, or the setting's key
    QStringView value;  // the setting's value
};

// The result holds views into raw, so it is good only while that text lives unchanged. A ";" makes
// a comment only at the start of a line; after "key=" it belongs to the value.
IniLine ReadIniLine(QStringView raw) {
    const QStringView line = raw.trimmed();
    if (line.isEmpty() || line.front() == u';') {
        return {};
    }
    if (line.front() == u'[') {
        const qsizetype close = line.indexOf(u']');
        // Without a "]" the length -1 takes the rest of the line. In "[Druck]" the bracket is at
        // 6, so 5 characters from 1 give "Druck".
        return {IniLine::Kind::Section, line.mid(1, close < 0 ? -1 : close - 1).trimmed(), {}};
    }
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0) {
        return {IniLine::Kind::Other, {}, {}};
    }
    // The first "=" divides: "a=b=c" is key "a" with value "b=c".
    return {IniLine::Kind::Setting, line.left(equals).trimmed(), line.mid(equals + 1).trimmed()};
}

bool SameName(QStringView name, const QString& wanted) {
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<QString> IniValue(const QString& ini_text, const QString& section,
                                const QString& key) {
    bool in_section = false;
    for (QStringView raw : QStringView(ini_text).split(u'\n')) {
        const IniLine line = ReadIniLine(raw);
        if (line.kind == IniLine::Kind::Section) {
            // Set anew at each section line, so a later section of the same name is searched too
            // when the first lacks the key.
            in_section = SameName(line.name, section);
        } else if (in_section && line.kind == IniLine::Kind::Setting && SameName(line.name, key)) {
            return StripQuotes(line.value.toString());
        }
    }
    return std::nullopt;
}

IniEncoding IniBytesEncoding(const QByteArray& bytes) {
    // Windows editors save profiles in UTF-16 with a byte-order mark, and
    // Windows' profile functions read them so.
    if (bytes.startsWith("\xFF\xFE")) {
        return IniEncoding::Utf16LE;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        return IniEncoding::Utf16BE;
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);  // the check happens as it decodes
    // A lone 0xFC, the "ü" of Windows-1252, is invalid UTF-8 and decides for Windows-1252. Plain
    // ASCII and empty bytes count as UTF-8.
    return utf8.hasError() ? IniEncoding::Windows1252 : IniEncoding::Utf8;
}

QString DecodeIniBytes(const QByteArray& bytes) {
    const IniEncoding encoding = IniBytesEncoding(bytes);
    switch (encoding) {
        case IniEncoding::Utf16LE:
        case IniEncoding::Utf16BE: {
            QStringDecoder utf16(encoding == IniEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                  : QStringConverter::Utf16BE,
                                 QStringConverter::Flag::Stateless);
            // The two bytes of the byte-order mark are cut off here, so they never become part of
            // the first line.
            return utf16.decode(bytes.mid(2));
        }
        case IniEncoding::Windows1252:
            return FromWindows1252(bytes);
        case IniEncoding::Utf8:
            break;
    }
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    return text;
}

QByteArray EncodeIniText(const QString& text, IniEncoding encoding) {
    switch (encoding) {
        case IniEncoding::Windows1252:
            return ToWindows1252(text);
        case IniEncoding::Utf16LE:
        case IniEncoding::Utf16BE: {
            // The mark has to go back in front, as IniBytesEncoding knows UTF-16 by nothing else.
            QStringEncoder utf16(encoding == IniEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                  : QStringConverter::Utf16BE,
                                 QStringConverter::Flag::WriteBom);
            return utf16.encode(text);
        }
        case IniEncoding::Utf8:
            break;
    }
    return text.toUtf8();
}

QString WithIniValue(const QString& ini_text, const QString& section, const QString& key,
                     const QString& value) {
    // A single "\r\n" anywhere decides for the whole text: the lines lose their own ends below and
    // are joined with this one.
    const QString line_end =
        ini_text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString setting = key + u'=' + value;
    QStringList lines = ini_text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    // An empty text splits into one empty line, which goes here too; the result is then just the
    // section line and the setting.
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();  // the file's last line end
    }
    bool in_section = false;
    qsizetype section_end = -1;  // the line after the section's last setting
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const IniLine line = ReadIniLine(lines[i]);
        if (line.kind == IniLine::Kind::Nothing) {
            continue;
        }
        if (line.kind == IniLine::Kind::Section) {
            if (in_section) {
                break;  // the first section of that name is the one read
            }
            in_section = SameName(line.name, section);
            if (in_section) {
                section_end = i + 1;
            }
            continue;
        }
        if (!in_section) {
            continue;
        }
        // Blank lines and comments do not move this mark, so a new key lands before them: with
        // "[A]", "x=1", "", "[B]" it is 2, right after "x=1".
        section_end = i + 1;
        if (line.kind == IniLine::Kind::Setting && SameName(line.name, key)) {
            lines[i] = setting;
            return lines.join(line_end) + line_end;
        }
    }
    if (section_end >= 0) {
        lines.insert(section_end, setting);
    } else {
        lines << u'[' + section + u']' << setting;
    }
    return lines.join(line_end) + line_end;
}
