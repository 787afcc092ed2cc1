#include "DbNavigator.h"

#include <QToolButton>

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent) {
    static const char16_t* const kGlyphs[kActionCount] = {u"|◀", u"◀", u"▶", u"▶|",
                                                          u"+",  u"–", u"↻"};
    static const char* const kNames[kActionCount] = {"First",  "Prior",  "Next",   "Last",
                                                     "Insert", "Delete", "Refresh"};
    // What a screen reader says for each glyph (the bar shows no hints).
    static const char16_t* const kSpoken[kActionCount] = {
        u"Erster",   u"Vorheriger", u"Nächster",     u"Letzter",
        u"Einfügen", u"Löschen",    u"Aktualisieren"};
    for (int i = 0; i < kActionCount; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kNames[i]));
        button->setText(QString::fromUtf16(kGlyphs[i]));
        button->setAccessibleName(QString::fromUtf16(kSpoken[i]));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(i == Prior || i == Next);
        connect(button, &QToolButton::clicked, this,
                [this, i] { emit Clicked(static_cast<Action>(i)); });
        buttons_[i] = button;
    }
}

void DbNavigator::resizeEvent(QResizeEvent*) {
    // Seven equal buttons across the bar, the last one taking what is left.
    const int w = width() / kActionCount;
    for (int i = 0; i < kActionCount; ++i) {
        const int x = i * w;
        buttons_[i]->setGeometry(x, 0, i == kActionCount - 1 ? width() - x : w, height());
    }
}
