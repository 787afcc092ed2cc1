#include "PgStore.h"
#include "Store.h"

std::unique_ptr<Store> OpenStore(const QString& location, ServerWait wait) {
    return IsServerLocation(location) ? OpenServerStore(location, std::move(wait))
                                      : OpenSqliteStore(location);
}
