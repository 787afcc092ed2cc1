#include "TForm1.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>

#include "DataSource.h"
#include "DbGrid.h"
#include "PaymentTableModel.h"
#include "TForm1Fonts.h"

// "&Tabelle": the grid over the whole maximised window, and back to the
// form by a double click or Enter.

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

void TForm1::KeepFocusInTableView() {
    // In the table view nothing under the grid may take the focus: the user
    // would type into a record they cannot see.
    focus_guard_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (table_mode_ && now && now->window() == this && now != DBGrid1 &&
            !DBGrid1->isAncestorOf(now)) {
            DBGrid1->setFocus(Qt::OtherFocusReason);
        }
    });
}
