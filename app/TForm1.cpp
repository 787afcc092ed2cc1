#include "TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include "AccountCheck.h"
#include "AppError.h"
#include "CaptionLabel.h"
#include "Clock.h"
#include "CommandButton.h"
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
#include "ListCommand.h"
#include "Money.h"
#include "PaymentTableModel.h"
#include "PrintCommand.h"
#include "PrintJob.h"
#include "PrintJournal.h"
#include "PrintPreview.h"
#include "ReleaseCommand.h"
#include "SepaCurrentOrder.h"
#include "SepaDayCommand.h"
#include "SettingsFile.h"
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

// The client area of the old window (outer size 493 x 433 with its frame).
constexpr int kClientWidth = 485;
constexpr int kClientHeight = 406;

const QColor kYellow(0xFF, 0xFF, 0x00);

const QColor kAqua(0x00, 0xFF, 0xFF);

// Fonts of the old form, with the closest families a Linux desktop has.
QFont SystemFont(bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

QFont LabelFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(12);
    return font;
}

QFont CreditFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("DejaVu Serif")});
    font.setPixelSize(12);
    return font;
}

}  // namespace

namespace {

const QString kWindowTitle = QStringLiteral("Auszahlungsanordnung drucken mit Druckerfont");

}  // namespace

TForm1::TForm1(Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kWindowTitle);
    setFixedSize(kClientWidth, kClientHeight);
    setAutoFillBackground(true);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setFont(SystemFont(false));

    DataSource1 = new DataSource(Table1, this);
    connect(&Table1, &PaymentTable::KeysArrived, this,
            [this] { Run([this] { ShowFirstRecord(); }); });
    connect(&Table1, &PaymentTable::CurrentChanged, this, [this] { ShowRelease(false); });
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

void TForm1::CreateControls() {
    struct LabelPlace {
        QLabel** label;
        const char* name;
        int x, y;
        const char16_t* caption;
    };
    const LabelPlace labels[] = {
        {&Label2, "Label2", 16, 16, u"Empfänger: Name, Vorname/Firma"},
        {&Label3, "Label3", 16, 56, u"Konto-Nr. des Empfängers"},
        {&Label4, "Label4", 336, 56, u"Bankleitzahl"},
        {&Label5, "Label5", 16, 96, u"bei (Kreditinstitut)"},
        {&Label6, "Label6", 312, 136, u"&Betrag: Euro, Cent"},
        {&Label7, "Label7", 16, 176, u"Kunden-Referenznummer"},
        {&Label8, "Label8", 16, 216, u"noch Verwendungszweck"},
        {&Label1, "Label1", 16, 256, u"Kontoinhaber: Name, Vorname/Firma"},
        {&Label9, "Label9", 16, 296, u"Konto-Nr. des Kontoinhabers"},
        {&Label11, "Label11", 240, 296, u"D&atum"},
        {&Label10, "Label10", 360, 296, u"Ident-Nr."},
    };
    // Labels first: they lie beneath every other control.
    for (const LabelPlace& place : labels) {
        auto* label = new CaptionLabel(QString::fromUtf16(place.caption), this);
        label->setObjectName(QString::fromLatin1(place.name));
        label->setFont(LabelFont());
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
        label->move(place.x, place.y);
        label->adjustSize();
        *place.label = label;
    }
    Label12 = new QLabel(QStringLiteral("Ueberw, Ver.: 1.03 NT"), this);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setFont(CreditFont());
    QPalette grey = Label12->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    Label12->setPalette(grey);
    Label12->move(360, 0);
    Label12->adjustSize();

    auto button = [this](QPushButton** slot, const char* name, const char16_t* caption, int x,
                         int y, int w, int h) {
        auto* b = new CommandButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, w, h);
        b->setAutoDefault(false);
        *slot = b;
    };
    auto edit = [this](DbEdit** slot, const char* name, PaymentField field, int x, int y, int w,
                       const QColor& colour) {
        auto* e = new DbEdit(Table1, field, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, y, w, 24);
        e->setFont(SystemFont(true));
        QPalette p = e->palette();
        p.setColor(QPalette::Base, colour.isValid() ? colour : p.color(QPalette::Base));
        p.setColor(QPalette::Text, Qt::black);
        e->setPalette(p);
        connect(e, &DbEdit::Typed, this, &TForm1::EditTyped);
        DataSource1->Bind(e);
        *slot = e;
    };
    const QColor window;  // left invalid: the edit keeps the system's window colour

    // In the old form's order of creation: later controls lie on top.
    button(&Button9, "Button9", u"&Name suchen", 344, 344, 129, 25);
    button(&Button6, "Button6", u"&B", 376, 152, 41, 17);
    button(&Button5, "Button5", u"&A", 288, 312, 33, 17);
    button(&Button1, "Button1", u"&Drucken", 16, 372, 136, 25);
    button(&Button2, "Button2", u"&Ende", 286, 372, 46, 25);
    edit(&DBEdit1, "DBEdit1", PaymentField::Emp_Name, 16, 32, 457, window);
    DBNavigator1 = new DbNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(16, 344, 308, 25);
    connect(DBNavigator1, &DbNavigator::Clicked, this,
            [this](DbNavigator::Action action) { NavigatorClick(action); });
    edit(&DBEdit2, "DBEdit2", PaymentField::Emp_Konto, 16, 72, 177, window);
    edit(&DBEdit3, "DBEdit3", PaymentField::Emp_Bankleitz, 336, 72, 137, window);
    edit(&DBEdit4, "DBEdit4", PaymentField::Emp_Inst, 16, 112, 457, window);
    edit(&DBEdit5, "DBEdit5", PaymentField::Betrag, 312, 152, 161, kYellow);
    edit(&DBEdit6, "DBEdit6", PaymentField::Kunden_Ref, 16, 192, 457, window);
    edit(&DBEdit7, "DBEdit7", PaymentField::Zweck, 16, 232, 457, window);
    edit(&DBEdit8, "DBEdit8", PaymentField::Inhaber, 16, 272, 457, window);
    edit(&DBEdit9, "DBEdit9", PaymentField::Konto, 16, 312, 193, window);
    edit(&DBEdit10, "DBEdit10", PaymentField::Leer, 240, 312, 92, kYellow);
    DBEdit10->SetAutoSelect(false);
    edit(&DBEdit11, "DBEdit11", PaymentField::Ident, 344, 312, 129, kAqua);
    button(&Button3, "Button3", u"&Ident suchen", 344, 372, 129, 25);
    button(&Button7, "Button7", u"Liste", 241, 372, 46, 25);
    button(&Button8, "Button8", u"&Tabelle", 151, 372, 91, 25);

    // In the table view nothing under the grid may take the focus: the user
    // would type into a record they cannot see.
    focus_guard_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (table_mode_ && now && now->window() == this && now != DBGrid1 &&
            !DBGrid1->isAncestorOf(now)) {
            DBGrid1->setFocus(Qt::OtherFocusReason);
        }
    });

    Connect(Button1, &TForm1::Button1Click);
    Connect(Button2, &TForm1::Button2Click);
    Connect(Button3, &TForm1::Button3Click);
    Connect(Button5, &TForm1::Button5Click);
    Connect(Button6, &TForm1::Button6Click);
    Connect(Button7, &TForm1::Button7Click);
    Connect(Button8, &TForm1::Button8Click);
    Connect(Button9, &TForm1::Button9Click);

    // The preview, the print journal, the SEPA file, the GiroCodes and the
    // calibration page have keys but no buttons: the form keeps its old face.
    AddWindowShortcuts(*this);

    // Account texts that look like an IBAN or a BIC are checked as typed.
    DBEdit2->SetCheck(IbanProblem);
    DBEdit9->SetCheck(IbanProblem);
    DBEdit3->SetCheck(BicProblem);
    // So is the amount: the form prints only euros, a comma and two cents.
    DBEdit5->SetCheck(AmountProblem);
}

DbGrid* TForm1::Grid() {
    if (DBGrid1) {
        return DBGrid1;
    }
    // Made when the table view is first asked for: the form comes up sooner
    // without it, and as the last control it lies on top of all others.
    Model1 = new PaymentTableModel(Table1, this);
    Model1->setObjectName(QStringLiteral("Model1"));
    DBGrid1 = new DbGrid(Table1, Model1, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->horizontalHeader()->setFont(SystemFont(false));
    DBGrid1->setGeometry(8, 0, 33, 17);
    DBGrid1->hide();
    setTabOrder(Button6, DBGrid1);
    DataSource1->Bind(DBGrid1);
    connect(DBGrid1, &DbGrid::DoubleClicked, this, [this] { Run([this] { DBGrid1DblClick(); }); });
    connect(DBGrid1, &DbGrid::KeyUp, this,
            [this](int key) { Run([this, key] { DBGrid1KeyUp(key); }); });
    connect(DBGrid1, &DbGrid::RowChosen, this,
            [this](int row) { Run([this, row] { Table1.MoveTo(row); }); });
    return DBGrid1;
}

void TForm1::NameEditsAfterTheirCaptions() {
    const std::pair<DbEdit*, QLabel*> pairs[] = {
        {DBEdit1, Label2}, {DBEdit2, Label3},   {DBEdit3, Label4},   {DBEdit4, Label5},
        {DBEdit5, Label6}, {DBEdit6, Label7},   {DBEdit7, Label8},   {DBEdit8, Label1},
        {DBEdit9, Label9}, {DBEdit10, Label11}, {DBEdit11, Label10},
    };
    for (const auto& [edit, label] : pairs) {
        edit->setAccessibleName(label->accessibleName());
    }
    Button5->setAccessibleName(QStringLiteral("Datum eintragen"));
    Button6->setAccessibleName(QStringLiteral("Zum Betrag"));
}

void TForm1::SetTabOrder() {
    QWidget* const order[] = {DBEdit1, DBEdit2, DBEdit3,  DBEdit4,  DBEdit5, DBEdit6, DBEdit7,
                              DBEdit8, DBEdit9, DBEdit10, DBEdit11, Button1, Button8, Button7,
                              Button2, Button9, Button3,  Button5,  Button6};
    for (size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    DBEdit1->setFocus(Qt::OtherFocusReason);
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
    const std::optional<SettingsChange> change =
        EditSettings(dialogs_, FindSettingsFile(), Settings1, [this](const Settings& shown) {
            try {
                return PrintCalibrationPage(dialogs_, PrinterFrom(shown)).text;
            } catch (const AppError& error) {
                return error.Message();
            }
        });
    if (!change) {
        return;
    }
    Settings1 = change->settings;
    SetServerAuthorityFile(Settings1.DatenbankZertifikat);
    QString told = QStringLiteral("Die Einstellungen stehen in %1 und gelten ab sofort.")
                       .arg(QDir::toNativeSeparators(change->file));
    if (change->table_moved) {
        // The table the settings now name, opened in place of the old one.
        if (Table1.IsOpen()) {
            Table1.CommitAndReload();
            Table1.Close();
        }
        const QString location = TableDirectory(Settings1.DatenPath);
        connection_warning_ = ConnectionWarningTitle(location);
        Table1.Open(location);
        ShowRelease(true);
        told += QStringLiteral(" Geöffnet ist jetzt die Tabelle in %1.")
                    .arg(QDir::toNativeSeparators(location));
    }
    dialogs_.ShowMessage({QStringLiteral("Einstellungen"), told, MessageIcon::Information, false});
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

void TForm1::Button8Click() {
    Table1.CommitAndReload();
    if (!table_mode_) {
        normal_place_ = geometry();
    }
    table_mode_ = true;
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    showMaximized();
    DbGrid* grid = Grid();
    PlaceGrid();
    grid->show();
    grid->FitColumns();
    grid->raise();
    grid->FollowTable();
    grid->setFocus(Qt::OtherFocusReason);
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

void TForm1::DBGrid1DblClick() {
    if (DBGrid1) {
        DBGrid1->hide();
    }
    table_mode_ = false;
    showNormal();
    setFixedSize(kClientWidth, kClientHeight);
    if (normal_place_) {
        setGeometry(*normal_place_);
    }
}

void TForm1::DBGrid1KeyUp(int key) {
    if (key == 13) {
        DBGrid1DblClick();
    }
}

void TForm1::PlaceGrid() {
    // The old grid was the maximised window's outer size less its frame:
    // exactly the client area, which it covers whole.
    Grid()->setGeometry(rect());
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (table_mode_) {
        PlaceGrid();
    }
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
    });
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
