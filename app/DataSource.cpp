/*
 * Passes the table's signals on to the bound controls. A change of the current record refreshes
 * the edits and then the grid's cursor, while a change of the rows moves the cursor alone.
 */
#include "DataSource.h"

#include "DbEdit.h"
#include "DbGrid.h"
#include "PaymentTable.h"

DataSource::DataSource(PaymentTable& table, QObject* parent) : QObject(parent), table_(table) {
    connect(&table_, &PaymentTable::CurrentChanged, this, &DataSource::ShowRecord);
    // After rows change, the grid's cursor goes to where the record is now.
    for (auto signal : {&PaymentTable::RowInserted, &PaymentTable::RowRemoved,
                        &PaymentTable::RowMoved, &PaymentTable::RowsReset}) {
        connect(&table_, signal, this, &DataSource::FollowInGrid);
    }
}

void DataSource::Bind(DbEdit* edit) {
    edits_.push_back(edit);
}

void DataSource::Bind(DbGrid* grid) {
    // Edits add up, but a later grid takes the place of the earlier one.
    grid_ = grid;
}

void DataSource::ShowAll() {
    ShowRecord();
}

void DataSource::ShowRecord() {
    for (DbEdit* edit : edits_) {
        edit->ShowField();
    }
    FollowInGrid();
}

void DataSource::FollowInGrid() {
    if (grid_) {
        grid_->FollowTable();
    }
}
