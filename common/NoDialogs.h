#pragma once

#include "Dialogs.h"

// Dialogs where nobody answers, for work that runs without a person (the
// command line, benchmarks): every question gets its default answer, every
// file dialog is cancelled, every wait goes on, and work runs as it is.
class NoDialogs : public Dialogs {
  public:
    bool ShowMessage(const MessageRequest&) override { return true; }
    std::optional<QString> AskText(const InputRequest&) override { return std::nullopt; }
    std::optional<QString> AskSaveFileName(const QString&, const QString&,
                                           const QString&) override {
        return std::nullopt;
    }
    bool KeepWaiting(const QString&, const QString&) override { return true; }
    void EndWaiting() override {}
    bool AskYesNo(const QString&, const QString&) override { return false; }
    void ShowList(const ListRequest&) override {}
    void ShowImage(const ImageRequest&) override {}
    std::optional<std::vector<bool>> AskChecks(const ListRequest&, const QString&,
                                               const std::vector<bool>&) override {
        return std::nullopt;
    }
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
};
