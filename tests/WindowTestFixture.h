#pragma once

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

// The window's tests share this: a window started offscreen on a table of
// its own, in a home folder of its own, its dialogs answered by the test.

inline const QString kClosed =
    QStringLiteral("Operation bei geschlossener Datenmenge nicht ausführbar.");

// A control of the window, found by its name as the old form named it.
template <class T>
T* Child(QWidget& form, const char* name) {
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

inline PaymentRecord Payee(const QString& name, const QString& ident, const QString& betrag = {}) {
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

// The print journal as another program reads it: one row per print, oldest first.
inline std::vector<QStringList> JournalRows(const QString& directory) {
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
