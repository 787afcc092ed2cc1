/*
 * Turns an unambiguous shortcut on an enabled button into click() and leaves other events to the
 * base class.
 */
#include "CommandButton.h"

#include <QShortcutEvent>

bool CommandButton::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut && isEnabled() &&
        !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        click();
        return true;
    }
    return QPushButton::event(event);
}
