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
        if ((first == u'"' || first == u'\'') && value.back() == first) {
            return value.mid(1, value.size() - 2);
        }
    }
    return value;
}

}  // namespace

std::optional<QString> IniValue(const QString& ini_text, const QString& section,
                                const QString& key) {
    bool in_section = false;
    for (QStringView raw : QStringView(ini_text).split(u'\n')) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.front() == u';') {
            continue;
        }
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            const QStringView name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            in_section = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!in_section) {
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        if (line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            return StripQuotes(line.mid(equals + 1).trimmed().toString());
        }
    }
    return std::nullopt;
}

QString DecodeIniBytes(const QByteArray& bytes) {
    // Windows editors save profiles in UTF-16 with a byte-order mark, and
    // Windows' profile functions read them so.
    for (const auto& [mark, encoding] :
         {std::pair{QByteArray("\xFF\xFE"), QStringConverter::Utf16LE},
          std::pair{QByteArray("\xFE\xFF"), QStringConverter::Utf16BE}}) {
        if (bytes.startsWith(mark)) {
            QStringDecoder utf16(encoding, QStringConverter::Flag::Stateless);
            return utf16.decode(bytes.mid(2));
        }
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF))) {
            text.remove(0, 1);
        }
        return text;
    }
    return FromWindows1252(bytes);
}

QString WithIniValue(const QString& ini_text, const QString& section, const QString& key,
                     const QString& value) {
    const QString line_end =
        ini_text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString setting = key + u'=' + value;
    QStringList lines = ini_text.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();  // the file's last line end
    }
    bool in_section = false;
    qsizetype section_end = -1;  // the line after the section's last setting
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = QStringView(lines[i]).trimmed();
        if (line.isEmpty() || line.front() == u';') {
            continue;
        }
        if (line.front() == u'[') {
            if (in_section) {
                break;  // the first section of that name is the one read
            }
            const qsizetype close = line.indexOf(u']');
            in_section = line.mid(1, close < 0 ? -1 : close - 1)
                             .trimmed()
                             .compare(section, Qt::CaseInsensitive) == 0;
            if (in_section) {
                section_end = i + 1;
            }
            continue;
        }
        if (!in_section) {
            continue;
        }
        section_end = i + 1;
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && line.left(equals).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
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
