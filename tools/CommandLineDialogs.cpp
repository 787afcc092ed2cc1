#include "CommandLineDialogs.h"

#include "CountText.h"
#include "SepaCommand.h"

ServerWait CommandLineStoreWait(QTextStream& err) {
    return [&err, told = false](int waited_ms, StoreWaitCause cause) mutable {
        if (!told) {
            err << "ueberweis-db: "
                << (cause == StoreWaitCause::Lock
                        ? QStringLiteral("Ein anderes Programm hält die Tabelle gerade gesperrt")
                        : QStringLiteral("Der Datenbankserver antwortet gerade nicht"))
                << QStringLiteral("; es wird bis zu %1 Sekunden gewartet.\n")
                       .arg(kCommandLinePatienceMs / 1000);
            err.flush();
            told = true;
        }
        return waited_ms < kCommandLinePatienceMs;
    };
}

bool CommandLineDialogs::AskYesNo(const QString& caption, const QString& text) {
    const bool leave_out_question = caption == kSepaLeaveOutCaption;
    const bool yes = leave_out_question ? leave_out_ : again_;
    err_ << caption << ": " << text << "\n";
    if (yes) {
        err_ << "→ Ja.\n";
    } else if (leave_out_question) {
        err_ << "→ Nein: nichts geschrieben. Mit --ohne-fehlerhafte werden diese Anordnungen "
                "weggelassen.\n";
    } else {
        err_ << "→ Nein: diese Anordnung bleibt draußen. Mit --nochmals kommt sie in die Datei.\n";
    }
    err_.flush();
    return yes;
}

bool CommandLineDialogs::ShowMessage(const MessageRequest& request) {
    err_ << request.caption << ": " << request.text << "\n";
    err_.flush();
    return true;
}

bool CommandLineDialogs::KeepWaiting(const QString& caption, const QString&) {
    // The window's note offers "Abbrechen", which a command has not: it
    // says what it waits for and gives up on its own.
    if (!waiting_.isValid()) {
        waiting_.start();
        err_ << "ueberweis-db: " << caption
             << QStringLiteral(": es wird bis zu %1 gewartet.\n")
                    .arg(SecondCount(patience_ms_ / 1000));
        err_.flush();
    }
    return waiting_.elapsed() < patience_ms_;
}

void CommandLineDialogs::EndWaiting() {
    waiting_.invalidate();
}
