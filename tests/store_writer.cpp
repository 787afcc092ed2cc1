// Saves records into the table in DIR without end, and after each save
// acknowledges it on standard output: "saved N". The crash test kills it
// at a random moment and checks what the file then holds.

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "AppError.h"
#include "PaymentTable.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 2;
    }
    try {
        PaymentTable table;
        table.Open(QString::fromLocal8Bit(argv[1]));
        for (int n = 1;; ++n) {
            table.Insert();
            table.SetField(PaymentField::Ident, QString::number(n));
            table.SetField(PaymentField::Betrag, QStringLiteral("%1,00").arg(n));
            table.CommitAndReload();
            // The first record counts the saves in its purpose line.
            table.First();
            table.Edit();
            table.SetField(PaymentField::Zweck, QString::number(n));
            table.CommitAndReload();
            std::printf("saved %d\n", n);
            std::fflush(stdout);
        }
    } catch (const AppError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
