#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QStringList>

class QProgressDialog;
class QWidget;

inline const QString kWaitingCaption = QStringLiteral("Warten auf den Drucker");

// A message box as the window asks for it.
struct MessageRequest {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool with_cancel = false;  // "OK" and "Abbrechen" instead of "OK" alone
};

// An input dialog: caption, prompt and the text the edit starts with.
struct InputRequest {
    QString caption;
    QString prompt;
    QString value;
};

// A read-only list as the window shows it.
struct ListRequest {
    QString caption;
    QString note;
    QStringList headers;
    std::vector<QStringList> rows;
};

// What a new office wants when there is no table yet.
enum class FirstStartChoice { NewTable, TakeOver, OtherFolder, Server, WithoutTable };

// The first-start dialog: what is missing and where a new table would go.
struct FirstStartRequest {
    QString text;
    QString new_folder;
};

// Every modal dialog of the program goes through this one seam, so that the
// window can be driven without a person (the tests answer it themselves).
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // True when the user chose "OK".
    virtual bool ShowMessage(QWidget* parent, const MessageRequest& request) = 0;
    // The text, or nothing when the dialog was cancelled or closed.
    virtual std::optional<QString> AskText(QWidget* parent, const InputRequest& request) = 0;
    // A file name to save under, or nothing when the user cancelled.
    virtual std::optional<QString> AskSaveFileName(QWidget* parent, const QString& caption,
                                                   const QString& suggested,
                                                   const QString& filter) = 0;
    // A note that the program waits for a device, with "Abbrechen": shown at
    // the first call, asked again while the wait goes on (keeping the window
    // drawn), closed by EndWaiting. False once the user chose "Abbrechen".
    virtual bool KeepWaiting(QWidget* parent, const QString& text) = 0;
    virtual void EndWaiting() = 0;
    // A question with "Ja" and "Nein", "Nein" the default; true for "Ja".
    virtual bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A small read-only list with its column headers; note stands above it.
    virtual void ShowList(QWidget* parent, const ListRequest& request) = 0;
    // A question answered by one of buttons; returns the index of the one
    // chosen. The default button is also the answer to Escape and closing.
    virtual int AskChoice(QWidget* parent, const QString& caption, const QString& text,
                          const QStringList& buttons, int default_button) = 0;
    // The first start without a table: a button for each way to one.
    virtual FirstStartChoice AskFirstStart(QWidget* parent, const FirstStartRequest& request) = 0;
    // An existing file, or a folder, or nothing when the user cancelled.
    virtual std::optional<QString> AskOpenFileName(QWidget* parent, const QString& caption,
                                                   const QString& folder,
                                                   const QString& filter) = 0;
    virtual std::optional<QString> AskFolder(QWidget* parent, const QString& caption,
                                             const QString& folder) = 0;
    // Runs work while a note with a moving bar says what is going on; the
    // program takes no input meanwhile. An error of work comes out here.
    virtual void RunWithProgress(QWidget* parent, const QString& text,
                                 const std::function<void()>& work) = 0;
};

// The real dialogs, with German button texts whatever the machine's language.
class QtDialogs : public Dialogs {
  public:
    QtDialogs();
    ~QtDialogs() override;
    bool ShowMessage(QWidget* parent, const MessageRequest& request) override;
    std::optional<QString> AskText(QWidget* parent, const InputRequest& request) override;
    std::optional<QString> AskSaveFileName(QWidget* parent, const QString& caption,
                                           const QString& suggested,
                                           const QString& filter) override;
    bool KeepWaiting(QWidget* parent, const QString& text) override;
    void EndWaiting() override;
    bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    void ShowList(QWidget* parent, const ListRequest& request) override;
    int AskChoice(QWidget* parent, const QString& caption, const QString& text,
                  const QStringList& buttons, int default_button) override;
    FirstStartChoice AskFirstStart(QWidget* parent, const FirstStartRequest& request) override;
    std::optional<QString> AskOpenFileName(QWidget* parent, const QString& caption,
                                           const QString& folder, const QString& filter) override;
    std::optional<QString> AskFolder(QWidget* parent, const QString& caption,
                                     const QString& folder) override;
    void RunWithProgress(QWidget* parent, const QString& text,
                         const std::function<void()>& work) override;

  private:
    std::unique_ptr<QProgressDialog> waiting_;
};
