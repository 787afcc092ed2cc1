#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "PaymentTable.h"
#include "Settings.h"

class DataSource;
class DbEdit;
class DbGrid;
class DbNavigator;
class Dialogs;
class QLabel;
class QPushButton;

// The main window: a data-entry form laid out like the paper payment order,
// with the navigator bar, the command buttons and the hidden table view.
class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // Today's date as the system locale writes it in short form.
    static QString Today();

    // The table the window shows (for looking, not for changing).
    const PaymentTable& Table() const { return Table1; }

    bool InTableMode() const;

    // Handlers, one per event.
    void FormCreate();
    void Button1Click();  // "&Drucken"
    void Button2Click();  // "&Ende"
    void Button3Click();  // "&Ident suchen"
    void Button5Click();  // Alt+A: date stamp
    void Button6Click();  // Alt+B: go to the amount
    void Button7Click();  // "Liste"
    void Button8Click();  // "&Tabelle"
    void Button9Click();  // "&Name suchen"
    void DBGrid1DblClick();
    void DBGrid1KeyUp(int key);
    void FormPreviewKey();      // Alt+V: print preview
    void FormJournalKey();      // Alt+P: the current record's print journal
    void FormSepaKey();         // Alt+S: the current order into a SEPA file
    void FormInvoiceKey();      // Alt+G "Rechnung lesen": an invoice becomes a new order
    void FormStatementKey();    // Alt+K: the bank's statements mark what became of each output
    void FormReleaseKey();      // Alt+F: a second person releases the current order
    void FormGiroCodeKey();     // Alt+Q: the current order's GiroCode
    void FormSepaDayKey();      // Alt+U: the orders of a day into a SEPA file
    void FormSettingsKey();     // Alt+O: the settings dialog
    void FormHelpKey();         // F1: the help window
    void FormCalibrationKey();  // Alt+J: the calibration page

    // The open preview window, if any.
    class PrintPreview* Preview() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    // The client area of the old window (outer size 493 x 433 with its frame).
    static constexpr int kClientWidth = 485;
    static constexpr int kClientHeight = 406;

    // Non-visual parts.
    PaymentTable Table1;
    DataSource* DataSource1 = nullptr;
    // The rows in the current ordering, for the table view.
    class PaymentTableModel* Model1 = nullptr;
    Settings Settings1;

    // Controls, named as on the old form; found by these names with findChild.
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
           *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
           *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr;
    DbEdit *DBEdit1 = nullptr, *DBEdit2 = nullptr, *DBEdit3 = nullptr, *DBEdit4 = nullptr,
           *DBEdit5 = nullptr, *DBEdit6 = nullptr, *DBEdit7 = nullptr, *DBEdit8 = nullptr,
           *DBEdit9 = nullptr, *DBEdit10 = nullptr, *DBEdit11 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button5 = nullptr,
                *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr;
    DbNavigator* DBNavigator1 = nullptr;
    // Made when first needed (see Grid).
    DbGrid* DBGrid1 = nullptr;

    void CreateControls();
    DbGrid* Grid();
    void ShowFirstRecord();
    void SetTabOrder();
    void NameEditsAfterTheirCaptions();
    void FocusEdit(DbEdit* edit, Qt::FocusReason reason);
    void Connect(QPushButton* button, void (TForm1::*handler)());
    void NavigatorClick(int action);
    void EditTyped(DbEdit* edit, const QString& text);
    void PlaceGrid();
    void KeepFocusInTableView();
    bool Run(const std::function<void()>& command);
    // The shortcuts run their commands as every command is run.
    friend void AddWindowShortcuts(TForm1& window);

    Dialogs& dialogs_;
    bool table_mode_ = false;
    // The title says whether the current order is released, where the table
    // demands it; asked again when another row is current or it was saved.
    void ShowRelease(bool force);
    // The payee's account edit is marked where the account is new for a
    // payee paid before, or was paid to a payee of another name.
    void ShowAccountNews();
    qint64 release_rowid_ = -1;
    QString connection_warning_;  // a server connection the address left unverified
    bool release_browsing_ = true;
    bool painted_ = false;
    QMetaObject::Connection focus_guard_;
    std::optional<QRect> normal_place_;  // where the window was before the table view
    bool closing_by_command_ = false;
};
