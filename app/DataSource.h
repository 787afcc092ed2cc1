#pragma once

#include <QObject>

#include <vector>

class DbEdit;
class DbGrid;
class PaymentTable;

// Links the table to its bound controls: whenever the current record or the
// rows change, every edit and the grid show the table as it is now.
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
    void ShowRows();

    PaymentTable& table_;
    std::vector<DbEdit*> edits_;
    DbGrid* grid_ = nullptr;
};
