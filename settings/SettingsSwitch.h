#pragma once

#include <optional>

#include "Dialogs.h"
#include "Settings.h"

class PaymentTable;

// Alt+O as a whole: the settings dialog and the file (EditSettings), with
// the dialog's calibration page printed on the printer it shows; then the
// server certificate named there put to use and, where the table moved, the
// table the settings now name opened in place of the old one (what was
// typed is saved first). The user is told where the settings stand. The
// settings in force afterwards, or nothing when nothing changed.
std::optional<Settings> SwitchSettings(Dialogs& dialogs, PaymentTable& table,
                                       const Settings& current);
