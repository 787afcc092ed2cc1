#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "PaymentRecord.h"
#include "Sqlite.h"

// The eleven columns of DATEN, quoted, in field order.
QString StoreColumnList();
// ", "Name1", "Name2" ...: these fields' columns, quoted, each after a comma,
// for a select list that begins with the row id.
QString QuotedColumnsAfterRowId(const std::vector<PaymentField>& fields);

// Inserts records into DATEN, one prepared statement for all. Every field
// goes in as text, an empty one as the empty text: empty, never NULL.
class RecordInserter {
  public:
    explicit RecordInserter(SqliteDb& db);
    void Insert(const PaymentRecord& record);

  private:
    SqliteStatement insert_;
};
