#pragma once

#include <QElapsedTimer>
#include <QTextStream>

#include "NoDialogs.h"
#include "Store.h"

// How long the command line waits for a table another program holds locked,
// or for a silent server.
inline constexpr int kCommandLinePatienceMs = 30000;

// The command line's wait for a store: one line on err when it begins, then
// waiting on until kCommandLinePatienceMs have passed.
ServerWait CommandLineStoreWait(QTextStream& err);

// The questions of a command answered from the command line's options, each
// written to standard error with its answer: orders that cannot go into a
// SEPA file are left out only with leave_out, and orders that went out
// before go again only with again; a new account of a payee paid before
// goes out only as ConfirmNewAccounts says. Nothing else is asked on the
// command line.
// A wait (for a printer that takes nothing) is said once on err and given
// up after patience_ms.
class CommandLineDialogs : public NoDialogs {
  public:
    CommandLineDialogs(QTextStream& err, bool leave_out, bool again,
                       int patience_ms = kCommandLinePatienceMs)
        : err_(err), leave_out_(leave_out), again_(again), patience_ms_(patience_ms) {}

    bool AskYesNo(const QString& caption, const QString& text) override;
    int AskChoice(const QString& caption, const QString& text, const QStringList& buttons,
                  int default_button) override;
    // Paper matches of a statement: listed, and taken over only with
    // confirm_all (--bestaetigen).
    std::optional<std::vector<bool>> AskChecks(const ListRequest& request, const QString& ok_text,
                                               const std::vector<bool>& checked) override;
    void ConfirmAll(bool confirm_all) { confirm_all_ = confirm_all; }
    // A new account of a payee paid before goes out only when the command
    // says how it was confirmed (--konto-bestaetigt WIE); how is that text.
    void ConfirmNewAccounts(const QString& how) { account_confirmed_how_ = how.trimmed(); }
    std::optional<QString> AskText(const InputRequest& request) override;
    bool ShowMessage(const MessageRequest& request) override;
    bool KeepWaiting(const QString& caption, const QString& text) override;
    void EndWaiting() override;

  private:
    QTextStream& err_;
    bool leave_out_;
    bool again_;
    int patience_ms_;
    bool confirm_all_ = false;
    QString account_confirmed_how_;
    QElapsedTimer waiting_;
};
