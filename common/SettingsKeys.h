#pragma once

#include <QString>

#include <vector>

#include "Settings.h"

// One key of Ueberw.Ini: where it stands, how its text becomes a value of
// Settings and how that value is written back. The reader, the writer, the
// settings dialog's round trip and the report of misplaced keys all go by
// this list, so a new setting is one line here, one field in Settings and
// one control in the dialog.
struct SettingsKey {
    QString section;
    QString key;
    // Takes the text found in the file (the key is present) into settings;
    // a text that means nothing leaves the key's default.
    void (*read)(Settings& settings, const QString& text);
    // The value as the file spells it.
    QString (*text)(const Settings& settings);
};

const std::vector<SettingsKey>& SettingsKeys();

// "Umbruch", "Vorschub" or "Abschneiden".
QString FullLineName(FullLine line);
