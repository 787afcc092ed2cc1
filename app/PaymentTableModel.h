#pragma once

#include <QAbstractTableModel>

class PaymentTable;

// All stored records of the table in its current ordering, one column per
// field: the table view's model. It reports exactly what changed: one row's
// values after a save or while it is typed into, a row inserted, removed or
// moved, and a reset only when the ordering or the data outside changed.
class PaymentTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    PaymentTableModel(PaymentTable& table, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Values longer than this are shown cut, with "…".
    static constexpr int kShownCharacters = 200;

  private:
    PaymentTable& table_;
};
