#include "PrintQueue.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

#include "AppError.h"
#include "CupsApi.h"
#include "Settings.h"

namespace {

struct HttpCloser {
    void operator()(http_t* http) const { Cups().httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

struct DestsFreer {
    int count;
    void operator()(cups_dest_t* dests) const { Cups().cupsFreeDests(count, dests); }
};

// A connection to the print service, or none when it does not run.
Connection Connect() {
    return Connection(Cups().httpConnect2(Cups().cupsServer(), Cups().ippPort(), nullptr, AF_UNSPEC,
                                          Cups().cupsEncryption(), 1, 5000, nullptr));
}

QString QueueList() {
    const QStringList queues = PrintQueueNames();
    return queues.isEmpty() ? QStringLiteral("Der Druckdienst kennt keine Warteschlange.")
                            : QStringLiteral("Vorhandene Warteschlangen: %1.")
                                  .arg(queues.join(QStringLiteral(", ")));
}

QString SetUpHint() {
    return QStringLiteral(
               "Eine Warteschlange für den Nadeldrucker richtet root so ein: "
               "lpadmin -p Nadel -E -v usb://… (oder socket://ADRESSE:9100) -m raw; "
               "dann in %1 unter [Drucker] Druckerschnitt=Nadel eintragen.")
        .arg(kSettingsFileName);
}

// What the user reads about a queue, each text written once.
// How a plain word is read, for the messages that a queue is not there.
QString PlainWordHint() {
    return QStringLiteral(
        "(Ein Druckerschnitt ohne Punkt und Schrägstrich nennt eine Warteschlange des "
        "Druckdienstes; soll in eine Datei gedruckt werden, bitte einen Namen mit Punkt oder "
        "einen Pfad eintragen, etwa drucker.prn.)");
}

QString NotRunningMessage(const QString& queue) {
    return QStringLiteral(
               "Der Druckdienst (CUPS) läuft nicht; in die Warteschlange „%1“ kann "
               "nicht gedruckt werden. Bitte ihn starten (als root: systemctl start "
               "cups). %2")
        .arg(queue, PlainWordHint());
}

QString UnknownQueueMessage(const QString& queue) {
    return QStringLiteral("Die Druckerwarteschlange „%1“ gibt es beim Druckdienst nicht. %2 %3 %4")
        .arg(queue, QueueList(), SetUpHint(), PlainWordHint());
}

QString NotAcceptingMessage(const QString& queue) {
    return QStringLiteral(
               "Die Druckerwarteschlange „%1“ nimmt keine Aufträge an. Bitte sie "
               "freigeben (als root: cupsaccept %1) und erneut drucken.")
        .arg(queue);
}

// The German message for a failed request to the print service.
QString FailureMessage(const QString& queue) {
    switch (Cups().cupsLastError()) {
        case IPP_STATUS_ERROR_NOT_FOUND:
            return UnknownQueueMessage(queue);
        case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
            return NotAcceptingMessage(queue);
        case IPP_STATUS_ERROR_FORBIDDEN:
        case IPP_STATUS_ERROR_NOT_AUTHORIZED:
        case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
            return QStringLiteral(
                       "Der Druckdienst erlaubt diesem Benutzer nicht, in die "
                       "Warteschlange „%1“ zu drucken. Bitte den Verwalter fragen.")
                .arg(queue);
        case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
            return NotRunningMessage(queue);
        default:
            return QStringLiteral(
                       "Der Druckauftrag an die Warteschlange „%1“ ist fehlgeschlagen "
                       "(Fehler %2 des Druckdienstes); es wurde nichts gedruckt.")
                .arg(queue)
                .arg(static_cast<int>(Cups().cupsLastError()), 0, 16);
    }
}

}  // namespace

QStringList PrintQueueNames() {
    const CupsApi* cups = TryCups();
    if (!cups) {
        return {};  // no print service here: no queues
    }
    cups_dest_t* dests = nullptr;
    const int count = cups->cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::unique_ptr<cups_dest_t, DestsFreer> owner(dests, DestsFreer{count});
    QStringList names;
    for (int i = 0; i < count; ++i) {
        if (!dests[i].instance) {
            names << QString::fromUtf8(dests[i].name);
        }
    }
    names.sort();
    return names;
}

QStringList PrinterDevices() {
    QStringList devices;
    for (const QString& pattern : {QStringLiteral("/dev/usb/lp*"), QStringLiteral("/dev/lp*")}) {
        const QFileInfo info(pattern);
        for (const QString& entry :
             QDir(info.path(), info.fileName(), QDir::Name, QDir::System | QDir::Files)
                 .entryList()) {
            devices << QDir(info.path()).filePath(entry);
        }
    }
    return devices;
}

PrintTarget ResolvePrintTarget(const QString& druckerschnitt) {
    // "\\SERVER\NAME": the printer a Windows server shared, here a local queue.
    if (druckerschnitt.startsWith(QStringLiteral("\\\\"))) {
        return PrintTarget::Queue(druckerschnitt.section(u'\\', -1, -1, QString::SectionSkipEmpty));
    }
    const QString device = PrinterDevice(druckerschnitt);
    if (device != druckerschnitt || druckerschnitt.isEmpty() || druckerschnitt.contains(u'/') ||
        druckerschnitt.contains(u'\\') || druckerschnitt.contains(u'.')) {
        return PrintTarget(device);
    }
    // Decided by the spelling, not by asking the print service: a queue that
    // is missing today must not turn into a file of that name.
    return PrintTarget::Queue(druckerschnitt);
}

void SendToQueue(const QString& queue, const QString& title, const QByteArray& bytes) {
    if (!TryCups()) {
        throw AppError(
            QStringLiteral("An diesem Rechner ist kein Druckdienst (CUPS) eingerichtet: die "
                           "Bibliothek libcups (Paket libcups2) fehlt. In die Warteschlange „%1“ "
                           "kann nicht gedruckt werden. %2")
                .arg(queue, PlainWordHint()));
    }
    const Connection http = Connect();
    if (!http) {
        throw AppError(NotRunningMessage(queue));
    }
    const QByteArray name = queue.toUtf8();
    std::unique_ptr<cups_dest_t, DestsFreer> dest(
        Cups().cupsGetNamedDest(http.get(), name.constData(), nullptr), DestsFreer{1});
    if (!dest) {
        throw AppError(UnknownQueueMessage(queue));
    }
    // A stopped queue would keep the job and print it later, unseen: say so now.
    const char* state = Cups().cupsGetOption("printer-state", dest->num_options, dest->options);
    if (state && QByteArray(state) == QByteArray::number(IPP_PSTATE_STOPPED)) {
        throw AppError(QStringLiteral("Die Druckerwarteschlange „%1“ ist angehalten. Bitte sie "
                                      "freigeben (als root: cupsenable %1) und erneut drucken.")
                           .arg(queue));
    }
    const char* accepting =
        Cups().cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (accepting && QByteArray(accepting) == "false") {
        throw AppError(NotAcceptingMessage(queue));
    }

    const QByteArray job_title = title.toUtf8();
    const int job =
        Cups().cupsCreateJob(http.get(), name.constData(), job_title.constData(), 0, nullptr);
    if (job == 0) {
        throw AppError(FailureMessage(queue));
    }
    // Raw: the print service hands the bytes to the printer as they are.
    const bool sent =
        Cups().cupsStartDocument(http.get(), name.constData(), job, job_title.constData(),
                                 CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE &&
        Cups().cupsWriteRequestData(http.get(), bytes.constData(),
                                    static_cast<size_t>(bytes.size())) == HTTP_STATUS_CONTINUE &&
        Cups().cupsFinishDocument(http.get(), name.constData()) == IPP_STATUS_OK;
    if (!sent) {
        const QString message = FailureMessage(queue);
        Cups().cupsCancelJob2(http.get(), name.constData(), job, 0);  // nothing half printed
        throw AppError(message);
    }
}

QString MissingDeviceMessage(const QString& path) {
    const QStringList devices = PrinterDevices();
    const QStringList queues = PrintQueueNames();
    QString there;
    if (!devices.isEmpty()) {
        there += QStringLiteral(" Vorhandene Druckeranschlüsse: %1.")
                     .arg(devices.join(QStringLiteral(", ")));
    }
    if (!queues.isEmpty()) {
        there += QStringLiteral(" Warteschlangen des Druckdienstes: %1.")
                     .arg(queues.join(QStringLiteral(", ")));
    }
    if (there.isEmpty()) {
        there = QStringLiteral(
            " Dieser Rechner hat weder einen Druckeranschluss noch eine "
            "Warteschlange des Druckdienstes.");
    }
    return QStringLiteral(
               "E/A-Fehler 2: Den Druckeranschluss %1 gibt es an diesem Rechner "
               "nicht.%2 Bitte in %3 unter [Drucker] Druckerschnitt= einen davon "
               "eintragen.")
        .arg(path, there, kSettingsFileName);
}
