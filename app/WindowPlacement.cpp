/*
 * Centres a window on its owner's and then pushes it back into the free area of the screen, after
 * shrinking it to fit there with a frame around it.
 */
#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

void PlaceOverOwner(QWidget* window, const QWidget* owner) {
    const QWidget* owner_window = owner->window();
    const QScreen* screen = owner_window->screen();
    if (!screen) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // Room for the frame the window manager draws around the client area,
    // taken to be as wide as the owner's.
    const QRect outer = owner_window->frameGeometry();
    const QRect inner = owner_window->geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    const QRect room = available.marginsRemoved(frame);
    // Shrinking comes first: std::clamp needs a lower bound that is not above the upper one.
    const QSize size = window->size().boundedTo(room.size());
    QRect place(QPoint(), size);
    place.moveCenter(owner_window->geometry().center());
    // QRect's right() is left plus width minus 1, hence the + 1: a room from 0 to 999 and a width
    // of 400 allow left edges from 0 to 600.
    place.moveLeft(std::clamp(place.left(), room.left(), room.right() - size.width() + 1));
    place.moveTop(std::clamp(place.top(), room.top(), room.bottom() - size.height() + 1));
    window->setGeometry(place);
}
