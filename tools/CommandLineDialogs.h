#pragma once

#include <QTextStream>

#include "Dialogs.h"

// The questions of a command answered from the command line's options, each
// written to standard error with its answer: orders that cannot go into a
// SEPA file are left out only with leave_out, and orders that went out
// before go again only with again. Nothing else is asked on the command line.
class CommandLineDialogs : public Dialogs {
  public:
    CommandLineDialogs(QTextStream& err, bool leave_out, bool again)
        : err_(err), leave_out_(leave_out), again_(again) {}

    bool AskYesNo(const QString& caption, const QString& text) override;
    bool ShowMessage(const MessageRequest& request) override;
    bool KeepWaiting(const QString&) override { return true; }
    void EndWaiting() override {}
    std::optional<QString> AskText(const InputRequest&) override { return std::nullopt; }
    std::optional<QString> AskSaveFileName(const QString&, const QString&,
                                           const QString&) override {
        return std::nullopt;
    }
    void ShowList(const ListRequest&) override {}
    int AskChoice(const QString&, const QString&, const QStringList&, int default_button) override {
        return default_button;
    }
    FirstStartChoice AskFirstStart(const FirstStartRequest&) override {
        return FirstStartChoice::WithoutTable;
    }
    std::optional<QString> AskOpenFileName(const QString&, const QString&,
                                           const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> AskFolder(const QString&, const QString&) override {
        return std::nullopt;
    }
    void RunWithProgress(const QString&, const std::function<void()>& work) override { work(); }

  private:
    QTextStream& err_;
    bool leave_out_;
    bool again_;
};
