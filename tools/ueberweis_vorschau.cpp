// ueberweis-vorschau: shows where a print file puts every character.
//   ueberweis-vorschau DATEI AUSGABE.png|AUSGABE.pdf

#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include "AppError.h"
#include "EscpPage.h"
#include "PageRenderer.h"

int main(int argc, char** argv) {
    // Works without a screen, as a command should.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 2) {
        err << "Aufruf: ueberweis-vorschau DRUCKDATEI AUSGABE.png|AUSGABE.pdf\n";
        return 2;
    }
    QFile input(args[0]);
    if (!input.open(QIODevice::ReadOnly)) {
        err << "ueberweis-vorschau: " << args[0]
            << " kann nicht gelesen werden: " << input.errorString() << "\n";
        return 1;
    }
    try {
        const auto pages = InterpretEscp(input.readAll());
        WritePages(pages, args[1]);
        QTextStream(stdout) << pages.size() << (pages.size() == 1 ? " Seite" : " Seiten")
                            << " nach " << args[1] << " geschrieben.\n";
    } catch (const AppError& error) {
        err << "ueberweis-vorschau: " << error.Message() << "\n";
        return 1;
    }
    return 0;
}
