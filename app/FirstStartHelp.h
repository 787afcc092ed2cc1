#pragma once

#include <QString>

// What a new office does next when its table is not there yet: where the
// settings were looked for, which folder they name, and the command that
// makes an empty table in it.
QString FirstStartHelp(const QString& settings_file, const QString& daten_path,
                       const QString& table_directory);

// How the companion program is called from here: installed beside the
// program, or in the build tree's tools folder, or by its bare name.
QString CompanionProgram();

// A path as a shell would need it typed: quoted when it holds anything but
// plain path characters.
QString ShellWord(const QString& word);
