#pragma once

#include <QString>

#include <optional>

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

// The request's file options as the settings give them.
SepaFileOptions SepaOptionsFrom(const Settings& settings);
