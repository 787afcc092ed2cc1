// The program's start as main() does it, saying when the window is first
// painted: one side of the start-up benchmark.

#include <QApplication>

#include "EarlyFontConfiguration.h"
#include "FirstPaint.h"
#include "GermanQtTexts.h"
#include "QtDialogs.h"
#include "TForm1.h"

int main(int argc, char** argv) {
    EarlyFontConfiguration fonts;
    QApplication app(argc, argv);
    fonts.Wait();
    InstallGermanQtTexts(app);
    QtDialogs dialogs;
    TForm1 form(dialogs);
    dialogs.SetWindow(&form);
    ReportFirstPaint(form);
    form.show();
    return app.exec();
}
