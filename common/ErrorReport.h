#pragma once

#include <QString>

#include <functional>

class Dialogs;

// The caption of the program's own message boxes.
inline const QString kApplicationTitle = QStringLiteral("Ueberw");

// The text of an error as the report shows it: a full stop is added when the
// last character comes after "." in character order (letters and digits do).
QString ErrorReportText(const QString& message);

// Runs one command. A failure ends the command and is shown in the common
// error report (stop icon, the application's title, "OK"); the program goes
// on. Every handler of the window runs through here, so no exception ever
// reaches Qt's event loop. Returns false when the command failed.
bool RunCommand(Dialogs& dialogs, const std::function<void()>& command);
