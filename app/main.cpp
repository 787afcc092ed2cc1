// ueberweis: prints payment orders onto pre-printed forms.

#include <QApplication>
#include <QScreen>

#include "Dialogs.h"
#include "GermanQtTexts.h"
#include "TForm1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ueberweis"));
    QApplication::setDesktopFileName(QStringLiteral("ueberweis"));
    InstallGermanQtTexts(app);
    QtDialogs dialogs;
    TForm1 Form1(dialogs);
    Form1.show();
    // Centred on the screen when first shown.
    if (const QScreen* screen = Form1.screen()) {
        QRect frame = Form1.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        Form1.move(frame.topLeft());
    }
    return app.exec();
}
