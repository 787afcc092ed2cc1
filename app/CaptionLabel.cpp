/*
 * Keeps the caption twice: QLabel holds it without "&" for screen readers, caption_ holds it as
 * given for measuring and drawing.
 */
#include "CaptionLabel.h"

#include <QPainter>
#include <QStyle>

namespace {

constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;

// A caption as a screen reader should say it: without the "&" key mark.
QString PlainCaption(QString caption) {
    return caption.remove(u'&');
}

}  // namespace

CaptionLabel::CaptionLabel(const QString& caption, QWidget* parent)
    : QLabel(PlainCaption(caption), parent), caption_(caption) {
    setTextFormat(Qt::PlainText);
    setAccessibleName(text());
}

QSize CaptionLabel::sizeHint() const {
    // Measured with the flags that paintEvent draws with, so the "&" takes no width here either.
    return fontMetrics().size(kFlags, caption_);
}

void CaptionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), kFlags, palette(), isEnabled(), caption_,
                          foregroundRole());
}
