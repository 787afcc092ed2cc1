#include "CsvField.h"

#include <QRegularExpression>

namespace {

// A cell a spreadsheet would take as a formula (or as the start of one),
// unless it is a plain number such as "-5,00".
bool LooksLikeFormula(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+([.,][0-9]+)?$"));
    if (text.isEmpty()) {
        return false;
    }
    const QChar first = text.front();
    const bool trigger = first == u'=' || first == u'+' || first == u'-' || first == u'@' ||
                         first == u'\t' || first == u'\r';
    return trigger && !number.match(text).hasMatch();
}

}  // namespace

QString CsvField(QString text) {
    // An apostrophe first: the spreadsheet shows the text and runs nothing.
    if (LooksLikeFormula(text)) {
        text.prepend(u'\'');
    }
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') ||
        text.contains(u'\r')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return text;
}
