#pragma once

#include <QByteArray>
#include <QString>

#include "TextSink.h"

// Sends bytes straight to the printer at host:port, as the print service's
// raw path does (port 9100 on most network printers): connects, writes, and
// returns once the printer has taken every byte. While the printer answers
// or takes nothing, wait is asked from half a second on whether to wait on;
// without a wait, a printer silent for limit_ms is given up. Failures raise
// AppError in German: a host that is not known, a connection refused or not
// answered, a printer that stopped taking data. anything_sent, when given,
// says whether any byte left this computer.
void SendToNetworkPrinter(const QString& host, int port, const QByteArray& bytes,
                          const OutputWait& wait = {}, bool* anything_sent = nullptr,
                          int limit_ms = 20000);
