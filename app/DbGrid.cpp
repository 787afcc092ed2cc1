#include "DbGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

#include "PaymentTable.h"
#include "PaymentTableModel.h"

DbGrid::DbGrid(PaymentTable& table, PaymentTableModel* model, QWidget* parent)
    : QTableView(parent), table_(table) {
    setModel(model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->hide();
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!following_ && current.isValid()) {
                    emit RowChosen(current.row());
                }
            });
}

void DbGrid::FollowTable() {
    if (!table_.IsOpen() || table_.RecordCount() == 0) {
        return;
    }
    const QModelIndex target =
        model()->index(static_cast<int>(table_.Position()), std::max(currentIndex().column(), 0));
    if (target == currentIndex()) {
        return;
    }
    following_ = true;
    setCurrentIndex(target);
    following_ = false;
}

void DbGrid::FitColumns() {
    // Wide enough for what the first rows hold (a bounded number of rows is
    // measured, so a large table opens as quickly), but no column wider than
    // a third of the view; what is left over goes to the last column.
    horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
    horizontalHeader()->setStretchLastSection(false);
    resizeColumnsToContents();
    // The window manager may not have maximised the window yet: the screen
    // says how wide the grid will be.
    const int room =
        std::max(viewport()->width(), screen() ? screen()->availableGeometry().width() : 0);
    const int widest = std::max(room / 3, 80);
    for (int column = 0; column < model()->columnCount(); ++column) {
        if (columnWidth(column) > widest) {
            setColumnWidth(column, widest);
        }
    }
    horizontalHeader()->setStretchLastSection(true);
}

void DbGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    emit DoubleClicked();
}

void DbGrid::keyReleaseEvent(QKeyEvent* event) {
    QTableView::keyReleaseEvent(event);
    // Both Enter keys report key code 13, as on the old system.
    const int key =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ? 13 : event->key();
    emit KeyUp(key);
}
