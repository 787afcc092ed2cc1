#include "SepaText.h"

namespace {

bool IsSepaCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
           QStringView(u" /-?:().,'+").contains(c);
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

QString SepaText(const QString& text) {
    if (IsSepaText(text)) {
        return text.trimmed();  // the common case, without any decomposing
    }
    QString spelt;
    spelt.reserve(text.size());
    for (QChar c : text) {
        if (const char16_t* out = SpeltOut(c.unicode())) {
            spelt += QString::fromUtf16(out);
        } else {
            spelt += c;
        }
    }
    // Compatibility decomposition splits é into e and its accent, and ﬁ
    // into f and i; the accents then drop out.
    const QString decomposed = spelt.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        // A character outside the basic plane becomes one space, not two.
        if (c.category() == QChar::Mark_NonSpacing || c.isLowSurrogate()) {
            continue;
        }
        out += IsSepaCharacter(c) ? c : QChar(u' ');
    }
    return out.trimmed();
}

bool IsSepaText(const QString& text) {
    for (QChar c : text) {
        if (!IsSepaCharacter(c)) {
            return false;
        }
    }
    return true;
}

bool IsSepaReference(const QString& text) {
    return !text.isEmpty() && text.size() <= 35 && IsSepaText(text) && !text.startsWith(u'/') &&
           !text.endsWith(u'/') && !text.contains(QStringLiteral("//"));
}
