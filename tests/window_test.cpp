#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <paradox.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <thread>

#include "Clock.h"
#include "DbEdit.h"
#include "DbGrid.h"
#include "DbNavigator.h"
#include "EInvoiceFixtures.h"
#include "ErrorReport.h"
#include "FirstStart.h"
#include "FixedClock.h"
#include "GermanQtTexts.h"
#include "GiroCode.h"
#include "GiroCodeImage.h"
#include "HelpWindow.h"
#include "ParadoxWriter.h"
#include "PaymentForm.h"
#include "PaymentTableModel.h"
#include "PgStore.h"
#include "PrintPreview.h"
#include "PrivatePostgres.h"
#include "QtDialogs.h"
#include "ScriptedDialogs.h"
#include "SepaDayDialog.h"
#include "SettingsDialog.h"
#include "Store.h"
#include "StoreFile.h"
#include "TForm1.h"
#include "TestSupport.h"

namespace {

const QString kClosed = QStringLiteral("Operation bei geschlossener Datenmenge nicht ausführbar.");

// A control of the window, found by its name as the old form named it.
template <class T>
T* Child(QWidget& form, const char* name) {
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

PaymentRecord Payee(const QString& name, const QString& ident, const QString& betrag = {}) {
    PaymentRecord record = NameIdent(name, ident);
    record[PaymentField::Betrag] = betrag;
    record[PaymentField::Emp_Konto] = QStringLiteral("123");
    return record;
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        saved_cwd_ = QDir::currentPath();
        // Nothing a test does reaches the real home folder.
        isolated_.emplace(tmp_.path());
        QDir::setCurrent(tmp_.path());
        WriteIni(path("daten"));
    }
    void TearDown() override {
        form_.reset();
        QDir::setCurrent(saved_cwd_);
        isolated_.reset();
    }

    QString path(const char* name) const { return tmp_.filePath(QString::fromLatin1(name)); }
    QString printer() const { return path("drucker.prn"); }

    void WriteIni(const QString& daten, const QString& druckerschnitt = {}) {
        QFile ini(path("config") + QStringLiteral("/Ueberw.Ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Configuration]\nDatenPath=%1\n[Drucker]\nDruckerschnitt=%2\n")
                      .arg(daten, druckerschnitt.isEmpty() ? printer() : druckerschnitt)
                      .toUtf8());
    }

    // Starts the window on a table of these payees (none: no table at all).
    TForm1& Start(const std::optional<std::vector<PaymentRecord>>& rows) {
        if (rows) {
            WriteStore(path("daten"), *rows);
        }
        form_ = std::make_unique<TForm1>(dialogs_);
        form_->show();
        form_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        // The table's keys are read on another thread once the window is
        // painted; the first record shows once the event saying so is handled.
        while (form_->Table().IsLoading()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return *form_;
    }

    void Alt(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form_.get(),
                        key, Qt::AltModifier);
    }

    QString CurrentIdent() const { return form_->Table().Field(QStringLiteral("Ident")); }

    QTemporaryDir tmp_;
    std::optional<IsolatedHome> isolated_;
    QString saved_cwd_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TForm1> form_;
};

TEST(ErrorReport, AddsAFullStopAfterLettersAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"E/A-Fehler 28", "E/A-Fehler 28."},
        {"Feld nicht gefunden", "Feld nicht gefunden."},
        {"Schon zu Ende.", "Schon zu Ende."},
        {"Klammer (x)", "Klammer (x)"},
        {"Frage?", "Frage?."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(ErrorReportText(QString::fromUtf8(message)), QString::fromUtf8(shown));
    }
}

TEST_F(WindowTest, LayoutFollowsThePaperForm) {
    PaymentRecord full = Payee("Abel", "1", "5,00");
    full[PaymentField::Leer] = QStringLiteral("01.02.2026");
    for (QString& value : full.values) {
        value = value.isEmpty() ? QStringLiteral("x") : value;
    }
    TForm1& form = Start(std::vector<PaymentRecord>{full});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Auszahlungsanordnung drucken mit Druckerfont"));
    EXPECT_EQ(form.size(), QSize(485, 406));

    struct Place {
        QWidget* widget;
        QRect geometry;
    };
    const Place places[] = {
        {Child<DbEdit>(form, "DBEdit1"), {16, 32, 457, 24}},
        {Child<DbEdit>(form, "DBEdit2"), {16, 72, 177, 24}},
        {Child<DbEdit>(form, "DBEdit3"), {336, 72, 137, 24}},
        {Child<DbEdit>(form, "DBEdit4"), {16, 112, 457, 24}},
        {Child<DbEdit>(form, "DBEdit5"), {312, 152, 161, 24}},
        {Child<DbEdit>(form, "DBEdit6"), {16, 192, 457, 24}},
        {Child<DbEdit>(form, "DBEdit7"), {16, 232, 457, 24}},
        {Child<DbEdit>(form, "DBEdit8"), {16, 272, 457, 24}},
        {Child<DbEdit>(form, "DBEdit9"), {16, 312, 193, 24}},
        {Child<DbEdit>(form, "DBEdit10"), {240, 312, 92, 24}},
        {Child<DbEdit>(form, "DBEdit11"), {344, 312, 129, 24}},
        {Child<DbNavigator>(form, "DBNavigator1"), {16, 344, 308, 25}},
        {Child<QPushButton>(form, "Button1"), {16, 372, 136, 25}},
        {Child<QPushButton>(form, "Button8"), {151, 372, 91, 25}},
        {Child<QPushButton>(form, "Button7"), {241, 372, 46, 25}},
        {Child<QPushButton>(form, "Button2"), {286, 372, 46, 25}},
        {Child<QPushButton>(form, "Button9"), {344, 344, 129, 25}},
        {Child<QPushButton>(form, "Button3"), {344, 372, 129, 25}},
        {Child<QPushButton>(form, "Button5"), {288, 312, 33, 17}},
        {Child<QPushButton>(form, "Button6"), {376, 152, 41, 17}},
    };
    for (const Place& place : places) {
        EXPECT_EQ(place.widget->geometry(), place.geometry)
            << place.widget->objectName().toStdString();
    }
    const std::pair<QLabel*, QPoint> labels[] = {
        {Child<QLabel>(form, "Label2"), {16, 16}},    {Child<QLabel>(form, "Label3"), {16, 56}},
        {Child<QLabel>(form, "Label4"), {336, 56}},   {Child<QLabel>(form, "Label5"), {16, 96}},
        {Child<QLabel>(form, "Label6"), {312, 136}},  {Child<QLabel>(form, "Label7"), {16, 176}},
        {Child<QLabel>(form, "Label8"), {16, 216}},   {Child<QLabel>(form, "Label1"), {16, 256}},
        {Child<QLabel>(form, "Label9"), {16, 296}},   {Child<QLabel>(form, "Label11"), {240, 296}},
        {Child<QLabel>(form, "Label10"), {360, 296}}, {Child<QLabel>(form, "Label12"), {360, 0}},
    };
    for (const auto& [label, at] : labels) {
        EXPECT_EQ(label->pos(), at) << label->objectName().toStdString();
    }
    EXPECT_EQ(Child<QLabel>(form, "Label6")->accessibleName(),
              QStringLiteral("Betrag: Euro, Cent"));
    EXPECT_TRUE(Child<QLabel>(form, "Label12")->text().contains(QStringLiteral("Ver.: 1.03 NT")));

    EXPECT_EQ(Child<QPushButton>(form, "Button1")->text(), QStringLiteral("&Drucken"));
    EXPECT_EQ(Child<QPushButton>(form, "Button7")->text(), QStringLiteral("Liste"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit11")->palette().color(QPalette::Base), QColor(Qt::cyan));
    EXPECT_TRUE(Child<DbEdit>(form, "DBEdit1")->font().bold());

    // The A and B buttons lie under the date and amount edits: nobody sees them.
    EXPECT_EQ(form.childAt(Child<QPushButton>(form, "Button5")->geometry().center()),
              Child<DbEdit>(form, "DBEdit10"));
    EXPECT_EQ(form.childAt(Child<QPushButton>(form, "Button6")->geometry().center()),
              Child<DbEdit>(form, "DBEdit5"));
    // The grid is made with the first table view.
    EXPECT_EQ(form.findChild<DbGrid*>(QStringLiteral("DBGrid1")), nullptr);

    // Focus starts in the payee's name and walks in the old tab order.
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit1"));
    QWidget* const order[] = {
        Child<DbEdit>(form, "DBEdit1"),      Child<DbEdit>(form, "DBEdit2"),
        Child<DbEdit>(form, "DBEdit3"),      Child<DbEdit>(form, "DBEdit4"),
        Child<DbEdit>(form, "DBEdit5"),      Child<DbEdit>(form, "DBEdit6"),
        Child<DbEdit>(form, "DBEdit7"),      Child<DbEdit>(form, "DBEdit8"),
        Child<DbEdit>(form, "DBEdit9"),      Child<DbEdit>(form, "DBEdit10"),
        Child<DbEdit>(form, "DBEdit11"),     Child<QPushButton>(form, "Button1"),
        Child<QPushButton>(form, "Button8"), Child<QPushButton>(form, "Button7"),
        Child<QPushButton>(form, "Button2"), Child<QPushButton>(form, "Button9"),
        Child<QPushButton>(form, "Button3"), Child<QPushButton>(form, "Button5"),
        Child<QPushButton>(form, "Button6")};
    for (size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
        // Every edit but the date selects its whole text when entered.
        if (auto* edit = qobject_cast<DbEdit*>(order[i])) {
            EXPECT_EQ(edit->hasSelectedText(),
                      edit != Child<DbEdit>(form, "DBEdit10") && !edit->text().isEmpty())
                << i;
        }
    }
}

TEST_F(WindowTest, AltKeysReachEveryCommandIncludingTheHiddenOnes) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    Alt(Qt::Key_B);
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit5"));

    Alt(Qt::Key_A);
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit10"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->text(), TForm1::Today());
    EXPECT_EQ(form.Table().Field(QStringLiteral("Leer")), TForm1::Today());

    Alt(Qt::Key_D);  // prints, saving the stamped date first
    EXPECT_TRUE(ReadFileBytes(printer()).contains(TForm1::Today().toLatin1() + "\r\n"));
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Leer], TForm1::Today());

    Alt(Qt::Key_J);  // the calibration page, to the same printer
    EXPECT_TRUE(ReadFileBytes(printer()).contains("Justierseite"));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Justierseite"));
    dialogs_.asked.clear();

    dialogs_.inputs = {QStringLiteral("Abel"), QStringLiteral("1")};
    Alt(Qt::Key_N);
    Alt(Qt::Key_I);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Empfänger suchen"));
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Ident suchen"));

    Alt(Qt::Key_T);
    EXPECT_TRUE(form.InTableMode());
    EXPECT_TRUE(Child<DbGrid>(form, "DBGrid1")->isVisible());
    QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Return);
    EXPECT_FALSE(form.InTableMode());

    Alt(Qt::Key_E);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(WindowTest, TypingAndMovingWithTheNavigatorSaves) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1"), Payee("Berg", "2")});
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("12,50"));
    EXPECT_EQ(form.Table().State(), RecordState::Editing);
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Next)->click();
    EXPECT_EQ(CurrentIdent(), QStringLiteral("2"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Berg"));
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("12,50"));

    // Insert, type, move: a new record. Delete asks first.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Insert)->click();
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QString());
    Child<DbEdit>(form, "DBEdit1")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit1"), QStringLiteral("Caesar"));
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 3u);

    dialogs_.confirmations = {false, true};
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Delete)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 3u);
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Delete)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 2u);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bestätigung"));
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Datensatz löschen?"));
    EXPECT_TRUE(dialogs_.asked[0].with_cancel);
}

// On a machine set to English the stamp is still the German short date, and
// the form takes it.
TEST_F(WindowTest, IdentSearchStampsTheDateAndWaitsForTheAmount) {
    const FixedClock english(QDate(2026, 12, 15), QLocale(QLocale::C));
    Clock::SetCurrent(&english);
    struct Restore {
        ~Restore() { Clock::SetCurrent(nullptr); }
    } restore;
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "10"), Payee("Berg", "9")});
    dialogs_.inputs = {QStringLiteral("10")};
    Child<QPushButton>(form, "Button3")->click();
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Ident suchen: Volle Ident "));
    EXPECT_EQ(dialogs_.asked[0].value, QStringLiteral("Eingabe"));
    EXPECT_EQ(CurrentIdent(), QStringLiteral("10"));
    EXPECT_EQ(form.Table().CurrentOrdering(), OrderingKind::IIdent);
    EXPECT_EQ(form.Table().State(), RecordState::Editing);
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->text(), QStringLiteral("15.12.26"));
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit5"));

    // The amount typed next, then print: both are saved and printed.
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("100,00"));
    Child<QPushButton>(form, "Button1")->click();
    const QByteArray printed = ReadFileBytes(printer());
    EXPECT_TRUE(printed.contains(QByteArray(70, ' ') + "15.12.26\r\n")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("*100     --"));
    const auto stored = ReadStore(path("daten"));
    EXPECT_EQ(stored[0][PaymentField::Betrag], QStringLiteral("100,00"));
    EXPECT_EQ(stored[0][PaymentField::Leer], QStringLiteral("15.12.26"));

    // Alt+A stamps the same text.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Last)->click();
    Alt(Qt::Key_A);
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->text(), QStringLiteral("15.12.26"));
}

TEST_F(WindowTest, CancelledIdentSearchLooksForEingabe) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1"), Payee("Berg", "2")});
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Last)->click();
    dialogs_.inputs = {std::nullopt};
    Child<QPushButton>(form, "Button3")->click();
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].text, QStringLiteral("Datensatz nicht gefunden"));
    EXPECT_EQ(dialogs_.asked[1].caption, kApplicationTitle);
    EXPECT_EQ(CurrentIdent(), QStringLiteral("2"));
    EXPECT_EQ(form.Table().CurrentOrdering(), OrderingKind::IIdent);

    ExecOnStore(path("daten"),
                QStringLiteral("UPDATE DATEN SET Ident = 'Eingabe' WHERE Ident = '1'"));
    dialogs_.inputs = {std::nullopt};
    Child<QPushButton>(form, "Button3")->click();
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Abel"));
}

TEST_F(WindowTest, NameSearchLandsOnTheNearestName) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Zander", "1"), Payee("Ebert", "2"),
                                                    Payee("Müller", "3"), Payee("Abel", "4")});
    // The name ordering is chosen before the dialog opens.
    OrderingKind during_dialog = OrderingKind::IdentName;
    dialogs_.on_ask = [&] { during_dialog = form.Table().CurrentOrdering(); };
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {QStringLiteral("mu"), "Müller"},
        {QStringLiteral("B"), "Ebert"},
        {std::nullopt, "Müller"},  // "Eingabe" comes after Ebert
        {QStringLiteral("zz"), "Zander"},
    };
    for (const auto& [answer, name] : cases) {
        dialogs_.inputs = {answer};
        Child<QPushButton>(form, "Button9")->click();
        EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QString::fromUtf8(name));
        EXPECT_EQ(during_dialog, OrderingKind::IName);
    }
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Empfänger suchen: von vorne, ohne Stern "));
    // The navigator follows the name ordering now.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Abel"));
}

// The columns are as wide as their contents, within reason, and the amounts
// line up on the right; a value far too long for any form is shown cut.
TEST_F(WindowTest, TableViewColumnsFitTheirContents) {
    PaymentRecord long_name =
        Payee("Stadtwerke Musterstadt Versorgungs-GmbH Abteilung Abrechnung", "1", "1234,56");
    PaymentRecord huge = Payee(QString(100000, u'X'), "2", "5,00");
    TForm1& form = Start(std::vector<PaymentRecord>{long_name, huge});
    Child<QPushButton>(form, "Button8")->click();
    DbGrid* grid = Child<DbGrid>(form, "DBGrid1");
    const QAbstractItemModel* model = grid->model();
    const int name_width = grid->fontMetrics().horizontalAdvance(long_name[PaymentField::Emp_Name]);
    const int third = grid->screen()->availableGeometry().width() / 3;
    EXPECT_GE(grid->columnWidth(0), std::min(name_width, third));
    EXPECT_LE(grid->columnWidth(0), third + 1);
    int total = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        total += grid->columnWidth(column);
    }
    EXPECT_GE(total, grid->viewport()->width() - 2);  // no space left unused on the right
    EXPECT_EQ(model->data(model->index(0, 4), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    const QString shown = model->data(model->index(1, 0)).toString();
    EXPECT_EQ(shown.size(), PaymentTableModel::kShownCharacters + 1);
    EXPECT_TRUE(shown.endsWith(u'…'));
}

TEST_F(WindowTest, TableViewComesAndGoes) {
    TForm1& form = Start(
        std::vector<PaymentRecord>{Payee("Abel", "1"), Payee("Berg", "2"), Payee("Claus", "3")});
    Child<QPushButton>(form, "Button8")->click();
    EXPECT_TRUE(form.InTableMode());
    EXPECT_TRUE(Child<DbGrid>(form, "DBGrid1")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Child<DbGrid>(form, "DBGrid1"));
    EXPECT_EQ(Child<DbGrid>(form, "DBGrid1")->geometry(), form.rect());
    EXPECT_EQ(Child<DbGrid>(form, "DBGrid1")->model()->columnCount(), 11);
    EXPECT_EQ(Child<DbGrid>(form, "DBGrid1")->model()->headerData(5, Qt::Horizontal).toString(),
              QStringLiteral("Kunden-Ref"));
    EXPECT_EQ(Child<DbGrid>(form, "DBGrid1")
                  ->model()
                  ->data(Child<DbGrid>(form, "DBGrid1")->model()->index(2, 0))
                  .toString(),
              QStringLiteral("Claus"));

    // Moving in the grid moves the record; a key other than Enter does nothing.
    QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Down);
    EXPECT_EQ(CurrentIdent(), QStringLiteral("2"));
    QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Escape);
    EXPECT_TRUE(form.InTableMode());
    QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Enter);
    EXPECT_FALSE(form.InTableMode());
    EXPECT_FALSE(Child<DbGrid>(form, "DBGrid1")->isVisible());
    EXPECT_EQ(form.size(), QSize(485, 406));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Berg"));

    Child<QPushButton>(form, "Button8")->click();
    QTest::mouseDClick(Child<DbGrid>(form, "DBGrid1")->viewport(), Qt::LeftButton, {},
                       Child<DbGrid>(form, "DBGrid1")
                           ->visualRect(Child<DbGrid>(form, "DBGrid1")->model()->index(2, 1))
                           .center());
    EXPECT_FALSE(form.InTableMode());
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Claus"));
}

// Without settings and without a table, the first start says where it looked
// and makes a new table where the defaults point: ~/überweis. Nothing needs
// remembering, so no settings file is written.
TEST_F(WindowTest, FirstStartWithoutSettingsMakesANewTableInTheHomeFolder) {
    QFile::remove(path("config") + QStringLiteral("/Ueberw.Ini"));
    dialogs_.first_start = {FirstStartChoice::NewTable};
    const QString folder = tmp_.filePath(QStringLiteral("home/überweis"));
    TForm1& form = Start(std::nullopt);
    ASSERT_EQ(dialogs_.first_start_requests.size(), 1u);
    const QString& text = dialogs_.first_start_requests[0].text;
    EXPECT_TRUE(text.contains(
        QStringLiteral("Die Einstellungsdatei Ueberw.Ini wurde nicht gefunden (gesucht in %1, %2), "
                       "daher gilt der Ordner %3. Ein anderer Ordner steht in %1/Ueberw.Ini im "
                       "Abschnitt [Configuration] als Zeile wie DatenPath=")
            .arg(path("config"), path("system"), folder)))
        << text.toStdString();
    EXPECT_EQ(dialogs_.first_start_requests[0].new_folder, folder);
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_TRUE(form.Table().IsOpen());
    EXPECT_TRUE(QFile::exists(StoreFilePath(folder)));
    EXPECT_FALSE(QFile::exists(path("config") + QStringLiteral("/Ueberw.Ini")));

    // The new table takes typing at once; Ende saves it and ends.
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit1"), QStringLiteral("Abel"));
    Child<QPushButton>(form, "Button2")->click();
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(ReadStore(folder).size(), 1u);
    EXPECT_EQ(ReadStore(folder)[0][PaymentField::Emp_Name], QStringLiteral("Abel"));
}

// The old program's table is taken over into the folder the settings name,
// with a note of what arrived; the old file stays as it was.
TEST_F(WindowTest, FirstStartTakesTheOldTableOver) {
    QDir().mkpath(path("alt"));
    std::vector<ParadoxColumn> columns;
    for (const QString& name : FieldNames()) {
        columns.push_back({name.toLatin1(), pxfAlpha, 40});
    }
    WriteParadoxTable(path("alt/DATEN.DB"), 850, columns,
                      {{"M\x81ller", "1", "2", "", "5,00", "", "", "", "", "", "7"},
                       {"Abel", "", "", "", "", "", "", "", "", "", "8"}});
    const QByteArray old_bytes = ReadFileBytes(path("alt/DATEN.DB"));
    dialogs_.first_start = {FirstStartChoice::TakeOver};
    dialogs_.open_file = path("alt/DATEN.DB");
    TForm1& form = Start(std::nullopt);
    ASSERT_EQ(dialogs_.progress_texts.size(), 1u);
    EXPECT_EQ(dialogs_.progress_texts[0], QStringLiteral("Die Tabelle %1 wird nach %2 übernommen …")
                                              .arg(path("alt/DATEN.DB"), path("daten")));
    ASSERT_EQ(dialogs_.asked.size(), 2u);  // the file dialog, then the note
    EXPECT_TRUE(dialogs_.asked[1].text.startsWith(
        QStringLiteral("2 Datensätze übernommen (gelesen: 2 Datensätze, Codepage 850) nach %1.")
            .arg(path("daten/DATEN.DB"))))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_EQ(form.Table().RecordCount(), 2);
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Emp_Name], QStringLiteral("Müller"));
    EXPECT_EQ(ReadFileBytes(path("alt/DATEN.DB")), old_bytes);
}

// Another folder is remembered in the user's own settings: a new file when
// there is none (or only the system's), an existing one changed only when
// the user agrees. A folder without a table gets one when the user says so.
TEST_F(WindowTest, FirstStartInAnotherFolderIsRememberedOnlyAsAgreed) {
    const QString own = path("config") + QStringLiteral("/Ueberw.Ini");
    const QString system = path("system") + QStringLiteral("/Ueberw.Ini");
    struct Case {
        const char* settings;  // "eigene", "system" or "keine"
        std::deque<bool> answers;
        bool remembered;
    };
    const Case cases[] = {
        {"keine", {}, true},
        {"system", {}, true},
        {"eigene", {false}, false},
        {"eigene", {true}, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        QFile::remove(own);
        QFile::remove(system);
        const QString folder = path("anders") + QString::number(++round);
        WriteStore(folder, {Payee("Abel", "1")});
        const QByteArray ini = "[Configuration]\r\nDatenPath=" + path("fehlt").toUtf8() +
                               "\r\n[Drucker]\r\nDruckerschnitt=Nadel\r\n";
        if (c.settings != std::string("keine")) {
            const QString file = c.settings == std::string("eigene") ? own : system;
            QDir().mkpath(QFileInfo(file).path());
            ASSERT_TRUE(WriteFileBytes(file, ini));
        }
        dialogs_ = {};
        dialogs_.first_start = {FirstStartChoice::OtherFolder};
        dialogs_.folder = folder;
        dialogs_.yes_no = c.answers;
        EXPECT_TRUE(Start(std::nullopt).Table().IsOpen());
        EXPECT_EQ(CurrentIdent(), QStringLiteral("1"));
        const bool asked = std::any_of(
            dialogs_.asked.begin(), dialogs_.asked.end(),
            [](const auto& a) { return a.caption == QStringLiteral("Einstellungen ändern"); });
        EXPECT_EQ(asked, c.settings == std::string("eigene"));
        const Settings now = LoadSettings();
        EXPECT_EQ(now.DatenPath, c.remembered ? folder : path("fehlt"));
        if (c.settings == std::string("keine")) {
            EXPECT_EQ(now.Druckerschnitt, QStringLiteral("lpt1"));
        } else {
            EXPECT_EQ(now.Druckerschnitt, QStringLiteral("Nadel"));
        }
        if (c.settings == std::string("system")) {
            EXPECT_EQ(ReadFileBytes(system), ini);  // the system's file stays as it was
        }
        if (c.settings == std::string("eigene") && !c.remembered) {
            EXPECT_EQ(ReadFileBytes(own), ini);
        }
        form_.reset();
    }

    // A folder without a table: a new one on "Ja"; a folder whose DATEN.DB
    // is no table is refused with the reason, and the dialog comes again.
    QFile::remove(own);
    dialogs_ = {};
    dialogs_.first_start = {FirstStartChoice::OtherFolder, FirstStartChoice::OtherFolder};
    QDir().mkpath(path("kaputt"));
    ASSERT_TRUE(WriteFileBytes(path("kaputt/DATEN.DB"), "kein SQLite"));
    dialogs_.folder = path("kaputt");
    TForm1& refused = Start(std::nullopt);
    EXPECT_EQ(dialogs_.first_start_requests.size(), 3u);
    EXPECT_FALSE(refused.Table().IsOpen());
    EXPECT_TRUE(std::any_of(dialogs_.asked.begin(), dialogs_.asked.end(), [](const auto& a) {
        return a.icon == MessageIcon::Critical && a.text.contains(QStringLiteral("kaputt"));
    }));
    EXPECT_FALSE(QFile::exists(own));
    form_.reset();

    dialogs_ = {};
    dialogs_.first_start = {FirstStartChoice::OtherFolder};
    dialogs_.folder = path("leer");
    QDir().mkpath(path("leer"));
    dialogs_.yes_no = {true};
    TForm1& made = Start(std::nullopt);
    EXPECT_TRUE(made.Table().IsOpen());
    EXPECT_TRUE(QFile::exists(path("leer/DATEN.DB")));
    EXPECT_EQ(LoadSettings().DatenPath, path("leer"));
}

// A settings file that names no DatenPath (here: junk) is not said to name the
// default.
TEST_F(WindowTest, FirstStartSaysWhenTheSettingsNameNoFolder) {
    ASSERT_TRUE(WriteFileBytes(path("config") + QStringLiteral("/Ueberw.Ini"),
                               QByteArray("\x89PNG\r\n\x1a\n\0\0 kein INI", 20)));
    Start(std::nullopt);
    ASSERT_EQ(dialogs_.first_start_requests.size(), 1u);
    EXPECT_TRUE(dialogs_.first_start_requests[0].text.contains(
        QStringLiteral("Die Einstellungsdatei %1 nennt keinen DatenPath (im Abschnitt "
                       "[Configuration]), daher gilt der Ordner %2.")
            .arg(path("config") + QStringLiteral("/Ueberw.Ini"),
                 tmp_.filePath(QStringLiteral("home/überweis")))))
        << dialogs_.first_start_requests[0].text.toStdString();
}

// A table on a server: the address is asked for, a password in it refused
// (it belongs into ~/.pgpass), and the address remembered.
TEST_F(WindowTest, FirstStartOnAServer) {
    PrivatePostgres server;
    ASSERT_TRUE(server.Running()) << server.Failure().toStdString();
    const QString uri = server.Uri(QStringLiteral("erststart"));
    CreateServerStore(uri);
    QString with_password = uri;
    with_password.replace(QStringLiteral("postgres@"), QStringLiteral("postgres:geheim@"));
    QFile::remove(path("config") + QStringLiteral("/Ueberw.Ini"));
    dialogs_.first_start = {FirstStartChoice::Server, FirstStartChoice::Server};
    dialogs_.inputs = {with_password, uri};
    TForm1& form = Start(std::nullopt);
    EXPECT_TRUE(form.Table().IsOpen());
    ASSERT_GE(dialogs_.asked.size(), 3u);
    EXPECT_EQ(dialogs_.asked[1].icon, MessageIcon::Critical);
    EXPECT_TRUE(dialogs_.asked[1].text.contains(QStringLiteral(".pgpass")))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_FALSE(dialogs_.asked[1].text.contains(QStringLiteral("geheim")));
    EXPECT_EQ(LoadSettings().DatenPath, uri);
}

// In the table view the edits lie under the grid: Alt+A, Alt+B and a found
// ident first bring the form back, so nothing changes out of sight.
TEST_F(WindowTest, TableViewNeverHidesTheEditThatTakesTheTyping) {
    TForm1& form = Start(
        std::vector<PaymentRecord>{Payee("Abel", "1"), Payee("Berg", "2"), Payee("Claus", "3")});
    const QRect place = form.geometry();
    const std::pair<Qt::Key, DbEdit*> keys[] = {{Qt::Key_B, Child<DbEdit>(form, "DBEdit5")},
                                                {Qt::Key_A, Child<DbEdit>(form, "DBEdit10")}};
    for (const auto& [key, edit] : keys) {
        Child<QPushButton>(form, "Button8")->click();
        QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Down);
        QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Down);
        Alt(key);
        EXPECT_FALSE(form.InTableMode());
        EXPECT_FALSE(Child<DbGrid>(form, "DBGrid1")->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Claus"));
        EXPECT_EQ(form.geometry(), place);
        Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    }

    Child<QPushButton>(form, "Button8")->click();
    dialogs_.inputs.push_back(QStringLiteral("2"));
    Alt(Qt::Key_I);
    EXPECT_FALSE(form.InTableMode());
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit5"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Berg"));

    // Tab and the other command keys leave the focus in the grid.
    Child<QPushButton>(form, "Button8")->click();
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    }
    EXPECT_TRUE(Child<DbGrid>(form, "DBGrid1") == QApplication::focusWidget() ||
                Child<DbGrid>(form, "DBGrid1")->isAncestorOf(QApplication::focusWidget()));
    Alt(Qt::Key_D);
    EXPECT_TRUE(form.InTableMode());
    EXPECT_EQ(QApplication::focusWidget(), Child<DbGrid>(form, "DBGrid1"));
}

TEST_F(WindowTest, EditsCarryTheirCaptionsForScreenReaders) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1")});
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->accessibleName(),
              QStringLiteral("Empfänger: Name, Vorname/Firma"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->accessibleName(),
              QStringLiteral("Betrag: Euro, Cent"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->accessibleName(), QStringLiteral("Datum"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit11")->accessibleName(), QStringLiteral("Ident-Nr."));
    for (QLabel* label : form.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->accessibleName().contains(u'&')) << label->objectName().toStdString();
    }
    // The navigator's glyphs are spoken as what they do, and hint at it in German.
    QStringList spoken;
    for (int action = 0; action < DbNavigator::kActionCount; ++action) {
        QToolButton* button = Child<DbNavigator>(form, "DBNavigator1")
                                  ->Button(static_cast<DbNavigator::Action>(action));
        spoken << button->accessibleName();
        EXPECT_TRUE(button->toolTip().contains(
            action == DbNavigator::Refresh ? QStringLiteral("Daten") : QStringLiteral("Datensatz")))
            << button->toolTip().toStdString();
    }
    EXPECT_EQ(spoken, (QStringList{"Erster", "Vorheriger", "Nächster", "Letzter", "Einfügen",
                                   "Löschen", "Aktualisieren"}));
}

// The real input dialog keeps one size, as the old input box did: window
// managers then draw it whole, without a resize strip along its bottom.
// The journal list opens wide enough for every column.
TEST(QtDialogsTest, ListShowsEveryColumnWithoutScrolling) {
    QtDialogs dialogs;
    ListRequest list{
        QStringLiteral("Druckprotokoll"),
        QStringLiteral("Drucke:"),
        {QStringLiteral("Gedruckt am"), QStringLiteral("Betrag"), QStringLiteral("Datum"),
         QStringLiteral("Ziel"), QStringLiteral("Benutzer"), QStringLiteral("Rechner")},
        {}};
    for (int i = 0; i < 3; ++i) {
        list.rows.push_back({QStringLiteral("15.12.2026 10:42:00"), QStringLiteral("1.234,56 EUR"),
                             QStringLiteral("15.12.26"), QStringLiteral("Druckwarteschlange Nadel"),
                             QStringLiteral("buchhaltung"), QStringLiteral("buero-pc-03")});
    }
    bool scrolls = true;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* table = dialog->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        int needed = 0;
        for (int column = 0; column < table->columnCount() - 1; ++column) {
            needed += table->columnWidth(column);
        }
        needed += table->horizontalHeader()->sectionSizeHint(table->columnCount() - 1);
        scrolls = table->horizontalScrollBar()->isVisible() || table->viewport()->width() < needed;
        static_cast<QDialog*>(dialog)->accept();
    });
    dialogs.ShowList(list);
    EXPECT_FALSE(scrolls);
}

TEST(QtDialogsTest, InputDialogHasAFixedSizeAndGermanButtons) {
    QtDialogs dialogs;
    QSize minimum, maximum;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        minimum = dialog->minimumSize();
        maximum = dialog->maximumSize();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            buttons << button->text();
        }
        static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(
        dialogs.AskText({QStringLiteral("Ident suchen"),
                         QStringLiteral("Ident suchen: Volle Ident "), QStringLiteral("Eingabe")}),
        std::nullopt);
    EXPECT_FALSE(minimum.isEmpty());
    EXPECT_EQ(minimum, maximum);
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("OK")}));
}

// The stamp is the German short date whatever LANG says; a German-speaking
// locale writes it itself.
TEST(ClockTest, TheDateStampIsGermanWhateverTheLocale) {
    const QDate day(2026, 12, 5);
    const QLocale locales[] = {
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::German, QLocale::Austria),
        QLocale(QLocale::German, QLocale::Switzerland),
        QLocale::c(),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Japanese, QLocale::Japan),
    };
    for (const QLocale& locale : locales) {
        const FixedClock clock(day, locale);
        Clock::SetCurrent(&clock);
        EXPECT_EQ(TForm1::Today(), QStringLiteral("05.12.26")) << locale.name().toStdString();
    }
    Clock::SetCurrent(nullptr);
}

// The table view's model says exactly what changed, and Qt's own model
// checker finds nothing wrong with it along the way.
TEST(PaymentTableModelTest, ReportsExactlyWhatChanged) {
    QTemporaryDir tmp;
    WriteStore(tmp.path(),
               {Payee("Abel", "1"), Payee("Berg", "2"), Payee("Claus", "3"), Payee("Dora", "4")});
    PaymentTable table;
    table.Open(tmp.path());
    PaymentTableModel model(table, nullptr);

    static QStringList complaints;
    complaints.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg) {
                complaints << message;
            }
        });
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    auto counts = [&] {
        return std::vector<qsizetype>{changed.count(), inserted.count(), removed.count(),
                                      moved.count(), reset.count()};
    };
    auto clear = [&] {
        for (QSignalSpy* spy : {&changed, &inserted, &removed, &moved, &reset}) {
            spy->clear();
        }
    };
    auto name_at = [&](int row) {
        return model.data(model.index(row, 0), Qt::DisplayRole).toString();
    };

    // Typing into a record and saving it: that row, nothing else.
    table.MoveTo(1);
    table.Edit();
    table.SetField(PaymentField::Betrag, QStringLiteral("5,00"));
    table.CommitAndReload();
    EXPECT_EQ(counts(), (std::vector<qsizetype>{2, 0, 0, 0, 0}));
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1, 4), Qt::DisplayRole).toString(), QStringLiteral("5,00"));
    clear();

    // Nothing pending and nobody else wrote: nothing at all.
    table.CommitAndReload();
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 0, 0, 0}));

    // A new name that sorts elsewhere in the name ordering: one move.
    table.SelectIndex(QStringLiteral("IName"));
    EXPECT_EQ(reset.count(), 1);
    clear();
    table.First();
    table.Edit();
    table.SetField(PaymentField::Emp_Name, QStringLiteral("Zander"));
    table.CommitAndReload();
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(name_at(3), QStringLiteral("Zander"));
    clear();

    // Insert and delete: one row each, where it lands and where it was.
    table.Insert();
    table.SetField(PaymentField::Emp_Name, QStringLiteral("Cäsar"));
    table.CommitAndReload();
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.last().at(1).toInt(), 1);  // Berg, Cäsar, Claus: ä sorts as a
    EXPECT_EQ(name_at(1), QStringLiteral("Cäsar"));
    table.MoveTo(0);
    table.Delete();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.last().at(1).toInt(), 0);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(reset.count(), 0);
    clear();

    // Another program's change: read again, as a whole.
    ExecOnStore(tmp.path(), QStringLiteral("INSERT INTO DATEN (Emp_Name) VALUES ('Emil')"));
    table.CommitAndReload();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 5);

    qInstallMessageHandler(previous);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(u'\n').toStdString();
}

TEST(GermanQtTexts, QtsOwnTextsAreGerman) {
    ASSERT_TRUE(InstallGermanQtTexts(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"),
              QStringLiteral("Alles auswählen"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              QStringLiteral("Datei&name:"));
}

TEST_F(WindowTest, EndAndClosingTheWindowBothSave) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1")});
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit1"), QStringLiteral("X"));
    Child<QPushButton>(form, "Button2")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Emp_Name], QStringLiteral("X"));

    form.show();
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("7,00"));
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("7,00"));
}

TEST_F(WindowTest, ARecordBeingEditedAtAnotherWorkstationTakesNoKeystroke) {
    PrivatePostgres server;
    ASSERT_TRUE(server.Running()) << server.Failure().toStdString();
    const QString uri = server.Uri(QStringLiteral("fenster"));
    CreateServerStore(uri);
    OpenStore(uri)->Insert(Payee("Abel", "1"));
    WriteIni(uri);
    PaymentTable elsewhere;
    elsewhere.Open(uri);
    elsewhere.Edit();

    TForm1& form = Start(std::nullopt);
    DbEdit* name = Child<DbEdit>(form, "DBEdit1");
    ASSERT_EQ(name->text(), QStringLiteral("Abel"));
    QString shown_with_the_message;
    dialogs_.on_ask = [&] { shown_with_the_message = name->text(); };
    QTest::keyClicks(name, QStringLiteral("X"));
    dialogs_.on_ask = nullptr;
    EXPECT_EQ(shown_with_the_message, QStringLiteral("Abel"));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].text,
              QStringLiteral("Der Datensatz wird an einem anderen Arbeitsplatz bearbeitet."));
    EXPECT_EQ(name->text(), QStringLiteral("Abel"));
    EXPECT_EQ(form.Table().State(), RecordState::Browsing);

    // Once the other workstation has saved, typing goes in.
    elsewhere.CommitAndReload();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("X"));
    EXPECT_EQ(form.Table().State(), RecordState::Editing);
    EXPECT_EQ(form.Table().Field(PaymentField::Emp_Name), name->text());
    EXPECT_TRUE(form.close());
    form_.reset();
}

// The print journal as another program reads it: one row per print, oldest first.
std::vector<QStringList> JournalRows(const QString& directory) {
    OtherProgram reader(StoreFilePath(directory));
    // The journal table is made with the first print.
    if (reader.Rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'DRUCKPROTOKOLL'"))
            .empty()) {
        return {};
    }
    return reader.Rows(
        QStringLiteral("SELECT Zeit_Lokal, DatenRowId, Ident, Emp_Name, Betrag, Leer, Ziel, SHA256 "
                       "FROM DRUCKPROTOKOLL ORDER BY rowid"));
}

TEST_F(WindowTest, EveryWholePrintIsJournaledAndAnOrderPrintedBeforeIsAskedAbout) {
    PaymentRecord order = Payee("Abel", "17", "1234,56");
    order[PaymentField::Leer] = QStringLiteral("15.12.26");
    TForm1& form = Start(std::vector<PaymentRecord>{order, Payee("Berg", "18", "5,00")});
    EXPECT_TRUE(JournalRows(path("daten")).empty());  // no journal before the first print

    Child<QPushButton>(form, "Button1")->click();
    const QByteArray printed = ReadFileBytes(printer());
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_TRUE(dialogs_.asked.empty());
    std::vector<QStringList> journal = JournalRows(path("daten"));
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(
        journal[0],
        (QStringList{"15.12.2026 10:42:00", "1", "17", "Abel", "1234,56", "15.12.26", printer(),
                     QString::fromLatin1(
                         QCryptographicHash::hash(printed, QCryptographicHash::Sha256).toHex())}));

    // Again: asked first; "Nein", the default, prints nothing.
    QFile::remove(printer());
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits gedruckt"));
    EXPECT_EQ(dialogs_.asked[0].text,
              QStringLiteral("Diese Anordnung (Ident 17, 1.234,56 EUR, Datum 15.12.26) wurde am "
                             "15.12.2026 um 10:42 bereits gedruckt. Nochmals drucken?"));
    EXPECT_FALSE(QFile::exists(printer()));
    EXPECT_EQ(JournalRows(path("daten")).size(), 1u);

    // "Ja" prints it again, and the journal says so.
    dialogs_.yes_no = {true};
    Child<QPushButton>(form, "Button1")->click();
    EXPECT_EQ(ReadFileBytes(printer()), printed);
    EXPECT_EQ(JournalRows(path("daten")).size(), 2u);

    // A corrected amount is the same order: the forms printed may be at
    // the bank already, and the question names what went out.
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    Child<DbEdit>(form, "DBEdit5")->selectAll();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("1234,57"));
    const size_t asked = dialogs_.asked.size();
    QFile::remove(printer());
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), asked + 1);
    EXPECT_EQ(dialogs_.asked.back().text,
              QStringLiteral("Ident 17 wurde am 15.12.2026 um 10:42 mit 1.234,56 EUR (Datum "
                             "15.12.26) bereits gedruckt. Seither geändert: Betrag 1.234,56 EUR "
                             "→ 1.234,57 EUR. Nochmals drucken?"));
    EXPECT_FALSE(QFile::exists(printer()));
    dialogs_.yes_no = {true};
    Child<QPushButton>(form, "Button1")->click();
    EXPECT_EQ(JournalRows(path("daten")).size(), 3u);
    // The typing was saved before it was printed.
    EXPECT_TRUE(ReadFileBytes(printer()).contains("1234,57"));
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("1234,57"));

    // Alt+P lists the current record's prints, newest first.
    Alt(Qt::Key_P);
    ASSERT_EQ(dialogs_.lists.size(), 1u);
    const ListRequest& list = dialogs_.lists[0];
    EXPECT_EQ(list.caption, QStringLiteral("Druckprotokoll"));
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0][1], QStringLiteral("1.234,57 EUR"));
    EXPECT_EQ(list.rows[2][1], QStringLiteral("1.234,56 EUR"));
    EXPECT_EQ(list.rows[0][3], printer());
}

// Alt+S writes the current order into a SEPA file the user names; the
// journal then guards printing it, and exporting it again, in the window.
TEST_F(WindowTest, AltSWritesTheOrderIntoASepaFileAndTheJournalGuardsIt) {
    PaymentRecord order = Payee("Jürgen Weiß", "17", "1234,56");
    order[PaymentField::Emp_Konto] = QStringLiteral("DE89 3704 0044 0532 0130 00");
    order[PaymentField::Inhaber] = QStringLiteral("Büro Nord");
    order[PaymentField::Konto] = QStringLiteral("DE02120300000000202051");
    order[PaymentField::Leer] = QStringLiteral("15.12.26");
    TForm1& form = Start(std::vector<PaymentRecord>{order});
    Child<DbEdit>(form, "DBEdit7")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit7"), QStringLiteral("Miete"));

    dialogs_.save_as = path("miete");  // ".xml" is added
    Alt(Qt::Key_S);
    const QByteArray xml = ReadFileBytes(path("miete.xml"));
    EXPECT_TRUE(xml.contains("<Ustrd>Miete</Ustrd>")) << xml.toStdString();  // saved first
    EXPECT_TRUE(xml.contains("<Nm>Juergen Weiss</Nm>"));
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Als SEPA-Datei speichern"));
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("SEPA-Datei"));
    EXPECT_TRUE(dialogs_.asked[1].text.startsWith(
        QStringLiteral("SEPA-Datei %1 geschrieben: 1 Überweisung über zusammen 1.234,56 EUR")
            .arg(path("miete.xml"))))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_TRUE(dialogs_.asked[1].text.contains(
        QStringLiteral("Empfänger: „Jürgen Weiß“ wird „Juergen Weiss“")));

    // Printing it now asks first; "Nein" prints nothing.
    dialogs_.asked.clear();
    Alt(Qt::Key_D);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits als SEPA-Datei ausgegeben"));
    EXPECT_FALSE(QFile::exists(printer()));

    // So does a second file; "Nein" writes none.
    dialogs_.asked.clear();
    dialogs_.save_as = path("zwei.xml");
    Alt(Qt::Key_S);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Bereits als SEPA-Datei ausgegeben"));
    EXPECT_FALSE(QFile::exists(path("zwei.xml")));

    // An order that cannot go into a file says why, and nothing is written.
    dialogs_.asked.clear();
    Child<DbEdit>(form, "DBEdit9")->setFocus();
    Child<DbEdit>(form, "DBEdit9")->selectAll();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit9"), QStringLiteral("9876543"));
    Alt(Qt::Key_S);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].icon, MessageIcon::Critical);
    EXPECT_TRUE(dialogs_.asked[1].text.contains(
        QStringLiteral("Konto-Nr. des Kontoinhabers „9876543“ ist keine IBAN")))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_FALSE(QFile::exists(path("zwei.xml")));
}

// Alt+K reads the bank's statement: the order's SEPA transfer is booked, Alt+P
// says so, and the question before printing it names the booking.
TEST_F(WindowTest, AltKReadsTheBanksStatementAndAltPShowsTheBooking) {
    PaymentRecord order = Payee("Abel", "17", "1234,56");
    order[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
    order[PaymentField::Inhaber] = QStringLiteral("Büro Nord");
    order[PaymentField::Konto] = QStringLiteral("DE02120300000000202051");
    order[PaymentField::Leer] = QStringLiteral("15.12.26");
    Start(std::vector<PaymentRecord>{order});
    dialogs_.save_as = path("abel.xml");
    Alt(Qt::Key_S);
    const QByteArray sent = ReadFileBytes(path("abel.xml"));
    const QRegularExpression instruction(QStringLiteral("<InstrId>([^<]+)</InstrId>"));
    const QString id = instruction.match(QString::fromUtf8(sent)).captured(1);
    ASSERT_FALSE(id.isEmpty());
    QFile statement(path("auszug.xml"));
    ASSERT_TRUE(statement.open(QIODevice::WriteOnly));
    statement.write(
        QStringLiteral("<?xml version=\"1.0\"?><Document "
                       "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt>"
                       "<GrpHdr><MsgId>A</MsgId><CreDtTm>2026-12-17T18:00:00</CreDtTm></GrpHdr>"
                       "<Stmt><Id>A-1</Id><Acct><Id><IBAN>DE02120300000000202051</IBAN></Id>"
                       "</Acct><Ntry><Amt Ccy=\"EUR\">1234.56</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
                       "<Sts><Cd>BOOK</Cd></Sts><BookgDt><Dt>2026-12-17</Dt></BookgDt>"
                       "<AcctSvcrRef>R1</AcctSvcrRef><BkTxCd/><NtryDtls><TxDtls><Refs><InstrId>%1"
                       "</InstrId></Refs></TxDtls></NtryDtls></Ntry></Stmt></BkToCstmrStmt>"
                       "</Document>")
            .arg(id)
            .toUtf8());
    statement.close();

    dialogs_.asked.clear();
    dialogs_.open_file = path("auszug.xml");
    Alt(Qt::Key_K);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Kontoauszug"));
    EXPECT_TRUE(dialogs_.asked[1].text.contains(QStringLiteral("Neu zugeordnet: 1 gebucht")))
        << dialogs_.asked[1].text.toStdString();

    Alt(Qt::Key_P);
    ASSERT_EQ(dialogs_.lists.size(), 1u);
    EXPECT_EQ(dialogs_.lists[0].headers[4], QStringLiteral("Bank"));
    EXPECT_EQ(dialogs_.lists[0].rows[0][4], QStringLiteral("gebucht 17.12.2026"));

    dialogs_.asked.clear();
    Alt(Qt::Key_D);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits gebucht"));
    EXPECT_TRUE(dialogs_.asked[0].text.endsWith(
        QStringLiteral("laut Kontoauszug am 17.12.2026 gebucht. Trotzdem nochmals drucken?")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(printer()));
}

// On a table file there is no release by a second person: Alt+F says so,
// the title stays as it was, and printing needs none.
TEST_F(WindowTest, AltFOnATableFileSaysThereIsNoReleaseToGive) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "17", "5,00")});
    Alt(Qt::Key_F);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Freigabe"));
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("verlangt keine Freigabe")));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Auszahlungsanordnung drucken mit Druckerfont"));
    Alt(Qt::Key_D);
    EXPECT_TRUE(QFile::exists(printer()));
}

// Alt+G reads an invoice's GiroCode into a new order for the user to
// complete; Alt+Q shows the current order's code, and says when the journal
// holds the order.
TEST_F(WindowTest, GiroCodesComeInWithAltGAndShowWithAltQ) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    PaymentRecord invoice = Payee("Stadtwerke", "", "318,40");
    invoice[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
    invoice[PaymentField::Emp_Bankleitz] = QStringLiteral("COBADEFFXXX");
    invoice[PaymentField::Zweck] = QStringLiteral("Strom Dezember");
    QString reason;
    const QByteArray payload = GiroCodePayload(invoice, &reason);
    ASSERT_TRUE(QrCodeImage(payload, 4).save(path("rechnung.png")));

    dialogs_.open_file = path("rechnung.png");
    Alt(Qt::Key_G);
    EXPECT_EQ(form.Table().State(), RecordState::Inserting);
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Stadtwerke"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit2")->text(), QStringLiteral("DE89370400440532013000"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit3")->text(), QStringLiteral("COBADEFFXXX"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->text(), QStringLiteral("318,40"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit7")->text(), QStringLiteral("Strom Dezember"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->text(), TForm1::Today());
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit8"));
    // The user completes it and moves on: saved.
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit8"), QStringLiteral("Buero"));
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 2u);

    // Two codes on one page: the user picks one.
    PaymentRecord other = invoice;
    other[PaymentField::Emp_Name] = QStringLiteral("Gaswerke");
    QImage page(1000, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(20, 20, QrCodeImage(payload, 4));
        painter.drawImage(520, 20, QrCodeImage(GiroCodePayload(other, &reason), 4));
    }
    ASSERT_TRUE(page.save(path("zwei.png")));
    dialogs_.asked.clear();
    dialogs_.open_file = path("zwei.png");
    dialogs_.choices = {1};
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Mehrere GiroCodes"));
    const QString chosen = form.Table().Field(PaymentField::Emp_Name);
    EXPECT_TRUE(chosen == QStringLiteral("Stadtwerke") || chosen == QStringLiteral("Gaswerke"));
    EXPECT_EQ(form.Table().State(), RecordState::Inserting);
    // "Abbrechen" would have inserted nothing; this one goes, as the user leaves it.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 3u);

    // A picture without a code: said, and nothing inserted.
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(path("leer.png")));
    dialogs_.asked.clear();
    dialogs_.open_file = path("leer.png");
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 2u);  // the file dialog, then the message
    EXPECT_TRUE(dialogs_.asked[1].text.contains(QStringLiteral("kein GiroCode zu finden")))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_EQ(form.Table().State(), RecordState::Browsing);
    EXPECT_EQ(ReadStore(path("daten")).size(), 3u);

    // Abel's order has no IBAN: no code, with the reason.
    const auto go_to = [&](const QString& name) {
        Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
        while (form.Table().Field(PaymentField::Emp_Name) != name && !form.Table().AtEnd()) {
            Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Next)->click();
        }
        ASSERT_EQ(form.Table().Field(PaymentField::Emp_Name), name);
    };
    go_to(QStringLiteral("Abel"));
    dialogs_.asked.clear();
    Alt(Qt::Key_Q);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("ist keine IBAN")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_TRUE(dialogs_.images.empty());

    // The Stadtwerke order, printed before: its code is a second payment,
    // asked about like a second form ("Nein" the default), and once shown
    // it is in the journal.
    go_to(QStringLiteral("Stadtwerke"));
    Child<QPushButton>(form, "Button1")->click();
    dialogs_.asked.clear();
    Alt(Qt::Key_Q);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits gedruckt"));
    EXPECT_TRUE(dialogs_.asked[0].text.endsWith(
        QStringLiteral("bereits gedruckt. Nochmals als GiroCode ausgeben?")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_TRUE(dialogs_.images.empty());
    dialogs_.yes_no = {true};
    Alt(Qt::Key_Q);
    ASSERT_EQ(dialogs_.images.size(), 1u);
    const ImageRequest& shown = dialogs_.images[0];
    EXPECT_EQ(shown.text, QString::fromUtf8(payload));
    EXPECT_FALSE(QImage::fromData(shown.png, "PNG").isNull());
    EXPECT_TRUE(shown.note.contains(QStringLiteral("im Druckprotokoll vermerkt")))
        << shown.note.toStdString();
    const std::vector<QStringList> outputs =
        OtherProgram(StoreFilePath(path("daten")))
            .Rows(QStringLiteral("SELECT Art, Ziel, Stand FROM DRUCKPROTOKOLL ORDER BY rowid"));
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs.back(), (QStringList{"GiroCode", "GiroCode am Bildschirm", "fertig"}));
    // The next code asks again, now naming the code.
    dialogs_.asked.clear();
    Alt(Qt::Key_Q);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits als GiroCode ausgegeben"));
}

// Alt+U: the orders of a day into one SEPA file, from the window. The
// dialog lists which orders go in and why the others stay out; the file
// is written as the command line writes it.
TEST_F(WindowTest, AltUWritesTheOrdersOfADayAndSaysWhichStayOut) {
    const auto order = [](const char* name, const char* ident, const char* konto,
                          const char* leer) {
        PaymentRecord o = Payee(name, ident, "10,00");
        o[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
        o[PaymentField::Inhaber] = QStringLiteral("Büro Nord");
        o[PaymentField::Konto] = QString::fromUtf8(konto);
        o[PaymentField::Leer] = QString::fromUtf8(leer);
        return o;
    };
    TForm1& form =
        Start(std::vector<PaymentRecord>{order("Abel", "1", "DE02120300000000202051", "15.12.26"),
                                         order("Berg", "2", "9876543", "15.12.26"),
                                         order("Claus", "3", "DE02120300000000202051", "15.12.26"),
                                         order("Dora", "4", "DE02120300000000202051", "16.12.26")});
    (void)form;
    dialogs_.sepa_day = SepaDayChoice{QDate(2026, 12, 15), std::nullopt, path("tag")};
    dialogs_.yes_no = {true};  // without Berg
    Alt(Qt::Key_U);
    ASSERT_TRUE(dialogs_.sepa_day_request);
    EXPECT_EQ(dialogs_.sepa_day_request->date, QDate(2026, 12, 15));  // today
    ASSERT_EQ(dialogs_.sepa_day_preview.size(), 3u);
    int left_out = 0;
    for (const SepaDayRow& row : dialogs_.sepa_day_preview) {
        if (!row.refusal.isEmpty()) {
            ++left_out;
            EXPECT_EQ(row.name, QStringLiteral("Berg"));
            EXPECT_TRUE(row.refusal.contains(QStringLiteral("ist keine IBAN")))
                << row.refusal.toStdString();
        }
    }
    EXPECT_EQ(left_out, 1);
    const QByteArray xml = ReadFileBytes(path("tag.xml"));
    EXPECT_EQ(xml.count("<CdtTrfTxInf>"), 2) << xml.toStdString();
    EXPECT_EQ(dialogs_.asked.back().caption, QStringLiteral("SEPA-Datei"));
    EXPECT_TRUE(dialogs_.asked.back().text.contains(QStringLiteral("2 Überweisungen")))
        << dialogs_.asked.back().text.toStdString();

    // The real dialog shows the same, and follows the date chosen.
    std::vector<QDate> asked_for;
    SepaDayRequest request = *dialogs_.sepa_day_request;
    const auto preview = request.preview;
    request.preview = [&](QDate date, std::optional<QDate> execution) {
        asked_for.push_back(date);
        return preview(date, execution);
    };
    SepaDayDialog dialog(request, nullptr);
    EXPECT_EQ(Child<QTreeWidget>(dialog, "Anordnungen")->topLevelItemCount(), 3);
    EXPECT_EQ(Child<QLabel>(dialog, "Summe")->text(),
              QStringLiteral("2 von 3 Anordnungen kommen in die Datei; die übrigen bleiben "
                             "draußen (Grund in der letzten Spalte)."));
    Child<QDateEdit>(dialog, "Datum")->setDate(QDate(2026, 12, 16));
    EXPECT_EQ(asked_for.back(), QDate(2026, 12, 16));
    EXPECT_EQ(Child<QTreeWidget>(dialog, "Anordnungen")->topLevelItemCount(), 1);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "Datei")
                    ->text()
                    .endsWith(QStringLiteral("Ueberweisungen-2026-12-16.xml")));
    EXPECT_EQ(dialog.Choice().date, QDate(2026, 12, 16));
}

// F1 opens the help beside the form, once; the form does not move.
TEST_F(WindowTest, F1OpensTheHelpInGerman) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    const QRect before = form.geometry();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QTest::keyClick(&form, Qt::Key_F1);
    const QList<HelpWindow*> open = form.findChildren<HelpWindow*>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.front()->isVisible());
    const QString text = Child<QTextBrowser>(*open.front(), "HilfeText")->toPlainText();
    for (const char* part : {"Alt+D", "Alt+T", "Alt+E", "Alt+A", "Alt+B", "Alt+N", "Alt+I", "Alt+U",
                             "Alt+O", "Alt+G", "~/.pgpass", "Druckprotokoll"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
    EXPECT_EQ(form.geometry(), before);
}

// Alt+O: the settings dialog writes the user's Ueberw.Ini, keeping its
// comments, its other keys and its character set, asks first when the file
// was written by hand, and the change counts at once: the next print goes
// to the new printer, a new folder's table is opened.
TEST_F(WindowTest, AltOChangesTheSettingsAtOnceAndKeepsTheFile) {
    const QString ini = path("config") + QStringLiteral("/Ueberw.Ini");
    const QByteArray by_hand =
        "; Drucker im B\xFCro\r\n[Configuration]\r\nDatenPath=" + path("daten").toUtf8() +
        "\r\nFremd=1\r\n[Drucker]\r\n"
        "Druckerschnitt=" +
        printer().toUtf8() + "\r\n";
    ASSERT_TRUE(WriteFileBytes(ini, by_hand));
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    dialogs_.settings_change = [&](SettingsRequest& values) {
        values.values.Druckerschnitt = path("neu.prn");
        values.values.VersatzRechts = 15;
    };
    dialogs_.yes_no = {true};
    Alt(Qt::Key_O);
    ASSERT_TRUE(dialogs_.settings_shown);
    EXPECT_EQ(dialogs_.settings_shown->values.Druckerschnitt, printer());
    EXPECT_EQ(dialogs_.settings_shown->file, ini);
    ASSERT_GE(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Einstellungen ändern"));
    const QByteArray written = ReadFileBytes(ini);
    EXPECT_TRUE(written.startsWith("; Einstellungen von ueberweis")) << written.toStdString();
    EXPECT_TRUE(
        written.contains("; Drucker im B\xFC"
                         "ro\r\n"))  // Windows-1252 still
        << written.toHex().toStdString();
    EXPECT_TRUE(written.contains("Fremd=1\r\n"));
    EXPECT_TRUE(written.contains("Druckerschnitt=" + path("neu.prn").toUtf8()));
    EXPECT_TRUE(written.contains("VersatzRechts=15"));
    EXPECT_FALSE(written.contains("Nadeln"));  // what was not changed is not written
    Alt(Qt::Key_D);
    EXPECT_TRUE(QFile::exists(path("neu.prn")));
    EXPECT_FALSE(QFile::exists(printer()));

    // Written by the program now: no question. Another folder with a table
    // is opened at once.
    WriteStore(path("andere"), {Payee("Zeller", "9", "1,00")});
    dialogs_ = {};
    dialogs_.settings_change = [&](SettingsRequest& values) {
        values.values.DatenPath = path("andere");
    };
    Alt(Qt::Key_O);
    EXPECT_EQ(dialogs_.asked.back().caption, QStringLiteral("Einstellungen"));
    EXPECT_TRUE(dialogs_.asked.back().text.contains(path("andere")))
        << dialogs_.asked.back().text.toStdString();
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Zeller"));
    EXPECT_EQ(LoadSettings().DatenPath, path("andere"));

    // A folder without a table gets one only when the user says so.
    dialogs_ = {};
    dialogs_.settings_change = [&](SettingsRequest& values) {
        values.values.DatenPath = path("leer");
    };
    Alt(Qt::Key_O);
    EXPECT_TRUE(dialogs_.asked.back().text.contains(QStringLiteral("nicht gespeichert")));
    EXPECT_EQ(LoadSettings().DatenPath, path("andere"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Zeller"));

    // A password never reaches the file: the address is refused first.
    const QByteArray kept = ReadFileBytes(ini);
    dialogs_ = {};
    dialogs_.settings_change = [&](SettingsRequest& values) {
        values.values.DatenPath = QStringLiteral("postgresql://buero:geheim@localhost/ueberweis");
    };
    Alt(Qt::Key_O);
    EXPECT_TRUE(dialogs_.asked.back().text.contains(
        QStringLiteral("Kennwort gehört in die Datei ~/.pgpass")))
        << dialogs_.asked.back().text.toStdString();
    EXPECT_EQ(ReadFileBytes(ini), kept);

    // The real dialog gives back what it shows.
    SettingsRequest shown = *dialogs_.settings_shown;
    shown.queues = {QStringLiteral("buero")};
    SettingsDialog dialog(shown, nullptr);
    Child<QComboBox>(dialog, "Druckerschnitt")->setCurrentText(QStringLiteral("buero"));
    Child<QSpinBox>(dialog, "VersatzUnten")->setValue(-20);
    Child<QComboBox>(dialog, "Nadeln")->setCurrentText(QStringLiteral("9"));
    const Settings values = dialog.Values().values;
    EXPECT_EQ(values.Druckerschnitt, QStringLiteral("buero"));
    EXPECT_EQ(values.VersatzUnten, -20);
    EXPECT_EQ(values.Nadeln, 9);
    EXPECT_EQ(values.VersatzRechts, 15);
    EXPECT_EQ(values.DatenPath, path("andere"));
}

// A key in the wrong section is not read; the start says so, once.
TEST_F(WindowTest, AKeyInTheWrongSectionIsReportedAtStart) {
    ASSERT_TRUE(WriteFileBytes(path("config") + QStringLiteral("/Ueberw.Ini"),
                               "[Configuration]\nDatenPath=" + path("daten").toUtf8() +
                                   "\nDruckerschnitt=" + printer().toUtf8() + "\n"));
    Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_TRUE(dialogs_.asked[0].text.contains(
        QStringLiteral("Druckerschnitt steht im Abschnitt [Configuration], gehört aber in "
                       "[Drucker]")))
        << dialogs_.asked[0].text.toStdString();
}

// "Rechnung lesen" (Alt+G) takes an e-invoice's XML as it takes a GiroCode:
// the order stands in the edits, unsaved; a direct-debit invoice is refused
// with its reason, nothing inserted, and the window goes on.
TEST_F(WindowTest, AltGReadsAnEInvoiceAndRefusesADirectDebitOne) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    InvoiceFields fields;
    fields.payee = QStringLiteral("Inkasso Nord GmbH");
    ASSERT_TRUE(WriteFileBytes(path("rechnung.xml"), CiiInvoice(fields)));
    dialogs_.open_file = path("rechnung.xml");
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Rechnung lesen"));
    EXPECT_EQ(form.Table().State(), RecordState::Inserting);
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Inkasso Nord GmbH"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit2")->text(), QStringLiteral("DE02120300000000202051"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit7")->text(),
              QStringLiteral("Rechnung R-2026-0815 vom 01.12.2026, fällig 31.12.2026"));
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit8"));
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit8"), QStringLiteral("Buero"));
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 2u);

    InvoiceFields debit;
    debit.number = QStringLiteral("LS-1");
    debit.means[0].code = QStringLiteral("59");
    ASSERT_TRUE(WriteFileBytes(path("lastschrift.xml"), UblInvoice(debit)));
    dialogs_.asked.clear();
    dialogs_.open_file = path("lastschrift.xml");
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].text,
              QStringLiteral("Diese Rechnung wird per Lastschrift eingezogen, nicht überweisen. "
                             "Es wurde nichts eingefügt."));
    EXPECT_EQ(form.Table().State(), RecordState::Browsing);
    EXPECT_EQ(ReadStore(path("daten")).size(), 2u);

    // A file made to harm is refused by the reader; the window goes on.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'k'; ++c) {
        laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + char(c - 1) + ";" +
                  QByteArray("&") + char(c - 1) + ";\">";
    }
    laughs += "]>\n<Invoice>&k;</Invoice>\n";
    ASSERT_TRUE(WriteFileBytes(path("boese.xml"), laughs));
    dialogs_.asked.clear();
    dialogs_.open_file = path("boese.xml");
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_TRUE(dialogs_.asked[1].text.contains(QStringLiteral("DTD")))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_TRUE(form.isVisible());
    dialogs_.asked.clear();
    dialogs_.open_file = path("rechnung.xml");
    dialogs_.choices = {0};  // the same invoice once more: yes
    Alt(Qt::Key_G);
    EXPECT_EQ(form.Table().State(), RecordState::Inserting);
}

TEST_F(WindowTest, NoJournalForAFormNotPrintedAndNoFormWithoutItsEntry) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "12x,00")});
    Child<QPushButton>(form, "Button1")->click();  // an unfit amount: a warning
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Warnung"));
    EXPECT_TRUE(JournalRows(path("daten")).empty());

    // An output that fails: an error, and no journal.
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    Child<DbEdit>(form, "DBEdit5")->selectAll();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("12,00"));
    const QString missing_folder = path("fehlt/drucker.prn");
    EXPECT_TRUE(form.close());  // closing saves the amount
    form_.reset();
    QFile::remove(path("config") + QStringLiteral("/Ueberw.Ini"));
    {
        QFile ini(path("config") + QStringLiteral("/Ueberw.Ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Configuration]\nDatenPath=%1\n[Drucker]\nDruckerschnitt=%2\n")
                      .arg(path("daten"), missing_folder)
                      .toUtf8());
    }
    dialogs_.asked.clear();
    TForm1& again = Start(std::nullopt);
    Child<QPushButton>(again, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(JournalRows(path("daten")).empty());
    form_.reset();

    // A journal that refuses the entry: nothing is printed (it was printed
    // all the same before), and the error report says why.
    WriteIni(path("daten"));
    ExecOnStore(path("daten"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS DRUCKPROTOKOLL (Zeit_UTC, Zeit_Lokal, "
                               "DatenRowId, Ident, Emp_Name, Betrag, Leer, Ziel, Benutzer, "
                               "Rechner, SHA256, Stand)"));
    ExecOnStore(path("daten"), QStringLiteral("CREATE TRIGGER nein BEFORE INSERT ON DRUCKPROTOKOLL "
                                              "BEGIN SELECT RAISE(ABORT, 'nein'); END"));
    dialogs_.asked.clear();
    TForm1& third = Start(std::nullopt);
    Child<QPushButton>(third, "Button1")->click();
    EXPECT_FALSE(QFile::exists(printer()));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(dialogs_.asked[0].text.startsWith(
        QStringLiteral("Das Formular wurde nicht gedruckt, denn das Druckprotokoll ließ sich "
                       "nicht lesen oder schreiben: ")))
        << dialogs_.asked[0].text.toStdString();
}

TEST_F(WindowTest, AWrongIbanIsMarkedAsTypedAndNamedInTheReprintQuestion) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    DbEdit* account = Child<DbEdit>(form, "DBEdit2");
    DbEdit* bank = Child<DbEdit>(form, "DBEdit3");
    const QString untouched_sheet = account->styleSheet();

    account->setFocus();
    account->selectAll();
    QTest::keyClicks(account, QStringLiteral("DE89 3704 0044 0532 0130 01"));
    EXPECT_EQ(account->toolTip(), QStringLiteral("IBAN-Prüfziffer stimmt nicht"));
    EXPECT_NE(account->styleSheet(), untouched_sheet);
    // Never blocking: the text is in the record as typed.
    EXPECT_EQ(form.Table().Field(PaymentField::Emp_Konto),
              QStringLiteral("DE89 3704 0044 0532 0130 01"));

    bank->setFocus();
    bank->selectAll();
    QTest::keyClicks(bank, QStringLiteral("37040044"));  // an old bank code: left alone
    EXPECT_TRUE(bank->toolTip().isEmpty());
    EXPECT_EQ(bank->styleSheet(), untouched_sheet);

    Child<QPushButton>(form, "Button1")->click();  // the first print asks nothing
    EXPECT_TRUE(dialogs_.asked.empty());
    dialogs_.yes_no = {true};
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_TRUE(dialogs_.asked[0].text.startsWith(
        QStringLiteral("Diese Anordnung (Ident 1, 5,00 EUR, ohne Datum) wurde am 15.12.2026")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_TRUE(dialogs_.asked[0].text.endsWith(
        QStringLiteral("Nochmals drucken?\nKonto-Nr. des Empfängers: IBAN-Prüfziffer stimmt "
                       "nicht")))
        << dialogs_.asked[0].text.toStdString();

    // Mended, the mark goes and the edit looks as it did.
    account->setFocus();
    account->selectAll();
    QTest::keyClicks(account, QStringLiteral("DE89 3704 0044 0532 0130 00"));
    EXPECT_TRUE(account->toolTip().isEmpty());
    EXPECT_EQ(account->styleSheet(), untouched_sheet);
    QTest::keyClicks(account, QStringLiteral("0"));
    EXPECT_EQ(account->toolTip(), QStringLiteral("IBAN zu lang für DE: 22 Zeichen erwartet"));
}

// The amount is checked as typed as the IBAN is: a red frame and the form's
// rule with an example, never blocking; printing still warns as it did.
TEST_F(WindowTest, AnAmountTheFormCannotPrintIsMarkedAsTyped) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    DbEdit* amount = Child<DbEdit>(form, "DBEdit5");
    const QString untouched_sheet = amount->styleSheet();
    const QString hint = QStringLiteral("Betrag mit Komma und zwei Nachkommastellen, z. B. 12,50");
    const struct {
        const char* typed;
        bool marked;
    } cases[] = {{"12", true},     {"12,5", true},     {"12.5", true}, {"12,50 €", true},
                 {"12,50", false}, {"1234,56", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        amount->setFocus();
        amount->selectAll();
        amount->del();
        // (QTest types ASCII only: the euro sign comes as a key event of its own.)
        for (const QChar ch : QString::fromUtf8(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(amount, &press);
        }
        EXPECT_EQ(amount->toolTip(), c.marked ? hint : QString());
        EXPECT_EQ(amount->styleSheet() != untouched_sheet, c.marked);
        EXPECT_EQ(form.Table().Field(PaymentField::Betrag), QString::fromUtf8(c.typed));
    }
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("12,5"));
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Error at position: 2"));
}

// The navigator's insert puts the cursor into the payee's name, wherever it
// was, so that the name never lands in the ident.
TEST_F(WindowTest, InsertPutsTheCursorIntoThePayeesName) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    Child<DbEdit>(form, "DBEdit11")->setFocus();
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Insert)->click();
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit1"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Berg"));
    EXPECT_EQ(form.Table().Field(PaymentField::Emp_Name), QStringLiteral("Berg"));
    EXPECT_TRUE(form.Table().Field(PaymentField::Ident).isEmpty());
}

TEST_F(WindowTest, ClosingStaysOpenWhenTheTableRefusesTheChange) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1")});
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("9,99"));
    {
        OtherProgram locker(StoreFilePath(path("daten")));
        locker.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
        EXPECT_FALSE(form.close());
        locker.Exec(QStringLiteral("ROLLBACK"));
    }
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Critical);
    EXPECT_EQ(dialogs_.asked[0].caption, kApplicationTitle);
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("gesperrt")));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->text(), QStringLiteral("9,99"));
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("9,99"));
}

TEST_F(WindowTest, PrintingAnUnfitAmountWarnsAndPrintsNothing) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "12a4,00")});
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Warnung"));
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Error at position: 3"));
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(QFile::exists(printer()));
}

// A plain word names a print queue and nothing else: with the print service
// stopped (or the name mistyped) the form goes nowhere, the user is told, and
// the journal holds nothing.
TEST_F(WindowTest, APrintQueueThatIsNotThereIsNeverAFile) {
    qputenv("CUPS_SERVER", path("kein-druckdienst.sock").toUtf8());
    WriteStore(path("daten"), {Payee("Abel", "17", "5,00")});
    for (const char* queue : {"Nadel", "Nadl"}) {
        WriteIni(path("daten"), QString::fromLatin1(queue));
        TForm1& form = Start(std::nullopt);
        dialogs_.asked.clear();
        Child<QPushButton>(form, "Button1")->click();
        ASSERT_EQ(dialogs_.asked.size(), 1u) << queue;
        EXPECT_TRUE(dialogs_.asked[0].text.contains(
            QStringLiteral("in die Warteschlange „%1“ kann nicht gedruckt werden")
                .arg(QString::fromLatin1(queue))))
            << dialogs_.asked[0].text.toStdString();
        EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Critical);
        EXPECT_FALSE(QFile::exists(path(queue)));
        EXPECT_FALSE(QFile::exists(QDir::home().filePath(QString::fromLatin1(queue))));
        EXPECT_TRUE(JournalRows(path("daten")).empty());
        form_.reset();
    }
    qunsetenv("CUPS_SERVER");
}

// Another program saved a new amount while the user typed one: "Drucken"
// prints nothing, shows both values and asks; "Eingabe verwerfen" is the
// default and shows what is stored, "Meine Eingabe speichern" saves the
// typing.
TEST_F(WindowTest, AValueSavedElsewhereWhileTypingIsNeverOverwrittenUnseen) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "17", "5,00")});
    DbEdit* amount = Child<DbEdit>(form, "DBEdit5");
    for (const bool keep_mine : {false, true}) {
        SCOPED_TRACE(keep_mine ? "keep mine" : "discard");
        const QString elsewhere = keep_mine ? QStringLiteral("1,00") : QStringLiteral("999,99");
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("12,50"));
        ExecOnStore(path("daten"), QStringLiteral("UPDATE DATEN SET Betrag = '%1'").arg(elsewhere));
        dialogs_.asked.clear();
        dialogs_.choices.clear();
        if (keep_mine) {
            dialogs_.choices = {0};
        }
        Child<QPushButton>(form, "Button1")->click();
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Datensatz geändert"));
        EXPECT_TRUE(dialogs_.asked[0].text.contains(
            QStringLiteral("Betrag: dort gespeichert „%1“, hier eingegeben „12,50“")
                .arg(elsewhere)))
            << dialogs_.asked[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(printer()));
        EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag],
                  keep_mine ? QStringLiteral("12,50") : elsewhere);
        EXPECT_EQ(amount->text(), keep_mine ? QStringLiteral("12,50") : elsewhere);
    }
}

TEST_F(WindowTest, ListWritesLISTETXTAfterItsNotice) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Berg", "2"), Payee("Abel", "1")});
    Child<QPushButton>(form, "Button7")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Meldungsfenster"));
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::None);
    // It names the real folder and what opens each file.
    EXPECT_TRUE(dialogs_.asked[0].text.startsWith(
        QStringLiteral("Es werden die Dateien Liste.txt und Liste.csv im Ordner %1 erstellt.")
            .arg(tmp_.path())))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_TRUE(dialogs_.asked[0].text.contains(
        QStringLiteral("Zeichensatz „Westeuropäisch (DOS/OS2-437)“, Feste Breite")));
    EXPECT_FALSE(dialogs_.asked[0].text.contains(QStringLiteral("ANSI")));
    const QByteArray list = ReadFileBytes(path("Liste.txt"));
    EXPECT_EQ(list, "Abel" + QByteArray(52, ' ') + " | " + QByteArray(10, ' ') + " | 123" +
                        QByteArray(10, ' ') + " | 1\r\n" + "Berg" + QByteArray(52, ' ') + " | " +
                        QByteArray(10, ' ') + " | 123" + QByteArray(10, ' ') + " | 2\r\n");
    EXPECT_TRUE(ReadFileBytes(path("Liste.csv"))
                    .startsWith("\xEF\xBB\xBF"
                                "Empfänger;"));
    EXPECT_EQ(ReadFileBytes(path("Liste.csv")).count('\n'), 3);
    // The order the clerk was on stays current, so that Drucken prints it
    // (the old program left the last one current).
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Abel"));
}

// A folder the settings name that is not there (a share not mounted) gets
// no table unless the user insists: "Neue Tabelle" asks once more, "Nein"
// the default, and the dialog comes back. An existing empty folder is a
// plain first start.
TEST_F(WindowTest, AMissingConfiguredFolderGetsNoTableUnlessTheUserInsists) {
    dialogs_.first_start = {FirstStartChoice::NewTable, FirstStartChoice::WithoutTable};
    TForm1& form = Start(std::nullopt);
    ASSERT_EQ(dialogs_.first_start_requests.size(), 2u);
    EXPECT_TRUE(dialogs_.first_start_requests[0].folder_missing);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Neue Tabelle"));
    EXPECT_FALSE(QFileInfo::exists(path("daten")));
    EXPECT_FALSE(form.Table().IsOpen());

    dialogs_ = {};
    dialogs_.first_start = {FirstStartChoice::NewTable};
    dialogs_.yes_no = {true};
    EXPECT_TRUE(Start(std::nullopt).Table().IsOpen());
    EXPECT_TRUE(QFile::exists(StoreFilePath(path("daten"))));

    QFile::remove(StoreFilePath(path("daten")));
    dialogs_ = {};
    dialogs_.first_start = {FirstStartChoice::NewTable};
    EXPECT_TRUE(Start(std::nullopt).Table().IsOpen());
    EXPECT_FALSE(dialogs_.first_start_requests[0].folder_missing);
    EXPECT_TRUE(dialogs_.asked.empty());
}

// Going on without a table opens the window all the same: every command that
// needs the table says it is closed, and Ende still ends the program.
TEST_F(WindowTest, WithoutATableTheWindowStillOpensAndEndEnds) {
    TForm1& form = Start(std::nullopt);
    ASSERT_EQ(dialogs_.first_start_requests.size(), 1u);
    // The folder the settings name is not there: said, with where it is
    // configured, and the dialog's default makes nothing.
    EXPECT_TRUE(dialogs_.first_start_requests[0].text.startsWith(
        QStringLiteral("Den Ordner %1 gibt es nicht. Die Einstellungsdatei %2 nennt ihn als "
                       "DatenPath. Ist ein Netzlaufwerk nicht eingebunden?")
            .arg(path("daten"), path("config") + QStringLiteral("/Ueberw.Ini"))))
        << dialogs_.first_start_requests[0].text.toStdString();
    EXPECT_TRUE(dialogs_.first_start_requests[0].folder_missing);
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QString());
    EXPECT_TRUE(Child<DbEdit>(form, "DBEdit1")->isReadOnly());

    const std::function<void()> commands[] = {
        [&] { Child<QPushButton>(form, "Button1")->click(); },
        [&] { Child<QPushButton>(form, "Button7")->click(); },
        [&] { Child<QPushButton>(form, "Button8")->click(); },
        [&] { Child<QPushButton>(form, "Button3")->click(); },
        [&] { Child<QPushButton>(form, "Button9")->click(); },
        [&] { Alt(Qt::Key_A); },
        [&] { Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Next)->click(); },
    };
    for (const auto& command : commands) {
        dialogs_.asked.clear();
        command();
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        EXPECT_EQ(dialogs_.asked[0].text, kClosed);
    }
    EXPECT_FALSE(QFile::exists(printer()));
    EXPECT_FALSE(QFile::exists(path("Liste.txt")));

    dialogs_.asked.clear();
    Alt(Qt::Key_B);
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit5"));
    form.DBGrid1DblClick();
    EXPECT_FALSE(form.InTableMode());
    EXPECT_TRUE(dialogs_.asked.empty());
    Child<QPushButton>(form, "Button2")->click();
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(WindowTest, AnOldParadoxTableIsNamedAsSuch) {
    const QString old_table = QStringLiteral(FIXTURES "/paradox/DATEN-cp850.DB");
    if (!QFile::exists(old_table)) {
        GTEST_SKIP() << "the old program's tables are not in " FIXTURES
                        "/paradox (a checkout without the shared test files)";
    }
    QDir().mkpath(path("daten"));
    QFile::copy(old_table, StoreFilePath(path("daten")));
    Start(std::nullopt);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("Tabelle des alten Programms")))
        << dialogs_.asked[0].text.toStdString();
    // It tells the command that takes the table over, with its real paths.
    EXPECT_TRUE(
        dialogs_.asked[0].text.contains(QStringLiteral("„ueberweis-db import %1 %2“")
                                            .arg(path("daten/DATEN-alt.DB"), path("daten"))))
        << dialogs_.asked[0].text.toStdString();
}

TEST_F(WindowTest, AltVShowsThePreviewOfWhatWouldBePrinted) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    Child<DbEdit>(form, "DBEdit5")->selectAll();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("1234,56"));
    Alt(Qt::Key_V);
    // Like printing, the preview saves what is on the screen first.
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("1234,56"));
    PrintPreview* preview = form.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->PrintButton()->text(), QStringLiteral("&Drucken"));
    EXPECT_EQ(preview->PdfButton()->text(), QStringLiteral("Als PDF speichern ..."));
    EXPECT_EQ(preview->CloseButton()->text(), QStringLiteral("Schließen"));
    // Nothing of the form's face changed.
    EXPECT_EQ(form.size(), QSize(485, 406));
    // The preview stands on the screen, centred over the window where it fits.
    const QRect screen = form.screen()->availableGeometry();
    ASSERT_TRUE(preview->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.move(screen.center() - form.rect().center());
    Alt(Qt::Key_V);
    preview = form.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(screen.contains(preview->geometry()))
        << preview->geometry().width() << "x" << preview->geometry().height();
    if (preview->width() < screen.width()) {
        EXPECT_LE(std::abs(preview->geometry().center().x() - form.geometry().center().x()), 1);
    }

    const double fitted = preview->Zoom();
    preview->findChild<QPushButton*>(QStringLiteral("ZoomIn"))->click();
    EXPECT_GT(preview->Zoom(), fitted);

    // Printing from the preview gives the very bytes the main window prints.
    preview->PrintButton()->click();
    const QByteArray from_preview = ReadFileBytes(printer());
    QFile::remove(printer());
    dialogs_.yes_no = {true};  // printed from the preview already: asked again
    Child<QPushButton>(form, "Button1")->click();
    EXPECT_TRUE(dialogs_.yes_no.empty());
    EXPECT_EQ(ReadFileBytes(printer()), from_preview);
    EXPECT_TRUE(from_preview.contains("*1234     56"));

    dialogs_.save_as = path("vorschau");
    preview->PdfButton()->click();
    EXPECT_TRUE(ReadFileBytes(path("vorschau.pdf")).startsWith("%PDF"));

    preview->CloseButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.Preview(), nullptr);
}

TEST_F(WindowTest, PreviewOfAnUnfitAmountWarnsInstead) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "1234")});
    Alt(Qt::Key_V);
    EXPECT_EQ(form.Preview(), nullptr);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Warnung"));
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Error at position: 2"));
}

// A printer that takes nothing never freezes the window: it says it waits,
// "Abbrechen" ends the job with the system's error, and a printer that comes
// back gets the whole form.
TEST_F(WindowTest, APrinterThatTakesNothingIsWaitedForWithAWayOut) {
    const QByteArray fifo = QFile::encodeName(printer());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});

    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.waiting_texts.size(), 1u);
    EXPECT_TRUE(dialogs_.waiting_texts[0].contains(printer()));
    EXPECT_EQ(dialogs_.ended_waits, 1);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("E/A-Fehler %1.").arg(ENXIO));

    // The printer comes back while the note is up.
    FifoReader reader(printer());
    dialogs_.on_wait = [&reader] {
        if (!reader.Started()) {
            reader.Start();
        }
        return true;
    };
    dialogs_.asked.clear();
    Child<QPushButton>(form, "Button1")->click();
    const QByteArray received = reader.Bytes();
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_EQ(received, PaymentFormBytes(form.Table().Current()));
    EXPECT_EQ(dialogs_.ended_waits, 2);
}

// A field too long for its line: the preview shows the spoiled form under the
// warning, and printing refuses with the same text.
TEST_F(WindowTest, AFieldTooLongForTheFormIsShownSpoiledAndNotPrinted) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee(QString(75, u'N'), "1", "5,00")});
    const QString warning =
        QStringLiteral("Empfänger ist zu lang für das Formular: höchstens 72 Zeichen.");
    Alt(Qt::Key_V);
    PrintPreview* preview = form.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_TRUE(preview->WarningLabel()->isVisible());
    EXPECT_EQ(preview->WarningLabel()->text(), warning);
    ASSERT_FALSE(preview->Pages().empty());
    EXPECT_TRUE(preview->Pages()[0].Wrapped());
    preview->close();

    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Warnung"));
    EXPECT_EQ(dialogs_.asked[0].text, warning);
    EXPECT_FALSE(QFile::exists(printer()));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A German office on a fixed day: no race with midnight, no dependence on
    // the machine's locale.
    const FixedClock clock(QDate(2026, 12, 15), QLocale(QLocale::German, QLocale::Germany));
    Clock::SetCurrent(&clock);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
