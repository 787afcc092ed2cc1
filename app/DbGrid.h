#pragma once

#include <QAbstractTableModel>
#include <QTableView>

class PaymentTable;

// All records of the table in its current ordering, one column per field.
class PaymentTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    PaymentTableModel(PaymentTable& table, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The rows changed: read them again.
    void Reload();

  private:
    PaymentTable& table_;
};

// The read-only table view. Moving in it moves the current record; a double
// click and a released key are passed on to the window.
class DbGrid : public QTableView {
    Q_OBJECT

  public:
    DbGrid(PaymentTable& table, QWidget* parent);

    PaymentTableModel* Model() const { return model_; }
    // Puts the grid's cursor on the table's current record.
    void FollowTable();

  signals:
    void DoubleClicked();
    void KeyUp(int key);
    void RowChosen(int row);

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    PaymentTable& table_;
    PaymentTableModel* model_;
    bool following_ = false;
};
