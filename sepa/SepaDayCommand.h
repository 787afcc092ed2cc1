#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "Dialogs.h"
#include "Settings.h"

class PaymentTable;

// The orders of date as a day's SEPA file would take them (executed on
// execution, else each on its own date), each with the reason when it
// stays out: no amount, unfit for a transfer, or not released.
std::vector<SepaDayRow> SepaDayPreview(PaymentTable& table, QDate date,
                                       std::optional<QDate> execution);

// The day's SEPA file from the window: asks for the date (today preset),
// the execution date and the file while showing which orders go in, then
// writes it as "ueberweis-db sepa" does, the journal guarding each order.
// Returns what the user is told, or nothing when cancelled.
std::optional<QString> ExportOrdersOfDay(Dialogs& dialogs, PaymentTable& table,
                                         const Settings& settings);
