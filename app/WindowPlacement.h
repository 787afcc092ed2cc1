#pragma once

class QWidget;

// Places a new top-level window centred over owner's window and wholly on
// owner's screen, made smaller where the screen is smaller. Call before show():
// window managers keep a place a window asked for when it first maps.
void PlaceOverOwner(QWidget* window, const QWidget* owner);
