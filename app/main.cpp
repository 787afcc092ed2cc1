// ueberweis: prints payment orders onto pre-printed forms.

#include <QApplication>
#include <QScreen>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "EarlyFontConfiguration.h"
#include "GermanQtTexts.h"
#include "QtDialogs.h"
#include "TForm1.h"

namespace {

const char kHelp[] =
    "Aufruf: ueberweis [--help] [--version]\n"
    "Zeigt die Tabelle der Zahlungsaufträge in einem Erfassungsfenster und druckt den\n"
    "aktuellen Auftrag auf ein vorgedrucktes Formular im Nadeldrucker.\n"
    "\n"
    "Die Einstellungen stehen in Ueberw.Ini in $XDG_CONFIG_HOME (sonst ~/.config)\n"
    "oder $XDG_CONFIG_DIRS (sonst /etc/xdg). Ohne Tabelle bietet das Fenster beim\n"
    "Start an, eine anzulegen oder eine alte zu übernehmen.\n"
    "\n"
    "  -h, --help      zeigt diese Hilfe\n"
    "  -v, --version   zeigt die Version\n"
    "\n"
    "Mehr in „man ueberweis“; die Tabelle außerhalb des Fensters: ueberweis-db.\n";

// --help and --version are answered before any window exists, so that they
// work without a screen. Any other argument is left to Qt (-platform ...).
std::optional<int> AnswerInformationOption(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--version" || arg == "-v") {
            std::fputs("ueberweis " UEBERWEIS_VERSION "\n", stdout);
            return 0;
        }
    }
    return std::nullopt;
}

constexpr char kNoDisplay[] =
    "ueberweis: Das Fenster braucht eine grafische Sitzung (X11 oder Wayland), und hier ist "
    "keine zu erreichen.\nBitte in der grafischen Sitzung starten; die Tabelle ohne Fenster: "
    "ueberweis-db --help\n";

// Qt ends the program with an English message and abort() when it finds no
// screen: the user reads a German line instead, and the exit code is 1.
QtMessageHandler qt_handler = nullptr;

void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::_Exit(1);
    }
    // The platform's own English notes before that fatal end are not for the user.
    const bool platform_note =
        context.category && std::string_view(context.category).starts_with("qt.qpa");
    if (qt_handler && !platform_note) {
        qt_handler(type, context, text);
    }
}

bool NoDisplayAtAll(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "-platform") {
            return false;
        }
    }
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return !value || !*value;
    };
    return unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> answered = AnswerInformationOption(argc, argv)) {
        return *answered;
    }
    // A printer pipe whose reader went away is an output error like any
    // other, reported to the user, not a reason to end the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (NoDisplayAtAll(argc, argv)) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    EarlyFontConfiguration fonts;
    qt_handler = qInstallMessageHandler(&NoDisplayHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(qt_handler);
    fonts.Wait();
    QApplication::setApplicationName(QStringLiteral("ueberweis"));
    QApplication::setDesktopFileName(QStringLiteral("ueberweis"));
    InstallGermanQtTexts(app);
    QtDialogs dialogs;
    TForm1 Form1(dialogs);
    dialogs.SetWindow(&Form1);
    Form1.show();
    // Centred on the screen when first shown.
    if (const QScreen* screen = Form1.screen()) {
        QRect frame = Form1.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        Form1.move(frame.topLeft());
    }
    return app.exec();
}
