#include "PrintJournal.h"

#include <QFileInfo>

QString JournalDestination(const PrintTarget& target) {
    if (target.IsNetwork()) {
        return QStringLiteral("Netzwerkdrucker %1").arg(target.HostAndPort());
    }
    if (target.queue) {
        return QStringLiteral("Druckwarteschlange %1").arg(target.name);
    }
    // The whole path: a file in the current folder says where it lies.
    return QFileInfo(target.name).absoluteFilePath();
}
