#pragma once

#include <QPushButton>

// A command button whose Alt key runs the command at once, without first
// drawing a pressed button for a moment, and leaves the focus where it is.
class CommandButton : public QPushButton {
    Q_OBJECT

  public:
    CommandButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

  protected:
    bool event(QEvent* event) override;
};
