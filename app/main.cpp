// ueberweis: prints payment orders onto pre-printed forms.

#include <QApplication>
#include <QScreen>

#include <csignal>

#include "Dialogs.h"
#include "GermanQtTexts.h"
#include "TForm1.h"

int main(int argc, char** argv) {
    // A printer pipe whose reader went away is an output error like any
    // other, reported to the user, not a reason to end the program.
    std::signal(SIGPIPE, SIG_IGN);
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
