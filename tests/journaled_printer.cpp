// Prints the first record of the table at LOCATION (a folder or a server's
// address) to DEVICE as the print command does: with its journal entry
// around it. The journal test kills it the moment the printer has the form.
//   journaled_printer LOCATION DEVICE

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "AppError.h"
#include "PaymentTable.h"
#include "PrintCommand.h"
#include "PrintJob.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    try {
        PaymentTable table;
        table.Open(QString::fromLocal8Bit(argv[1]));
        const PreparedForm form = PrepareForm(table.Current());
        PrintWithJournal(table.OutputJournal(), table.Current(), table.CurrentRowId(),
                         PrintTarget(QString::fromLocal8Bit(argv[2])), form.bytes);
    } catch (const AppError& error) {
        std::fputs(error.Message().toUtf8().constData(), stderr);
        return 1;
    }
    return 0;
}
