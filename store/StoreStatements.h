#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "PaymentRecord.h"

// The eleven columns of DATEN, quoted, in field order.
QString StoreColumnList();
// ", "Name1", "Name2" ...: these fields' columns, quoted, each after a comma,
// for a select list that begins with the row id.
QString QuotedColumnsAfterRowId(const std::vector<PaymentField>& fields);
