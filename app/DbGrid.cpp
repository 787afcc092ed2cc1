#include "DbGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "AppError.h"
#include "PaymentRecord.h"
#include "PaymentTable.h"

PaymentTableModel::PaymentTableModel(PaymentTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int PaymentTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(table_.RecordCount());
}

int PaymentTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFieldCount;
}

QVariant PaymentTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || !table_.IsOpen()) {
        return {};
    }
    // Painting must not fail: a row the store cannot give now shows empty,
    // and the next command reports the trouble.
    try {
        return table_.RecordAt(index.row()).values[index.column()];
    } catch (const AppError&) {
        return {};
    }
}

QVariant PaymentTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Horizontal && section >= 0 && section < kFieldCount) {
        return FieldNames()[section];
    }
    return {};
}

void PaymentTableModel::Reload() {
    beginResetModel();
    endResetModel();
}

DbGrid::DbGrid(PaymentTable& table, QWidget* parent)
    : QTableView(parent), table_(table), model_(new PaymentTableModel(table, this)) {
    setModel(model_);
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
        model_->index(static_cast<int>(table_.Position()), std::max(currentIndex().column(), 0));
    if (target == currentIndex()) {
        return;
    }
    following_ = true;
    setCurrentIndex(target);
    following_ = false;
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
