// The settings reader on any file: it never fails, and a Windows drive path
// never leads out of the home folder.

#include <QDir>

#include <cstdlib>

#include "FuzzInput.h"
#include "IniFile.h"
#include "Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const QString text = DecodeIniBytes(input.All());
    for (const auto& [section, key] :
         {std::pair{"Configuration", "DatenPath"}, std::pair{"Drucker", "Druckerschnitt"}}) {
        const auto value = IniValue(text, QString::fromLatin1(section), QString::fromLatin1(key));
        if (!value) {
            continue;
        }
        const QString directory = TableDirectory(*value);
        if (value->size() >= 2 && value->at(1) == u':' && value->at(0).isLetter() &&
            value->at(0).unicode() < 128) {
            const QString home = QDir::homePath();
            if (directory != home && !directory.startsWith(home + u'/')) {
                std::abort();
            }
        }
        PrinterDevice(*value);
    }
    return 0;
}
