// ueberweis-db: looks after the payment table outside the window.
//   ueberweis-db create DIR   makes a new, empty table DIR/DATEN.DB
//   ueberweis-db demo DIR     makes a table with a dozen made-up payees

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTextStream>

#include "AppError.h"
#include "DemoTable.h"
#include "StoreFile.h"

namespace {

QTextStream& Out() {
    static QTextStream out(stdout);
    return out;
}

QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

int Usage() {
    Err() << "Aufruf:\n"
          << "  ueberweis-db create VERZEICHNIS   legt eine neue, leere Tabelle DATEN.DB an\n"
          << "  ueberweis-db demo VERZEICHNIS     legt eine Tabelle mit Beispieldaten an\n";
    Err().flush();
    return 2;
}

int Create(const QString& directory) {
    CreateStore(directory);
    Out() << "Neue Tabelle angelegt: " << QDir::toNativeSeparators(StoreFilePath(directory))
          << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QStringLiteral("create")) {
            return Create(args[1]);
        }
        if (args.size() == 2 && args[0] == QStringLiteral("demo")) {
            CreateDemoTable(args[1]);
            Out() << "Beispieltabelle angelegt: "
                  << QDir::toNativeSeparators(StoreFilePath(args[1])) << "\n";
            return 0;
        }
        return Usage();
    } catch (const AppError& error) {
        Err() << "ueberweis-db: " << error.Message() << "\n";
        return 1;
    }
}
