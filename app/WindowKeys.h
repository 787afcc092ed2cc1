#pragma once

#include <QKeyCombination>
#include <QString>

#include <vector>

class TForm1;

// The window's keys, one table for its shortcuts and for its help: the
// buttons' underlined letters (their buttons bring them) and the commands
// that have a key but no button, which the form's old face has no room for.
struct WindowKey {
    const char16_t* shown;                    // "Alt+P", as the help names it
    const char16_t* what;                     // what the help says it does
    QKeyCombination key = QKeyCombination();  // its shortcut; none: a button's own letter
    void (TForm1::*command)() = nullptr;
    bool reports_errors = true;  // run as every command is, its failure reported
};
const std::vector<WindowKey>& WindowKeys();

// Gives the window every shortcut of the table.
void AddWindowShortcuts(TForm1& window);

// The help's rows of the keys, as HTML.
QString WindowKeysHtml();
