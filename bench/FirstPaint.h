#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// Says "painted" on standard output when widget has been painted the first time,
// for the start-up benchmark, which measures until that line.
inline void ReportFirstPaint(QWidget& widget) {
    struct Watcher : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && !told) {
                told = true;
                // Said once the whole frame, children included, is painted.
                QTimer::singleShot(0, [] {
                    std::fputs("painted\n", stdout);
                    std::fflush(stdout);
                });
            }
            return QObject::eventFilter(watched, event);
        }
        bool told = false;
    };
    widget.installEventFilter(new Watcher(&widget));
}
