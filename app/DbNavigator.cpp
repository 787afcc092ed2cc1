#include "DbNavigator.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace {

// The circular arrow of "refresh", drawn: no font of the form has one, and
// searching the others for it would hold up the window's first picture.
QIcon RefreshIcon(const QColor& colour) {
    constexpr int kSize = 12;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.4));
    const QRectF circle(1.5, 1.5, kSize - 3, kSize - 3);
    painter.drawArc(circle, 90 * 16, -300 * 16);  // from the top, clockwise
    // The head at the arc's start, pointing on round the circle.
    QPainterPath head;
    head.moveTo(kSize / 2.0 - 0.5, 0);
    head.lineTo(kSize / 2.0 + 3.5, 1.5);
    head.lineTo(kSize / 2.0 - 0.5, 4.5);
    head.closeSubpath();
    painter.fillPath(head, colour);
    return QIcon(pixmap);
}

}  // namespace

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent) {
    // From the form's own font: its pointers are the old bar's arrows.
    static const char16_t* const kGlyphs[kActionCount] = {u"|◄", u"◄", u"►",   u"►|",
                                                          u"+",  u"–", nullptr};
    static const char* const kNames[kActionCount] = {"First",  "Prior",  "Next",   "Last",
                                                     "Insert", "Delete", "Refresh"};
    // What a screen reader says for each glyph, and the hint under the mouse.
    static const char16_t* const kSpoken[kActionCount] = {
        u"Erster",   u"Vorheriger", u"Nächster",     u"Letzter",
        u"Einfügen", u"Löschen",    u"Aktualisieren"};
    static const char16_t* const kHints[kActionCount] = {u"Erster Datensatz",
                                                         u"Vorheriger Datensatz",
                                                         u"Nächster Datensatz",
                                                         u"Letzter Datensatz",
                                                         u"Neuen Datensatz einfügen",
                                                         u"Datensatz löschen",
                                                         u"Daten neu lesen (Änderungen speichern)"};
    for (int i = 0; i < kActionCount; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(kNames[i]));
        if (kGlyphs[i]) {
            button->setText(QString::fromUtf16(kGlyphs[i]));
        } else {
            button->setIcon(RefreshIcon(palette().color(QPalette::ButtonText)));
        }
        button->setAccessibleName(QString::fromUtf16(kSpoken[i]));
        button->setToolTip(QString::fromUtf16(kHints[i]));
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
