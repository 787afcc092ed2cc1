#pragma once

class QCoreApplication;

// Loads Qt's own German texts (context menus, file dialogs, standard
// buttons), whatever the machine's language: the program speaks German.
// Returns false when the translation files are not installed.
bool InstallGermanQtTexts(QCoreApplication& app);
