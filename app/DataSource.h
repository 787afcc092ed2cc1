#pragma once

#include <QObject>

#include <vector>

class DbEdit;
class DbGrid;
class PaymentTable;

// Links the table to its bound controls: whenever another record becomes
// current or the current one changes, every edit shows it and the grid's
// cursor follows it. (The grid's rows come from its model.)
class DataSource : public QObject {
    Q_OBJECT

  public:
    DataSource(PaymentTable& table, QObject* parent);

    void Bind(DbEdit* edit);
    void Bind(DbGrid* grid);
    // Shows the current state in every bound control.
    void ShowAll();

  private:
    void ShowRecord();
    void FollowInGrid();

    PaymentTable& table_;
    std::vector<DbEdit*> edits_;
    DbGrid* grid_ = nullptr;
};
