#pragma once

#include "PaymentRecord.h"
#include "Sqlite.h"

// Inserts records into DATEN, one prepared statement for all. Every field
// goes in as text, an empty one as the empty text: empty, never NULL.
class RecordInserter {
  public:
    explicit RecordInserter(SqliteDb& db);
    void Insert(const PaymentRecord& record);

  private:
    SqliteStatement insert_;
};
