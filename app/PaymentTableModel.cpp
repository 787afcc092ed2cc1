/*
 * Turns the signals of a PaymentTable into the notifications Qt's views expect, and answers their
 * questions for size, cell text and headers straight from that table. The model keeps no copy of
 * the records, so the table has to outlive it. Every change comes as a pair: the signal before the
 * change opens a begin call, and the one after it must follow, or attached views are left in the
 * middle of an update. Changed values in a row need no pair.
 */
#include "PaymentTableModel.h"

#include "AppError.h"
#include "PaymentRecord.h"
#include "PaymentTable.h"

PaymentTableModel::PaymentTableModel(PaymentTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {
    const int last_column = kFieldCount - 1;
    connect(&table_, &PaymentTable::AboutToInsertRow, this, [this](qsizetype position) {
        beginInsertRows({}, static_cast<int>(position), static_cast<int>(position));
    });
    connect(&table_, &PaymentTable::RowInserted, this, [this] { endInsertRows(); });
    connect(&table_, &PaymentTable::AboutToRemoveRow, this, [this](qsizetype position) {
        beginRemoveRows({}, static_cast<int>(position), static_cast<int>(position));
    });
    connect(&table_, &PaymentTable::RowRemoved, this, [this] { endRemoveRows(); });
    // The target goes on to Qt unchanged, so the table must count it as Qt does: the row before
    // which the moved one lands, counted before the move. Row 2 going behind row 4 needs 5; 2 or 3
    // would mean no move and must not be announced.
    connect(&table_, &PaymentTable::AboutToMoveRow, this, [this](qsizetype from, qsizetype to) {
        beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(to));
    });
    connect(&table_, &PaymentTable::RowMoved, this, [this] { endMoveRows(); });
    connect(&table_, &PaymentTable::RowValuesChanged, this, [this, last_column](qsizetype row) {
        emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), last_column),
                         {Qt::DisplayRole});
    });
    connect(&table_, &PaymentTable::AboutToResetRows, this, [this] { beginResetModel(); });
    connect(&table_, &PaymentTable::RowsReset, this, [this] { endResetModel(); });
}

int PaymentTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children: the table is flat.
    return parent.isValid() ? 0 : static_cast<int>(table_.RecordCount());
}

int PaymentTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFieldCount;
}

QVariant PaymentTableModel::data(const QModelIndex& index, int role) const {
    // Amounts line up by their last digit, as in any ledger.
    if (role == Qt::TextAlignmentRole && index.column() == static_cast<int>(PaymentField::Betrag)) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Tested from left to right, so the row count is asked only for a valid index on an open
    // table.
    if (role != Qt::DisplayRole || !index.isValid() || !table_.IsOpen() ||
        index.row() >= rowCount()) {
        return {};
    }
    // Painting must not fail: a row the store cannot give now shows empty,
    // and the next command reports the trouble.
    try {
        const QString value = table_.RecordAt(index.row()).values[index.column()];
        // A value far longer than any form line is shown cut: measuring and
        // drawing it whole would hold up the view.
        if (value.size() > kShownCharacters) {
            // A value of 250 characters shows its first 200 and the "…".
            return QStringView(value).left(kShownCharacters).toString() + u'…';
        }
        return value;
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
