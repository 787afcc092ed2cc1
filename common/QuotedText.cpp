/*
 * Makes text fit to quote in a message by walking it code point by code point and spelling out
 * those that ActsOnTheScreen picks.
 */
#include "QuotedText.h"

#include <QList>

namespace {

bool ActsOnTheScreen(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F;
}

}  // namespace

QString QuotedText(const QString& text, qsizetype most) {
    QString shown;
    qsizetype characters = 0;
    for (const char32_t c : text.toUcs4()) {
        // Tested before a character is added, so a text of exactly most characters is shown whole.
        // Counting code points keeps surrogate pairs together.
        if (characters++ == most) {
            return shown + QStringLiteral("… (%1 Zeichen)").arg(text.toUcs4().size());
        }
        if (ActsOnTheScreen(c)) {
            shown += (c < 0x100 ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
                     QString::number(static_cast<uint>(c), 16)
                         .rightJustified(c < 0x100 ? 2 : 4, QChar(u'0'));
        } else {
            shown += QString::fromUcs4(&c, 1);
        }
    }
    return shown;
}
