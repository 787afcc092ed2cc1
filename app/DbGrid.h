#pragma once

#include <QTableView>

class PaymentTable;
class PaymentTableModel;

// The read-only table view. Moving in it moves the current record; a double
// click and a released key are passed on to the window.
class DbGrid : public QTableView {
    Q_OBJECT

  public:
    DbGrid(PaymentTable& table, PaymentTableModel* model, QWidget* parent);

    // Puts the grid's cursor on the table's current record.
    void FollowTable();
    // Sizes the columns to what they hold, within the grid's width.
    void FitColumns();

    // How many rows the column widths are measured on.
    static constexpr int kMeasuredRows = 1000;

  signals:
    void DoubleClicked();
    void KeyUp(int key);
    void RowChosen(int row);

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    PaymentTable& table_;
    bool following_ = false;
};
