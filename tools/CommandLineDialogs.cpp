/*
 * Answers the questions that shared code asks through the dialog interface from values fixed
 * beforehand, so a command runs through without a person. The answers come from the constructor,
 * ConfirmAll and ConfirmNewAccounts, and have to be set before the code that asks is run.
 * Yes-or-no questions are told apart by their caption alone, so asking code has to pass the same
 * caption constants. KeepWaiting and EndWaiting share one timer, while the wait for a store is a
 * separate callback with its own state.
 */
#include "CommandLineDialogs.h"

#include "AccountConfirmation.h"

#include "CountText.h"
#include "SepaCommand.h"

ServerWait CommandLineStoreWait(QTextStream& err) {
    // The callback keeps err by reference, so the stream has to outlive it. told is the callback's
    // own state, hence mutable: the notice is written on the first call and worded after that
    // call's cause, even if a later call brings another one.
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
        // The caller counts the time: at 29999 ms the answer is still to go on, at 30000 ms it is
        // to stop.
        return waited_ms < kCommandLinePatienceMs;
    };
}

bool CommandLineDialogs::AskYesNo(const QString& caption, const QString& text) {
    if (caption == kNewAccountCaption) {
        err_ << caption << ": " << text << "\n";
        if (account_confirmed_how_.isEmpty()) {
            err_ << "→ Nein: diese Anordnung geht nicht hinaus. Mit --konto-bestaetigt \"WIE\" "
                    "(wer hat die neue Bankverbindung auf welchem Weg bestätigt) geht sie "
                    "hinaus.\n";
        } else {
            err_ << "→ Ja, bestätigt: " << account_confirmed_how_ << "\n";
        }
        err_.flush();
        // ConfirmNewAccounts trims its text, so a confirmation of nothing but blanks counts as
        // none and the answer stays No.
        return !account_confirmed_how_.isEmpty();
    }
    const bool leave_out_question = caption == kSepaLeaveOutCaption;
    // Any caption other than the two known ones is answered by again_. A new kind of yes-or-no
    // question needs a branch of its own, or --nochmals would decide it.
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

int CommandLineDialogs::AskChoice(const QString& caption, const QString& text,
                                  const QStringList& buttons, int default_button) {
    // The default, which for an order the bank refused or sent back is to
    // put it out anew.
    err_ << caption << ": " << text << "\n→ " << buttons.value(default_button) << ".\n";
    err_.flush();
    return default_button;
}

// It is all or nothing: the ticks the caller suggests are ignored. nullopt means not confirmed,
// while a confirmed empty list gives an empty vector.
std::optional<std::vector<bool>> CommandLineDialogs::AskChecks(const ListRequest& request,
                                                               const QString&,
                                                               const std::vector<bool>&) {
    err_ << request.note << "\n";
    for (const QStringList& row : request.rows) {
        err_ << "  " << row.join(QStringLiteral("  ")) << "\n";
    }
    if (!confirm_all_) {
        err_ << "→ Nicht übernommen. Mit --bestaetigen werden sie übernommen.\n";
        err_.flush();
        return std::nullopt;
    }
    err_ << "→ Übernommen (--bestaetigen).\n";
    err_.flush();
    return std::vector<bool>(request.rows.size(), true);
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
        // A valid timer marks a wait under way, so the notice is written once and later calls only
        // compare the time.
        waiting_.start();
        err_ << "ueberweis-db: " << caption
             << QStringLiteral(": es wird bis zu %1 gewartet.\n")
                    .arg(SecondCount(patience_ms_ / 1000));
        err_.flush();
    }
    return waiting_.elapsed() < patience_ms_;
}

void CommandLineDialogs::EndWaiting() {
    // Without this the next wait would count from the start of the last one and give up too early,
    // and without a notice.
    waiting_.invalidate();
}

std::optional<QString> CommandLineDialogs::AskText(const InputRequest& request) {
    // The same text that made AskYesNo say Yes is handed over as the reason; any other request for
    // text gets nullopt, as if nothing had been entered.
    if (request.caption == kNewAccountCaption && !account_confirmed_how_.isEmpty()) {
        return account_confirmed_how_;
    }
    return std::nullopt;
}
