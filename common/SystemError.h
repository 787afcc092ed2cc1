#pragma once

#include <QString>

// The operating system's error number as a German sentence fragment for the
// user, with the number in brackets: "die Datei gibt es nicht (Fehler 2)".
QString SystemErrorText(int error_number);
