#pragma once

#include <QString>

#include <vector>

#include "PaymentRecord.h"

// The command line's SEPA export checked on a table of SepaCommandOrders():
// shared by the tests of the SQLite file and of the server.
std::vector<PaymentRecord> SepaCommandOrders();
void ExpectSepaCommandGuardsEveryOrder(const QString& location, const QString& folder);
