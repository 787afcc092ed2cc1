#pragma once

#include <QString>

#include <QDate>

#include <optional>
#include <utility>
#include <vector>

#include "PaymentRecord.h"

#include "Dialogs.h"
#include "SepaDocument.h"
#include "Settings.h"

class PaymentTable;

// The window's SEPA command: saves what is pending, asks where the file of
// the current order goes, and writes it as the settings say (see
// SepaCommand). Returns what the user is to be told, or nothing when the
// user stopped. Failures raise AppError.
std::optional<QString> ExportCurrentOrder(Dialogs& dialogs, PaymentTable& table,
                                          const Settings& settings);

// Writes orders into the SEPA file at path (".xml" added when missing) as
// the settings say, the table's journal guarding each; what the user is to
// be told, or nothing when the user stopped.
std::optional<QString> WriteSepaFileFromWindow(Dialogs& dialogs, PaymentTable& table,
                                               std::vector<std::pair<PaymentRecord, qint64>> orders,
                                               const QString& path, std::optional<QDate> execution,
                                               const Settings& settings);

// The request's file options as the settings give them.
SepaFileOptions SepaOptionsFrom(const Settings& settings);
