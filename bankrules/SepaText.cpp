#include "SepaText.h"

namespace {

bool IsSepaCharacter(QChar c, SepaCharset charset) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           QStringView(u" /-?:().,'+").contains(c) ||
           (charset == SepaCharset::German && QStringView(u"ÄÖÜäöüß&*$%").contains(c));
}

// Spelt out rather than stripped: "Müller" must not become "Muller".
const char16_t* SpeltOut(char16_t u) {
    switch (u) {
        case u'ä':
            return u"ae";
        case u'ö':
            return u"oe";
        case u'ü':
            return u"ue";
        case u'Ä':
            return u"Ae";
        case u'Ö':
            return u"Oe";
        case u'Ü':
            return u"Ue";
        case u'ß':
            return u"ss";
        case u'ẞ':
            return u"SS";
        // Letters that carry their mark inside, which no decomposition removes.
        case u'Ł':
            return u"L";
        case u'ł':
            return u"l";
        case u'Ø':
            return u"O";
        case u'ø':
            return u"o";
        case u'Đ':
            return u"D";
        case u'đ':
            return u"d";
        case u'ı':
            return u"i";
        case u'Æ':
            return u"AE";
        case u'æ':
            return u"ae";
        case u'Œ':
            return u"OE";
        case u'œ':
            return u"oe";
        default:
            return nullptr;
    }
}

}  // namespace

QString SepaText(const QString& text, SepaCharset charset) {
    if (IsSepaText(text, charset) && !text.contains(QStringLiteral("  "))) {
        return text.trimmed();  // the common case, without any decomposing
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (IsSepaCharacter(c, charset)) {
            out += c;
        } else if (const char16_t* spelt = SpeltOut(c.unicode())) {
            out += QString::fromUtf16(spelt);
        } else if (c == u'&') {
            out += u'+';  // the sign nearest in meaning the basic set has
        } else if (c.isHighSurrogate()) {
            out += u' ';  // a character outside the basic plane: one space
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
            }
        } else {
            // Compatibility decomposition splits é into e and its accent,
            // and ﬁ into f and i; the accents then drop out.
            for (const QChar part : QString(c).normalized(QString::NormalizationForm_KD)) {
                if (part.category() == QChar::Mark_NonSpacing) {
                    continue;
                }
                out += IsSepaCharacter(part, charset) ? part : QChar(u' ');
            }
        }
    }
    // One character never becomes a run of spaces: the name the bank
    // compares keeps its words as written.
    return out.simplified();
}

bool IsSepaText(const QString& text, SepaCharset charset) {
    for (QChar c : text) {
        if (!IsSepaCharacter(c, charset)) {
            return false;
        }
    }
    return true;
}

bool IsSepaReference(const QString& text) {
    return !text.isEmpty() && text.size() <= 35 && IsSepaText(text, SepaCharset::Basic) &&
           !text.startsWith(u'/') && !text.endsWith(u'/') && !text.contains(QStringLiteral("//"));
}
