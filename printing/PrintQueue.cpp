#include "PrintQueue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

#include "AppError.h"
#include "CountText.h"
#include "CupsApi.h"
#include "Patience.h"
#include "QuotedText.h"
#include "Settings.h"

namespace {

struct HttpCloser {
    void operator()(http_t* http) const { Cups().httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

// How long the print service may keep a request waiting, all in all.
constexpr int kServiceLimitMs = 20000;
// For the queues named in a message: not worth a long wait.
constexpr int kListingLimitMs = 2000;
// How often a silent service is looked at again.
constexpr double kLookAgainSeconds = 0.5;

// What a connection waits for while the service says nothing.
struct Patience {
    OutputWait wait;  // asked from kPatienceMs on; may be empty
    int limit_ms = kServiceLimitMs;
    QElapsedTimer waited;
    bool gave_up = false;    // the limit ran out
    bool cancelled = false;  // the caller said no
};

// libcups asks this whenever the service has been silent for a while:
// 1 waits on, 0 ends the request.
int KeepWaiting(http_t*, void* data) {
    auto* patience = static_cast<Patience*>(data);
    const int waited_ms = static_cast<int>(patience->waited.elapsed());
    if (waited_ms >= patience->limit_ms) {
        patience->gave_up = true;
        return 0;
    }
    if (patience->wait && waited_ms >= kPatienceMs && !patience->wait(waited_ms)) {
        patience->cancelled = true;
        return 0;
    }
    return 1;
}

// A connection to the print service whose every request is bounded by
// patience (which must outlive it), or none when it does not run.
Connection Connect(Patience& patience) {
    patience.waited.start();
    Connection http(Cups().httpConnect2(Cups().cupsServer(), Cups().ippPort(), nullptr, AF_UNSPEC,
                                        Cups().cupsEncryption(), 1,
                                        std::min(5000, patience.limit_ms), nullptr));
    if (http) {
        Cups().httpSetTimeout(http.get(), kLookAgainSeconds, KeepWaiting, &patience);
    }
    return http;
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
               "dann in den Einstellungen (Alt+O) Nadel als Drucker wählen oder in %1 unter "
               "[Drucker] Druckerschnitt=Nadel eintragen.")
        .arg(ShownSettingsFile());
}

// What a queue of the print service says of itself.
struct QueueState {
    bool stopped = false;
    bool accepting = true;
};

// Asked on this connection alone (the library's own look-ups open
// connections of their own, without the limit); nothing when the service
// knows no such queue or does not answer.
std::optional<QueueState> AskQueueState(http_t* http, const QByteArray& name) {
    const CupsApi& cups = Cups();
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    const QByteArray uri = "ipp://localhost/printers/" + name;
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                      uri.constData());
    static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs"};
    cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2,
                       nullptr, wanted);
    ipp_t* response = cups.cupsDoRequest(http, request, "/");  // takes request
    std::optional<QueueState> state;
    if (response && cups.cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE) {
        state = QueueState();
        if (ipp_attribute_t* printer_state =
                cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
            state->stopped = cups.ippGetInteger(printer_state, 0) == IPP_PSTATE_STOPPED;
        }
        if (ipp_attribute_t* accepting =
                cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
            state->accepting = cups.ippGetBoolean(accepting, 0) != 0;
        }
    }
    cups.ippDelete(response);
    return state;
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
        .arg(QuotedText(queue), PlainWordHint());
}

QString UnknownQueueMessage(const QString& queue) {
    return QStringLiteral("Die Druckerwarteschlange „%1“ gibt es beim Druckdienst nicht. %2 %3 %4")
        .arg(QuotedText(queue), QueueList(), SetUpHint(), PlainWordHint());
}

QString NotAcceptingMessage(const QString& queue) {
    return QStringLiteral(
               "Die Druckerwarteschlange „%1“ nimmt keine Aufträge an. Bitte sie "
               "freigeben (als root: cupsaccept %1) und erneut drucken.")
        .arg(QuotedText(queue));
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
                .arg(QuotedText(queue));
        case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
            return NotRunningMessage(queue);
        default:
            return QStringLiteral(
                       "Der Druckauftrag an die Warteschlange „%1“ ist fehlgeschlagen "
                       "(Fehler %2 des Druckdienstes); es wurde nichts gedruckt.")
                .arg(QuotedText(queue))
                .arg(static_cast<int>(Cups().cupsLastError()), 0, 16);
    }
}

}  // namespace

QStringList PrintQueueNames() {
    const CupsApi* cups = TryCups();
    if (!cups) {
        return {};  // no print service here: no queues
    }
    Patience patience;
    patience.limit_ms = kListingLimitMs;
    const Connection http = Connect(patience);
    if (!http) {
        return {};
    }
    // Asked on this connection, so that the limit holds (the library's own
    // listing opens a connection of its own that waits a minute).
    ipp_t* request = cups->ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                       "printer-name");
    ipp_t* response = cups->cupsDoRequest(http.get(), request, "/");  // takes request
    QStringList names;
    for (ipp_attribute_t* name = cups->ippFindAttribute(response, "printer-name", IPP_TAG_NAME);
         name; name = cups->ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME)) {
        names << QString::fromUtf8(cups->ippGetString(name, 0, nullptr));
    }
    cups->ippDelete(response);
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
    if (druckerschnitt.startsWith(QStringLiteral("socket://"), Qt::CaseInsensitive)) {
        // An address that does not parse keeps port 0 out: the sending says why.
        const QUrl url(druckerschnitt, QUrl::StrictMode);
        return PrintTarget::Network(url.isValid() ? url.host() : QString(),
                                    url.isValid() ? url.port(kRawPrinterPort) : kRawPrinterPort);
    }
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

PrintTarget PrinterFrom(const Settings& settings) {
    PrintTarget target = ResolvePrintTarget(settings.Druckerschnitt);
    target.offset = {settings.VersatzRechts, settings.VersatzUnten, settings.Nadeln,
                     settings.VolleZeile};
    return target;
}

void SendToQueue(const QString& queue, const QString& title, const QByteArray& bytes,
                 const OutputWait& wait, int limit_ms, bool* handed_over) {
    if (!TryCups()) {
        throw AppError(
            QStringLiteral("An diesem Rechner ist kein Druckdienst (CUPS) eingerichtet: die "
                           "Bibliothek libcups (Paket libcups2) fehlt. In die Warteschlange „%1“ "
                           "kann nicht gedruckt werden. %2")
                .arg(QuotedText(queue), PlainWordHint()));
    }
    Patience patience;
    patience.wait = wait;
    patience.limit_ms = limit_ms;
    const Connection http = Connect(patience);
    if (!http) {
        throw AppError(NotRunningMessage(queue));
    }
    // A service that stopped answering is no unknown queue: say what it is.
    auto silent = [&patience, &queue]() -> std::optional<QString> {
        if (patience.cancelled) {
            return QStringLiteral(
                       "Das Warten auf den Druckdienst (CUPS) wurde abgebrochen; in "
                       "die Warteschlange „%1“ wurde nichts gedruckt.")
                .arg(QuotedText(queue));
        }
        if (patience.gave_up) {
            return QStringLiteral(
                       "Der Druckdienst (CUPS) antwortet seit %1 nicht; in die "
                       "Warteschlange „%2“ wurde nichts gedruckt. Bitte ihn neu "
                       "starten (als root: systemctl restart cups).")
                .arg(SecondCount(std::max(patience.limit_ms / 1000, 1)), queue);
        }
        return std::nullopt;
    };
    const QByteArray name = queue.toUtf8();
    const std::optional<QueueState> state = AskQueueState(http.get(), name);
    if (!state) {
        throw AppError(silent() ? *silent() : UnknownQueueMessage(queue));
    }
    // A stopped queue would keep the job and print it later, unseen: say so now.
    if (state->stopped) {
        throw AppError(QStringLiteral("Die Druckerwarteschlange „%1“ ist angehalten. Bitte sie "
                                      "freigeben (als root: cupsenable %1) und erneut drucken.")
                           .arg(QuotedText(queue)));
    }
    if (!state->accepting) {
        throw AppError(NotAcceptingMessage(queue));
    }

    const QByteArray job_title = title.toUtf8();
    const int job =
        Cups().cupsCreateJob(http.get(), name.constData(), job_title.constData(), 0, nullptr);
    if (job == 0) {
        throw AppError(silent() ? *silent() : FailureMessage(queue));
    }
    // Raw: the print service hands the bytes to the printer as they are.
    const bool written =
        Cups().cupsStartDocument(http.get(), name.constData(), job, job_title.constData(),
                                 CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE &&
        Cups().cupsWriteRequestData(http.get(), bytes.constData(),
                                    static_cast<size_t>(bytes.size())) == HTTP_STATUS_CONTINUE;
    // From here on the service has the form: whatever fails now, the job
    // may still come out (a cancel may come too late or not arrive).
    if (written && handed_over) {
        *handed_over = true;
    }
    // A request given up while waiting may leave the last status as it was:
    // a wait that ended unanswered is no success.
    if (!written || Cups().cupsFinishDocument(http.get(), name.constData()) != IPP_STATUS_OK ||
        silent()) {
        QString message = silent() ? *silent() : FailureMessage(queue);
        Cups().cupsCancelJob2(http.get(), name.constData(), job, 0);  // nothing half printed
        if (written) {
            message = QStringLiteral(
                          "Der Druckdienst (CUPS) hat das Formular angenommen, den Druck aber "
                          "nicht bestätigt; es wird möglicherweise doch gedruckt. Bitte am "
                          "Drucker nachsehen, bevor es erneut gedruckt wird (Warteschlange „%1“).")
                          .arg(QuotedText(queue));
        }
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
               "nicht.%2 Bitte in den Einstellungen (Alt+O) einen davon als Drucker wählen "
               "oder in %3 unter [Drucker] Druckerschnitt= eintragen.")
        .arg(path, there, ShownSettingsFile());
}
