#pragma once

#include <QLabel>

// A caption above an edit, with the letter after "&" underlined as the old
// labels drew it. The text is plain, which is much quicker to lay out than
// rich text; the key itself belongs to a hidden button, not to the label.
class CaptionLabel : public QLabel {
    Q_OBJECT

  public:
    CaptionLabel(const QString& caption, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString caption_;
};
