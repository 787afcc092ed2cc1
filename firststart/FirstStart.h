#pragma once

#include <QString>

#include <optional>

#include "Settings.h"

class Dialogs;

// Where the program stands when it finds no table at start.
struct FirstStartContext {
    QString settings_file;    // the Ueberw.Ini read, or empty when there is none
    Settings settings;        // its values (or the defaults)
    QString table_directory;  // the folder DatenPath names, where no table is
};

// The text above the first-start dialog's buttons: what is missing and which
// settings say where it was looked for.
QString FirstStartText(const FirstStartContext& context);

// The first start of an office without a table: asks how to get one (a new
// empty table, the old program's table taken over, another folder, a server)
// and sets it up. Returns where the table now is, or nothing when the user
// goes on without one. A choice the settings must remember goes into the
// user's own Ueberw.Ini: a new one is written, an existing one is changed
// only when the user agrees. A failed step is reported and the dialog comes
// again.
std::optional<QString> RunFirstStart(Dialogs& dialogs, const FirstStartContext& context);

// Where the table the settings name is, for the program to open at start:
// a Windows network path is refused with its reason (AppError); a folder
// with no table yet goes through the first start. Nothing when the user goes
// on without a table.
std::optional<QString> TableToOpen(Dialogs& dialogs, const QString& settings_file,
                                   const Settings& settings);
