#include "PgStore.h"
#include "Store.h"

std::unique_ptr<Store> OpenStore(const QString& location) {
    return IsServerLocation(location) ? OpenServerStore(location) : OpenSqliteStore(location);
}
