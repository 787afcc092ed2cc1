#include "DataSource.h"

#include "DbEdit.h"
#include "DbGrid.h"
#include "PaymentTable.h"

DataSource::DataSource(PaymentTable& table, QObject* parent) : QObject(parent), table_(table) {
    connect(&table_, &PaymentTable::CurrentChanged, this, &DataSource::ShowRecord);
    connect(&table_, &PaymentTable::RowsChanged, this, &DataSource::ShowRows);
}

void DataSource::Bind(DbEdit* edit) {
    edits_.push_back(edit);
}

void DataSource::Bind(DbGrid* grid) {
    grid_ = grid;
}

void DataSource::ShowAll() {
    ShowRows();
    ShowRecord();
}

void DataSource::ShowRecord() {
    for (DbEdit* edit : edits_) {
        edit->ShowField();
    }
    if (grid_) {
        grid_->viewport()->update();
        grid_->FollowTable();
    }
}

void DataSource::ShowRows() {
    if (grid_) {
        grid_->Model()->Reload();
        grid_->FollowTable();
    }
}
