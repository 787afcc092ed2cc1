#pragma once

#include <QString>

#include "PrintQueue.h"

// Where a form went, as the journal's Ziel says it: "Druckwarteschlange NAME"
// for a queue of the print service, "Netzwerkdrucker HOST:PORT" for a
// printer on the network, the whole path for a device or file.
QString JournalDestination(const PrintTarget& target);
