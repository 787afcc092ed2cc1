#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "Settings.h"

inline const QString kWaitingCaption = QStringLiteral("Warten auf den Drucker");
inline const QString kServerWaitingCaption = QStringLiteral("Warten auf den Datenbankserver");
inline const QString kLockWaitingCaption = QStringLiteral("Warten auf die Tabelle");

// The icon beside a message.
enum class MessageIcon { None, Information, Warning, Critical, Question };

// A message box as a command asks for it.
struct MessageRequest {
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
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

// A picture to show with its text beside it (a QR code to scan from the
// screen): the picture as PNG bytes, note above both.
struct ImageRequest {
    QString caption;
    QString note;
    QByteArray png;
    QString text;
};

// One order as the dialog of a day's SEPA file lists it: whether it goes
// into the file, and why not.
struct SepaDayRow {
    QString name;
    QString amount;  // "1.234,56 EUR"
    QString ident;
    QString refusal;  // empty: it goes in
    // What is asked before it goes in (it went out before, its account is
    // new for a payee paid before); empty: nothing.
    QString question;
};

// The dialog of a day's SEPA file: the orders of a date (today preset), the
// execution date (else each order's own), and the file. preview lists the
// orders for a date and an execution date as the dialog's choice changes.
struct SepaDayRequest {
    QDate date;
    QString folder;  // where the file is suggested
    std::function<std::vector<SepaDayRow>(QDate date, std::optional<QDate> execution)> preview;
};
struct SepaDayChoice {
    QDate date;
    std::optional<QDate> execution;
    QString path;
};

// The settings as the settings dialog shows and returns them, with what it
// offers to choose from.
struct SettingsRequest {
    QString file;        // where they are written
    Settings values;     // as the dialog shows them, and returns them changed
    QStringList queues;  // the print service's queues, to choose from
    // Prints the calibration page with the offsets the dialog shows; a
    // failure is its message.
    std::function<QString(const Settings&)> calibration;
};

// What a new office wants when there is no table yet.
enum class FirstStartChoice { NewTable, TakeOver, OtherFolder, Server, WithoutTable };

// The first-start dialog: what is missing and where a new table would go.
struct FirstStartRequest {
    QString text;
    QString new_folder;
    // The settings name new_folder, and it is not there (a share not
    // mounted?): the default button then makes nothing.
    bool folder_missing = false;
};

// Every modal dialog of the program goes through this one seam, so that the
// commands and the window can be driven without a person (the tests answer
// it themselves). The window's implementation puts each dialog over the
// window the user works in.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // True when the user chose "OK".
    virtual bool ShowMessage(const MessageRequest& request) = 0;
    // The text, or nothing when the dialog was cancelled or closed.
    virtual std::optional<QString> AskText(const InputRequest& request) = 0;
    // A file name to save under, or nothing when the user cancelled.
    virtual std::optional<QString> AskSaveFileName(const QString& caption, const QString& suggested,
                                                   const QString& filter) = 0;
    // A note that the program waits for a device, a server or a lock, with
    // "Abbrechen": shown at the first call, asked again while the wait goes
    // on (keeping the window drawn), closed by EndWaiting. False once the
    // user chose "Abbrechen".
    virtual bool KeepWaiting(const QString& caption, const QString& text) = 0;
    virtual void EndWaiting() = 0;
    // A question with "Ja" and "Nein", "Nein" the default; true for "Ja".
    virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
    // A small read-only list with its column headers; note stands above it.
    virtual void ShowList(const ListRequest& request) = 0;
    // The list with a box before each row, ticked as checked says, and the
    // buttons ok_text and "Abbrechen" (the default); the boxes as the user
    // left them, or nothing when cancelled.
    virtual std::optional<std::vector<bool>> AskChecks(const ListRequest& request,
                                                       const QString& ok_text,
                                                       const std::vector<bool>& checked) = 0;
    // A picture with its text, until the user closes it.
    virtual void ShowImage(const ImageRequest& request) = 0;
    // A question answered by one of buttons; returns the index of the one
    // chosen. The default button is also the answer to Escape and closing.
    virtual int AskChoice(const QString& caption, const QString& text, const QStringList& buttons,
                          int default_button) = 0;
    // The first start without a table: a button for each way to one.
    virtual FirstStartChoice AskFirstStart(const FirstStartRequest& request) = 0;
    // An existing file, or a folder, or nothing when the user cancelled.
    virtual std::optional<QString> AskOpenFileName(const QString& caption, const QString& folder,
                                                   const QString& filter) = 0;
    virtual std::optional<QString> AskFolder(const QString& caption, const QString& folder) = 0;
    // Runs work while a note with a moving bar says what is going on; the
    // program takes no input meanwhile. An error of work comes out here.
    virtual void RunWithProgress(const QString& text, const std::function<void()>& work) = 0;
    // The day's SEPA file: date, execution date and file, or nothing when
    // cancelled. (Nobody answers it but the window.)
    virtual std::optional<SepaDayChoice> AskSepaDay(const SepaDayRequest&) { return std::nullopt; }
    // The settings as the user left them, or nothing when cancelled.
    virtual std::optional<SettingsRequest> AskSettings(const SettingsRequest&) {
        return std::nullopt;
    }
};
