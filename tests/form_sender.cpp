// Sends a small form to the target a Druckerschnitt names, as the print
// command does, and says on standard error what went wrong. The tests run it
// where libcups cannot be loaded (the test programs themselves load it).
//   form_sender DRUCKERSCHNITT   exit 0 when sent, 1 with the message

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "AppError.h"
#include "PrintJob.h"
#include "PrintQueue.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    try {
        SendForm(ResolvePrintTarget(QString::fromLocal8Bit(argv[1])), QStringLiteral("1"),
                 QByteArray("Form\r\n\f"));
    } catch (const AppError& error) {
        std::fputs(error.Message().toUtf8().constData(), stderr);
        return 1;
    }
    return 0;
}
