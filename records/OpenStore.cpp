/*
 * Sends a server location to the server store and any other to SQLite; only the latter is checked
 * for a missing file.
 */
#include <QFileInfo>

#include "PgStore.h"
#include "Store.h"
#include "StoreFile.h"

std::unique_ptr<Store> OpenStore(const QString& location, ServerWait wait) {
    return IsServerLocation(location) ? OpenServerStore(location, std::move(wait))
                                      : OpenSqliteStore(location);
}

bool HasNoTableYet(const QString& location) {
    return !IsServerLocation(location) && !QFileInfo::exists(StoreFilePath(location));
}
