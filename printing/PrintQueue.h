#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "PaymentForm.h"
#include "Settings.h"
#include "TextSink.h"

// Where a form goes: a device or file by its path, a queue of the system's
// print service (CUPS), or a printer on the network spoken to directly.
struct PrintTarget {
    PrintTarget() = default;
    // A device or file path.
    PrintTarget(QString path) : name(std::move(path)) {}  // NOLINT: a path is a target
    static PrintTarget Queue(QString queue_name) {
        PrintTarget target(std::move(queue_name));
        target.queue = true;
        return target;
    }
    static PrintTarget Network(QString host, int port) {
        PrintTarget target(std::move(host));
        target.port = port;
        return target;
    }

    bool queue = false;
    int port = 0;       // a network printer's port; 0 for anything else
    QString name;       // the path, the queue's name, or the network printer's host
    FormOffset offset;  // how this printer's forms are moved on the paper

    bool IsNetwork() const { return port != 0; }
    // The network printer as the user wrote it: "HOST:PORT".
    QString HostAndPort() const {
        return (name.contains(u':') ? u'[' + name + u']' : name) + u':' + QString::number(port);
    }
};

// The port raw network printers listen on when Druckerschnitt names none.
inline constexpr int kRawPrinterPort = 9100;

// The target a Druckerschnitt names, by its spelling alone:
// - "socket://HOST[:PORT]" is a printer on the network, port 9100 unless
//   named (an IPv6 address in brackets);
// - "lpt1" to "lpt3" and "PRN" (a colon allowed) are the parallel ports;
// - "\\SERVER\NAME" (a printer a Windows server shared) is the local queue NAME;
// - a value with a slash, a backslash or a dot is a device or file path;
// - a plain word is a queue of the print service, and nothing else: a typo
//   or a print service that does not run is reported, never made a file.
PrintTarget ResolvePrintTarget(const QString& druckerschnitt);

// The printer the settings name: Druckerschnitt with the offsets of
// VersatzRechts and VersatzUnten, for a printer of Nadeln pins that treats a
// full line as VolleZeile says.
PrintTarget PrinterFrom(const Settings& settings);

// The queues the print service knows (empty when it does not run or is not
// installed).
QStringList PrintQueueNames();
// The printer devices this computer has (parallel and USB ports).
QStringList PrinterDevices();

// How long a print service that does not answer is waited for.
inline constexpr int kQueueLimitMs = 20000;

// Sends bytes to queue as one raw job (the print service passes them on
// unchanged), named title. Either the whole job is sent, or it is cancelled.
// Raises AppError with a German message that names the queue and what to
// do. A service that does not answer is given up after limit_ms; wait, when
// given, is asked from half a second on whether to wait longer.
// handed_over, when given, says whether the service took the form's bytes:
// after that a failure may still print it.
void SendToQueue(const QString& queue, const QString& title, const QByteArray& bytes,
                 const OutputWait& wait = {}, int limit_ms = kQueueLimitMs,
                 bool* handed_over = nullptr);

// The German message for a device path that does not exist, naming the
// printer devices and queues there are.
QString MissingDeviceMessage(const QString& path);
