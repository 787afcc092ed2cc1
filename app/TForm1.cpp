#include "TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include "AppError.h"
#include "Clock.h"
#include "DataSource.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbNavigator.h"
#include "Dialogs.h"
#include "ErrorReport.h"
#include "EscpPage.h"
#include "FirstStart.h"
#include "GiroCodeOutput.h"
#include "HelpWindow.h"
#include "InvoiceCommand.h"
#include "JournalTexts.h"
#include "KnownAccounts.h"
#include "ListCommand.h"
#include "PrintCommand.h"
#include "PrintJob.h"
#include "PrintJournal.h"
#include "PrintPreview.h"
#include "ReleaseCommand.h"
#include "SepaCurrentOrder.h"
#include "SepaDayCommand.h"
#include "SettingsFile.h"
#include "SettingsSwitch.h"
#include "StatementCommand.h"
#include "Store.h"
#include "TableCommands.h"
#include "WindowKeys.h"
#include "WindowPlacement.h"

namespace {

// What the title says of a table whose connection is not verified.
QString ConnectionWarningTitle(const QString& location) {
    return UnverifiedConnectionWarning(location).isEmpty()
               ? QString()
               : QStringLiteral("Verbindung nicht geprüft");
}

}  // namespace

namespace {

const QString kWindowTitle = QStringLiteral("Auszahlungsanordnung drucken mit Druckerfont");

}  // namespace

TForm1::TForm1(Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kWindowTitle);
    setFixedSize(kClientWidth, kClientHeight);

    DataSource1 = new DataSource(Table1, this);
    connect(&Table1, &PaymentTable::KeysArrived, this,
            [this] { Run([this] { ShowFirstRecord(); }); });
    connect(&Table1, &PaymentTable::CurrentChanged, this, [this] {
        ShowRelease(false);
        ShowAccountNews();
    });
    CreateControls();
    SetTabOrder();
    NameEditsAfterTheirCaptions();
    FormCreate();
    DataSource1->ShowAll();
}

TForm1::~TForm1() {
    // Closing moves the focus, and the table closes after the controls are
    // gone: by then nothing here may be told about either.
    disconnect(focus_guard_);
    QObject::disconnect(&Table1, nullptr, nullptr, nullptr);
    // Controls go before the table they show.
    delete DBGrid1;
    DBGrid1 = nullptr;
}

void TForm1::Connect(QPushButton* button, void (TForm1::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { Run([this, handler] { (this->*handler)(); }); });
}

bool TForm1::Run(const std::function<void()>& command) {
    return RunOnTable(dialogs_, Table1, command);
}

QString TForm1::Today() {
    return TodayText();
}

bool TForm1::InTableMode() const {
    return table_mode_;
}

void TForm1::FormCreate() {
    Table1.SetServerWait(ServerWaitAsking(dialogs_));
    Run([this] {
        // A settings file that cannot be read is said, and no table opened:
        // the defaults might name another office's table.
        const QString settings_file = FindSettingsFile();
        Settings1 = LoadSettingsFile(settings_file);
        SetServerAuthorityFile(Settings1.DatenbankZertifikat);
        // A key in the wrong section is not read: said once, at start.
        const QStringList misplaced = MisplacedSettingsKeys(ReadSettingsText(settings_file));
        if (!misplaced.isEmpty()) {
            dialogs_.ShowMessage(
                {QStringLiteral("Einstellungen"),
                 QStringLiteral("In der Einstellungsdatei %1 stehen Einträge am falschen Ort und "
                                "gelten darum nicht:\n%2")
                     .arg(QDir::toNativeSeparators(settings_file),
                          QStringLiteral("– ") + misplaced.join(QStringLiteral("\n– "))),
                 MessageIcon::Warning, false});
        }
        // The window comes up while the keys are read; the first record
        // shows as soon as they are there.
        if (const std::optional<QString> location =
                TableToOpen(dialogs_, settings_file, Settings1)) {
            // Said in the title for as long as the table is open.
            connection_warning_ = ConnectionWarningTitle(*location);
            Table1.BeginOpen(*location);
            ShowRelease(true);
        }
    });
}

void TForm1::ShowFirstRecord() {
    const bool was_loading = Table1.IsLoading();
    Table1.FinishOpening();
    // The window came up before its first record: the edit with the focus
    // selects the record's text as if it had only now been entered.
    auto* edit = qobject_cast<DbEdit*>(focusWidget());
    if (was_loading && edit && Table1.State() == RecordState::Browsing) {
        edit->SelectAsEntered();
    }
    ShowAccountNews();
}

void TForm1::Button1Click() {
    Table1.CommitAndReload();
    PrintCommand print(dialogs_, Table1.OutputJournal());
    const std::optional<MessageRequest> told =
        print.Run(Table1.Current(), Table1.CurrentRowId(), PrinterFrom(Settings1));
    if (told) {
        dialogs_.ShowMessage(*told);
    }
}

void TForm1::FormSepaKey() {
    if (const std::optional<QString> told = ExportCurrentOrder(dialogs_, Table1, Settings1)) {
        dialogs_.ShowMessage(
            {QStringLiteral("SEPA-Datei"), *told, MessageIcon::Information, false});
    }
}

void TForm1::FormInvoiceKey() {
    // The order is in the edits; the user completes the account holder,
    // the account and the ident.
    if (ReadInvoiceIntoTable(dialogs_, Table1)) {
        FocusEdit(DBEdit8, Qt::OtherFocusReason);
    }
}

void TForm1::FormSepaDayKey() {
    if (const std::optional<QString> told = ExportOrdersOfDay(dialogs_, Table1, Settings1)) {
        dialogs_.ShowMessage(
            {QStringLiteral("SEPA-Datei"), *told, MessageIcon::Information, false});
    }
}

void TForm1::FormSettingsKey() {
    if (const std::optional<Settings> now = SwitchSettings(dialogs_, Table1, Settings1)) {
        Settings1 = *now;
        connection_warning_ = ConnectionWarningTitle(TableDirectory(Settings1.DatenPath));
        ShowRelease(true);
    }
}

void TForm1::FormHelpKey() {
    if (HelpWindow* open = findChild<HelpWindow*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* help = new HelpWindow(this);
    help->show();
}

void TForm1::FormCalibrationKey() {
    dialogs_.ShowMessage(PrintCalibrationPage(dialogs_, PrinterFrom(Settings1)));
}

void TForm1::FormGiroCodeKey() {
    ShowCurrentOrderGiroCode(dialogs_, Table1);
}

void TForm1::FormJournalKey() {
    const std::vector<JournalEntry> prints = Table1.Prints(/*of_current_record_only=*/true);
    dialogs_.ShowList(PrintsList(Table1.Field(PaymentField::Ident), prints));
}

void TForm1::ShowRelease(bool force) {
    const bool ready = Table1.IsOpen() && !Table1.IsLoading();
    const qint64 rowid = ready ? Table1.CurrentRowId() : 0;
    const bool browsing = !ready || Table1.State() == RecordState::Browsing;
    const bool saved = browsing && !release_browsing_;
    release_browsing_ = browsing;
    if (!force && rowid == release_rowid_ && !saved) {
        return;
    }
    release_rowid_ = rowid;
    QString shown;
    if (ready && rowid != 0) {
        try {
            shown = ShownRelease(CurrentRelease(Table1), /*brief=*/true);
        } catch (const AppError&) {
            // The next command says what is wrong with the server.
        }
    }
    // In the title: no control of the form moves.
    // The states instead of the window's own name: the narrow title bar
    // would cut them short otherwise.
    QStringList title;
    for (const QString& part : {shown, connection_warning_}) {
        if (!part.isEmpty()) {
            title << part;
        }
    }
    setWindowTitle(title.isEmpty() ? kWindowTitle : title.join(QStringLiteral(" – ")));
}

void TForm1::FormReleaseKey() {
    ReleaseCurrentOrder(dialogs_, Table1);
    ShowRelease(true);
}

void TForm1::FormStatementKey() {
    const std::optional<QString> path = dialogs_.AskOpenFileName(
        QStringLiteral("Kontoauszug oder Statusbericht der Bank lesen"), QDir::homePath(),
        QStringLiteral(
            "Kontoauszüge und Statusberichte (*.xml *.zip *.XML *.ZIP);;Alle Dateien (*)"));
    if (!path) {
        return;
    }
    Table1.CommitAndReload();
    const StatementResult result = StatementCommand(dialogs_, Table1.TableStore()).Run({*path});
    dialogs_.ShowMessage(
        {QStringLiteral("Kontoauszug"), StatementResultText(result),
         result.refusals.isEmpty() ? MessageIcon::Information : MessageIcon::Warning, false});
    if (OfferBankNames(dialogs_, Table1.TableStore(), result) > 0) {
        Table1.CommitAndReload();  // the names taken show at once
    }
}

void TForm1::Button2Click() {
    // Without a table there is nothing to save, and the program still ends.
    if (Table1.IsOpen()) {
        Table1.CommitAndReload();
    }
    closing_by_command_ = true;
    close();
    closing_by_command_ = false;
}

void TForm1::Button3Click() {
    if (SearchIdent(dialogs_, Table1)) {
        FocusEdit(DBEdit5, Qt::OtherFocusReason);
    }
}

void TForm1::Button5Click() {
    FocusEdit(DBEdit10, Qt::OtherFocusReason);
    Table1.Edit();
    DBEdit10->setText(Today());
    Table1.SetField(PaymentField::Leer, DBEdit10->text());
}

void TForm1::Button6Click() {
    FocusEdit(DBEdit5, Qt::ShortcutFocusReason);
}

void TForm1::FocusEdit(DbEdit* edit, Qt::FocusReason reason) {
    // The user must see the edit that takes the typing: the table view, which
    // covers every edit, gives way first, its selected record staying current.
    if (table_mode_) {
        DBGrid1DblClick();
    }
    edit->setFocus(reason);
}

void TForm1::Button7Click() {
    ListCommand(dialogs_, Table1);
}

void TForm1::Button9Click() {
    SearchName(dialogs_, Table1);
}

void TForm1::FormPreviewKey() {
    Table1.CommitAndReload();
    const FormOffset fit = PrinterFrom(Settings1).offset;
    const PreparedForm form = PrepareForm(Table1.Current(), fit);
    if (form.warning && form.bytes.isEmpty()) {
        dialogs_.ShowMessage(
            {QStringLiteral("Warnung"), form.warning->Text(), MessageIcon::Warning, false});
        return;
    }
    // A form with a field too long is shown as the printer would spoil it,
    // with the warning above it.
    auto* preview = new PrintPreview(
        InterpretEscp(form.bytes, fit.Model()), form.warning ? form.warning->Text() : QString(),
        dialogs_, [this] { Run([this] { Button1Click(); }); }, this);
    PlaceOverOwner(preview, this);
    preview->show();
}

PrintPreview* TForm1::Preview() const {
    return findChild<PrintPreview*>();
}

void TForm1::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (!painted_) {
        painted_ = true;
        // The keys are read once the whole window is on the screen: on a
        // machine with few cores, reading them meanwhile slows down both.
        QTimer::singleShot(0, this, [this] { Table1.ReadKeysInBackground(); });
    }
}

void TForm1::NavigatorClick(int action) {
    Run([this, action] {
        switch (action) {
            case DbNavigator::First:
                Table1.First();
                break;
            case DbNavigator::Prior:
                Table1.Prior();
                break;
            case DbNavigator::Next:
                Table1.Next();
                break;
            case DbNavigator::Last:
                Table1.Last();
                break;
            case DbNavigator::Insert:
                // A new order begins with its payee, wherever the cursor was.
                Table1.Insert();
                FocusEdit(DBEdit1, Qt::OtherFocusReason);
                break;
            case DbNavigator::Delete:
                DeleteAfterAsking(dialogs_, Table1);
                break;
            case DbNavigator::Refresh:
                Table1.CommitAndReload();
                break;
        }
    });
}

void TForm1::EditTyped(DbEdit* edit, const QString& text) {
    Run([this, edit, text] {
        try {
            Table1.Edit();
            Table1.SetField(edit->Field(), text);
        } catch (const AppError&) {
            edit->ShowField();  // the refused keystroke goes before the message comes
            throw;
        }
        if (edit == DBEdit1 || edit == DBEdit2) {
            ShowAccountNews();
        }
    });
}

void TForm1::ShowAccountNews() {
    QString note;
    if (Table1.IsOpen() && !Table1.IsLoading()) {
        try {
            note = AccountNewsNote(AccountNewsOf(Table1.OutputJournal(),
                                                 Table1.Field(PaymentField::Emp_Name),
                                                 Table1.Field(PaymentField::Emp_Konto)));
        } catch (const AppError&) {
            // The output itself asks again, and says what is wrong.
        }
    }
    DBEdit2->SetNote(note);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Closing in any way saves what is on the screen, as "&Ende" does; when
    // the table refuses it, the window stays open so nothing typed is lost.
    if (!closing_by_command_ && Table1.IsOpen() && !Run([this] { Table1.CommitAndReload(); })) {
        event->ignore();
        return;
    }
    event->accept();
}
