// An empty Qt Widgets window of the program's size, saying when it is first
// painted: the floor of the start-up benchmark.

#include <QApplication>
#include <QWidget>

#include "FirstPaint.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(485, 406);
    ReportFirstPaint(window);
    window.show();
    return app.exec();
}
