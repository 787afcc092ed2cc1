#include "CommandLineDialogs.h"

#include "SepaCommand.h"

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
