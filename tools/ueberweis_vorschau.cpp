// ueberweis-vorschau: shows where a print file puts every character.
//   ueberweis-vorschau DATEI AUSGABE.png|AUSGABE.pdf

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include "AppError.h"
#include "EscpPage.h"
#include "PageRenderer.h"
#include "QuotedText.h"
#include "RegularFile.h"

#include <cstdio>
#include <cstring>

namespace {

// Far more than any form or list; the preview draws at most the first
// pages of a file anyway.
constexpr qint64 kMostPrintFileBytes = qint64(256) << 20;

// Reads a printer file, works out where its characters land on the page and writes the result as a
// picture or PDF. main settles help and version first, prepares Qt to run without a screen, then
// gathers the printer's settings into a model. ReadPrintFile supplies the bytes,
// InterpretEscpDocument turns them into pages under that model, and WritePages stores them and
// returns how many it wrote. Wrong calls end with 2, failures while reading or writing with 1.
QByteArray ReadPrintFile(const QString& path) {
    const QByteArray bytes =
        ReadRegularFile(path, kMostPrintFileBytes, QStringLiteral("Die Druckdatei"));
    if (bytes.isEmpty()) {
        throw AppError(
            QStringLiteral("Die Druckdatei %1 ist leer: es gibt keine Seite zu zeigen.").arg(path));
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    // One text for two uses: --help sends it to standard output, a wrong number of arguments sends
    // it to standard error.
    const char* usage =
        "Aufruf: ueberweis-vorschau [--nadeln 9] [--volle-zeile vorschub|abschneiden]\n"
        "                          DRUCKDATEI AUSGABE.png|AUSGABE.pdf\n"
        "  zeigt, wo der Drucker jedes Zeichen der Druckdatei hinsetzt; mit --nadeln 9\n"
        "  wie ein 9-Nadel-Drucker (sonst 24 Nadeln); mit --volle-zeile wie ein Drucker,\n"
        "  der nach einer vollen Zeile gleich vorschiebt oder was über den Rand geht\n"
        "  weglässt (sonst kommt es in die nächste Zeile).\n";
    // Answered before the Qt application exists, so help and version need neither a platform
    // plugin nor a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        std::fputs(
            "  -h, --help      zeigt diese Hilfe\n"
            "  -v, --version   zeigt die Version\n",
            stdout);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0)) {
        std::fputs("ueberweis-vorschau " UEBERWEIS_VERSION "\n", stdout);
        return 0;
    }
    // Qt's own notes (in English, about the session) are not for this
    // command's user; its real failures arrive as errors below.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Lets only critical and fatal messages through; debug, info and warning messages are
        // dropped. The handler is installed before QGuiApplication so that it also covers messages
        // from its start.
        if (type == QtFatalMsg || type == QtCriticalMsg) {
            std::fprintf(stderr, "ueberweis-vorschau: %s\n", qPrintable(message));
        }
    });
    // Works without a screen, as a command should.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to be set before QGuiApplication is built, since Qt chooses its platform there. A
        // value already in the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    PrinterModel model;
    // Options are read in pairs and only while more than two words remain, so args[1] exists and
    // the last two words are left as the file names. Example: "--nadeln 9 a.prn b.png" has four
    // words; one pass removes two and the loop ends.
    while (args.size() > 2 && args[0].startsWith(QStringLiteral("--"))) {
        const QString value = args[1].toLower();
        if (args[0] == QStringLiteral("--nadeln") && (value == u"9" || value == u"24")) {
            model.pins = value.toInt();
        } else if (args[0] == QStringLiteral("--nadeln")) {
            err << "ueberweis-vorschau: --nadeln erwartet 9 oder 24, nicht „" << QuotedText(args[1])
                << "“.\n";
            return 2;
        } else if (args[0] == QStringLiteral("--volle-zeile")) {
            // An empty result means that the name is not known; the model is changed only after
            // this check.
            const std::optional<FullLine> full_line = FullLineNamed(value);
            if (!full_line) {
                err << "ueberweis-vorschau: --volle-zeile erwartet umbruch, vorschub oder "
                       "abschneiden, nicht „"
                    << QuotedText(args[1]) << "“.\n";
                return 2;
            }
            model.full_line = *full_line;
        } else {
            // An unknown option is left in place. More than two words then remain, so the count
            // check below prints the usage and returns 2.
            break;
        }
        args = args.mid(2);
    }
    if (args.size() != 2) {
        err << usage;
        return 2;
    }
    try {
        const EscpDocument document = InterpretEscpDocument(ReadPrintFile(args[0]), {}, model);
        // The number written can be smaller than the number of pages, which the report below
        // depends on.
        const int written = WritePages(document.pages, args[1]);
        QTextStream out(stdout);
        out << written << (written == 1 ? " Seite" : " Seiten") << " nach " << args[1]
            << " geschrieben.\n";
        // Whatever did not fit is said, never silently dropped.
        const qint64 not_drawn = qint64(document.pages.size()) - written;
        // Example: five pages interpreted and three written give not_drawn 2, and the line says
        // that two more do not fit.
        if (not_drawn > 0) {
            out << (not_drawn == 1 ? QStringLiteral("1 weitere Seite passt")
                                   : QStringLiteral("%1 weitere Seiten passen").arg(not_drawn))
                << " nicht mehr in das Bild; als PDF gespeichert erscheinen "
                << (document.pages_left_out == 0
                        ? QStringLiteral("alle Seiten.\n")
                        : QStringLiteral("die ersten %1 Seiten.\n").arg(document.pages.size()));
        }
        // This is a separate limit from the one above: pages the interpreter left out, not pages
        // that found no room in the picture. Both notes can appear in one run.
        if (!document.LeftOutNote().isEmpty()) {
            out << "Die Druckdatei ist zu groß für die Vorschau: " << document.LeftOutNote()
                << "\n";
        }
    } catch (const AppError& error) {
        err << "ueberweis-vorschau: " << error.Message() << "\n";
        return 1;
    }
    return 0;
}
