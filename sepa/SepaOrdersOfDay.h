#pragma once

#include <QDate>

#include <utility>
#include <vector>

#include "PaymentRecord.h"
#include "Store.h"

// The orders dated date (Leer) that have an amount, in the store's order,
// each with its row id: what goes into the SEPA file of a day. One pass over
// the store for the choice, one read for the orders chosen. None raises
// AppError, naming the date.
std::vector<std::pair<PaymentRecord, qint64>> SepaOrdersOfDay(Store& store, QDate date);
