/*
 * Turns a system error number into a German phrase for messages: a switch picks the reason, and
 * the number is added behind it. The number is taken as an argument and errno is not read here, so
 * a caller has to save errno before another call can change it.
 */
#include "SystemError.h"

#include <cerrno>

namespace {

// The phrases have no full stop because they are set into longer messages, as in "ließ sich nicht
// schreiben: %2".
QString Reason(int error_number) {
    switch (error_number) {
        case ENOENT:
            return QStringLiteral("die Datei oder das Verzeichnis gibt es nicht");
        // Both mean the same to the user; the number added in brackets still tells them apart.
        case EACCES:
        case EPERM:
            return QStringLiteral("keine Berechtigung");
        case EISDIR:
            return QStringLiteral("das ist ein Verzeichnis, keine Datei");
        case ENOTDIR:
            return QStringLiteral("ein Teil des Pfads ist kein Verzeichnis");
        case ENOSPC:
            return QStringLiteral("der Datenträger ist voll");
        case EDQUOT:
            return QStringLiteral("das Speicherkontingent ist erschöpft");
        case EROFS:
            return QStringLiteral("der Datenträger ist schreibgeschützt");
        case EEXIST:
            return QStringLiteral("die Datei gibt es bereits");
        case EBUSY:
            return QStringLiteral("das Gerät ist belegt");
        case ENXIO:
        case ENODEV:
            return QStringLiteral("das Gerät ist nicht angeschlossen oder nicht bereit");
        case EIO:
            return QStringLiteral("Ein-/Ausgabefehler des Geräts");
        case ENAMETOOLONG:
            return QStringLiteral("der Name ist zu lang");
        case ELOOP:
            return QStringLiteral("zu viele symbolische Verknüpfungen");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("zu viele offene Dateien");
        case ENOMEM:
            return QStringLiteral("nicht genug Arbeitsspeicher");
        case EAGAIN:
            return QStringLiteral("das Gerät nimmt gerade nichts an");
        case ETIMEDOUT:
            return QStringLiteral("Zeitüberschreitung");
        case EFBIG:
            return QStringLiteral("die Datei ist zu groß");
        // Covers any number without a case, 0 included, so a text always comes back and the number
        // is then the only clue.
        default:
            return QStringLiteral("Systemfehler");
    }
}

}  // namespace

QString SystemErrorText(int error_number) {
    // Each arg fills the lowest marker left, so no reason may contain a "%1" of its own. On Linux
    // EACCES gives "keine Berechtigung (Fehler 13)".
    return QStringLiteral("%1 (Fehler %2)").arg(Reason(error_number)).arg(error_number);
}
