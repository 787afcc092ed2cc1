#pragma once

#include <memory>

#include "Dialogs.h"

class QProgressDialog;
class QWidget;

// The real dialogs, with German button texts whatever the machine's language.
// Each stands over the modal dialog or the window the user works in, or over
// window when none is active; before any window is shown it stands alone,
// centred on the screen.
class QtDialogs : public Dialogs {
  public:
    QtDialogs();
    ~QtDialogs() override;
    void SetWindow(QWidget* window) { window_ = window; }
    bool ShowMessage(const MessageRequest& request) override;
    std::optional<QString> AskText(const InputRequest& request) override;
    std::optional<QString> AskSaveFileName(const QString& caption, const QString& suggested,
                                           const QString& filter) override;
    bool KeepWaiting(const QString& caption, const QString& text) override;
    void EndWaiting() override;
    bool AskYesNo(const QString& caption, const QString& text) override;
    void ShowList(const ListRequest& request) override;
    std::optional<std::vector<bool>> AskChecks(const ListRequest& request, const QString& ok_text,
                                               const std::vector<bool>& checked) override;
    void ShowImage(const ImageRequest& request) override;
    int AskChoice(const QString& caption, const QString& text, const QStringList& buttons,
                  int default_button) override;
    FirstStartChoice AskFirstStart(const FirstStartRequest& request) override;
    std::optional<QString> AskOpenFileName(const QString& caption, const QString& folder,
                                           const QString& filter) override;
    std::optional<QString> AskFolder(const QString& caption, const QString& folder) override;
    void RunWithProgress(const QString& text, const std::function<void()>& work) override;
    std::optional<SepaDayChoice> AskSepaDay(const SepaDayRequest& request) override;
    std::optional<SettingsRequest> AskSettings(const SettingsRequest& request) override;

  private:
    QWidget* Parent() const;

    QWidget* window_ = nullptr;
    std::unique_ptr<QProgressDialog> waiting_;
    class QLabel* waiting_label_ = nullptr;  // owned by waiting_
};
