/*
 * Opens and keeps one libpq connection without blocking calls, so that waits can be bounded and
 * given up by the user. The constructor checks the address, starts the connection and waits in
 * AwaitConnection; Exec sends a statement, waits in AwaitAnswer and only then collects the
 * results. Both waits poll the socket in slices of 100 ms and share the callback and thread set by
 * SetWait. Failures end in an AppError, and after a broken connection Reconnect resets the same
 * handle and runs Prepare again.
 */
#include "PgConnection.h"

// Works on fragments of libpq's English wording, tested from the particular to the general: a
// missing root file, a wrong name and an expired certificate each have their own remedy and must
// be told apart before the broad "certificate verify failed" and "SSL error" tests.
QString TlsFailureText(const QString& said, const QString& shown, const QString& host,
                       const QByteArray& address) {
    const QString authority = ServerAuthorityFileSetting().isEmpty()
                                  ? QStringLiteral("~/.postgresql/root.crt")
                                  : ServerAuthorityFileSetting();
    if (said.contains(QStringLiteral("does not support SSL"))) {
        return QStringLiteral(
                   "Der Datenbankserver %1 verschlüsselt die Verbindung nicht (kein TLS); "
                   "Zahlungsdaten gingen lesbar und ungeprüft durch das Netz. Der Verwalter "
                   "schaltet TLS in postgresql.conf ein (ssl = on; siehe DEVELOPING.md in "
                   "/usr/share/doc/ueberweis).")
            .arg(shown);
    }
    if (said.contains(QStringLiteral("root certificate file")) ||
        said.contains(QStringLiteral("could not read root certificate"))) {
        return QStringLiteral(
                   "Die Datei der Zertifizierungsstelle für den Datenbankserver %1 fehlt oder "
                   "ist unlesbar: %2. Sie wird in den Einstellungen (Alt+O) oder in %3 unter "
                   "[Datenbank] mit Zertifikat= genannt (die Datei, die der Verwalter verteilt "
                   "hat).")
            .arg(shown, authority, ShownSettingsFile());
    }
    if (said.contains(QStringLiteral("does not match host name"))) {
        return QStringLiteral(
                   "Das Zertifikat des Datenbankservers %1 gilt nicht für den Namen „%2“. Die "
                   "Anschrift muss den Namen nennen, auf den das Zertifikat ausgestellt ist "
                   "(DatenPath in %3), oder der Verwalter stellt ein passendes aus.")
            .arg(shown, host, ShownSettingsFile());
    }
    // The date check opens a second connection and may take seconds, so it runs only when
    // verification failed and the text does not already say that the certificate expired.
    if (said.contains(QStringLiteral("certificate has expired")) ||
        (said.contains(QStringLiteral("certificate verify failed")) &&
         ServerCertificateOutOfDate(address))) {
        return QStringLiteral(
                   "Das Zertifikat des Datenbankservers %1 ist abgelaufen; der "
                   "Verwalter stellt ein neues aus.")
            .arg(shown);
    }
    if (said.contains(QStringLiteral("certificate verify failed")) ||
        said.contains(QStringLiteral("SSL error"))) {
        return QStringLiteral(
                   "Das Zertifikat des Datenbankservers %1 stammt nicht von der "
                   "Zertifizierungsstelle in %2: ein anderer Rechner könnte sich als Server "
                   "ausgeben. Die richtige Datei wird in den Einstellungen (Alt+O) oder in %3 "
                   "unter [Datenbank] mit Zertifikat= genannt.")
            .arg(shown, authority, ShownSettingsFile());
    }
    return {};
}

PgConnection::PgConnection(const QString& uri, ServerWait wait) : shown_(ShownServerLocation(uri)) {
    // Comes before connecting, because AwaitConnection already asks this wait and compares its
    // thread.
    SetWait(std::move(wait), kServerSilenceLimitMs);
    if (HasPassword(uri)) {
        throw AppError(QStringLiteral("Die Anschrift %1 enthält ein Kennwort. Das Kennwort "
                                      "gehört in die Datei ~/.pgpass, nicht in die "
                                      "Einstellungen oder die Befehlszeile.")
                           .arg(shown_));
    }
    // A misspelt address is not an unreachable server: say which it is.
    char* parse_error = nullptr;
    PQconninfoOption* options = Pg().PQconninfoParse(uri.toUtf8().constData(), &parse_error);
    // A port that is no number takes the same way out as an address libpq cannot parse: the
    // options are freed and set to null. parse_error is then still null, which PQfreemem accepts.
    if (options && !PortsAreNumbers(options)) {
        Pg().PQconninfoFree(options);
        options = nullptr;
    }
    if (!options) {
        Pg().PQfreemem(parse_error);
        throw AppError(QStringLiteral("„%1“ ist keine gültige Anschrift einer Datenbank auf "
                                      "einem PostgreSQL-Server; sie sieht etwa so aus: "
                                      "postgresql://benutzer@server/datenbank.")
                           .arg(QuotedText(shown_)));
    }
    const ServerAddressFacts facts = FactsOf(options);
    Pg().PQconninfoFree(options);
    // A server on the network is reached encrypted and verified, unless
    // the address says otherwise itself (its sslmode comes after ours).
    const QByteArray authority = QFile::encodeName(ServerAuthorityFileSetting());
    // Bounded waits: a server that never answers is given up after a few
    // seconds, and a connection whose peer vanished (a cable pulled, a
    // PC switched off) is noticed by the system within half a minute.
    // The address may set other values; its own come after these.
    const QByteArray address = uri.toUtf8();
    // The two lists are matched by position, so an entry added to one needs its partner in the
    // other. The keepalive values give up on a vanished peer after about 10 + 3 × 5 = 25 seconds.
    std::vector<const char*> keywords = {"connect_timeout",  "keepalives",
                                         "keepalives_idle",  "keepalives_interval",
                                         "keepalives_count", "sslmode"};
    std::vector<const char*> values = {"5", "1", "10", "5", "3", "verify-full"};
    // Left out when no file is set, so that libpq looks in its default place, the
    // ~/.postgresql/root.crt that TlsFailureText names.
    if (!authority.isEmpty()) {
        keywords.push_back("sslrootcert");
        values.push_back(authority.constData());
    }
    // With expand_dbname the address is unfolded at this place in the list, and later values win.
    // It must therefore stay behind our defaults; the null entries end both lists.
    keywords.push_back("dbname");
    values.push_back(address.constData());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = Pg().PQconnectStartParams(keywords.data(), values.data(), /*expand_dbname=*/1);
    const Connecting outcome = AwaitConnection(Pg().PQconnectPoll);
    if (outcome != Connecting::Made) {
        // The message belongs to the connection and has to be copied before PQfinish frees it.
        const QString said = QString::fromUtf8(conn_ ? Pg().PQerrorMessage(conn_) : "");
        // The destructor does not run when a constructor raises, so the connection is freed here.
        Pg().PQfinish(conn_);
        conn_ = nullptr;
        const QString tls = TlsFailureText(said, shown_, facts.host, address);
        throw AppError(outcome == Connecting::Cancelled ? CancelledMessage()
                       : !tls.isEmpty()
                           ? tls
                           : QStringLiteral("Der Datenbankserver %1 ist nicht erreichbar, "
                                            "oder er lässt diesen Benutzer nicht zu.")
                                 .arg(shown_));
    }
    Prepare();
}

bool PgConnection::ClosedByServer() {
    if (!IsUp() || !Pg().PQconsumeInput(conn_)) {
        return true;
    }
    char byte;
    // Only 0 means that the server closed its end; waiting data gives 1 and a quiet open
    // connection gives -1. MSG_PEEK leaves the byte for libpq to read, and MSG_DONTWAIT keeps the
    // check from blocking.
    return ::recv(Pg().PQsocket(conn_), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// PQresetStart reuses the PGconn and its parameters, so a pointer got from Handle() stays valid
// across the reconnect.
void PgConnection::Reconnect() {
    const Connecting outcome =
        Pg().PQresetStart(conn_) ? AwaitConnection(Pg().PQresetPoll) : Connecting::Failed;
    if (outcome == Connecting::Cancelled) {
        throw AppError(CancelledMessage() + kNothingLost);
    }
    if (outcome == Connecting::Failed) {
        Fail(nullptr);
    }
    // The client encoding belongs to the session and has to be set again for the new one.
    Prepare();
}

// The calling thread becomes the one that is asked. Statements run on another thread still fall
// under the silence limit, but the callback is not called there.
void PgConnection::SetWait(ServerWait wait, int silence_limit_ms) {
    wait_ = std::move(wait);
    wait_thread_ = std::this_thread::get_id();
    silence_limit_ms_ = silence_limit_ms;
}

// Parameters travel as text ending in a zero byte, since no lengths are given, and the server
// infers their types. The pointers borrow from params, which must outlive the send. libpq takes
// only one statement per call this way.
Result PgConnection::Exec(const QString& sql, const std::vector<QByteArray>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const QByteArray& param : params) {
        values.push_back(param.constData());  // an empty text is '', never NULL
    }
    if (!Pg().PQsendQueryParams(conn_, sql.toUtf8().constData(), static_cast<int>(values.size()),
                                nullptr, values.data(), nullptr, nullptr, 0)) {
        Fail(nullptr);
    }
    // PQgetResult would block without a limit if the answer were not awaited first.
    AwaitAnswer();
    // The last result counts; a COPY waits for its data at once.
    Result result;
    // Results must be fetched until null before the next statement can be sent. COPY is the
    // exception: PQgetResult would hand out the same state again and again, so the loop stops and
    // the caller has to send the data and end the copy.
    while (PGresult* next = Pg().PQgetResult(conn_)) {
        result.reset(next);
        if (Pg().PQresultStatus(next) == PGRES_COPY_IN) {
            break;
        }
    }
    // With no result at all PQresultStatus reports a fatal error, so that case reaches Fail as
    // well.
    const ExecStatusType status = Pg().PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_COPY_IN) {
        Fail(result.get());
    }
    return result;
}

void PgConnection::FailBroken() const {
    throw AppError(QStringLiteral("Die Verbindung zum Datenbankserver %1 ist "
                                  "unterbrochen. Nichts Eingegebenes geht verloren: der "
                                  "nächste Befehl versucht es erneut.")
                       .arg(shown_));
}

// A lost connection is told first, whatever the result says. Otherwise the first two characters of
// the SQLSTATE decide: a code starting with UE shows the server's own message, while 23505 is
// reported only as a code.
void PgConnection::Fail(const PGresult* result) const {
    if (!IsUp()) {
        FailBroken();
    }
    const char* state = result ? Pg().PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // The table's own rules (the release by a second person) speak
    // German under a class of their own: their words are the message.
    if (state && QByteArray(state).startsWith(kOwnRuleClass)) {
        const char* said = Pg().PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        throw AppError(QString::fromUtf8(said ? said : "?"));
    }
    throw AppError(QStringLiteral("Der Datenbankserver %1 hat den Befehl abgelehnt "
                                  "(SQLSTATE %2).")
                       .arg(shown_, QString::fromLatin1(state ? state : "?")));
}

QString PgConnection::CancelledMessage() const {
    return QStringLiteral("Das Warten auf den Datenbankserver %1 wurde abgebrochen.").arg(shown_);
}

PgConnection::Connecting PgConnection::AwaitConnection(
    PostgresPollingStatusType (*poll_connection)(PGconn*)) {
    constexpr int kConnectLimitMs = 5000;
    QElapsedTimer waited;
    waited.start();
    // The callback may only run on the thread that set it; on others the time limit alone ends the
    // wait.
    const bool may_ask = wait_ && wait_thread_ == std::this_thread::get_id();
    // libpq asks for the first wait to be for writing, as if PQconnectPoll had just said so.
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (conn_ && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        // The socket is asked for in each round because libpq may change it while connecting, for
        // example when it tries another host.
        pollfd ready{Pg().PQsocket(conn_),
                     static_cast<short>(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        // An error from poll also leads to PQconnectPoll, which then finds out what became of the
        // connection.
        if (::poll(&ready, 1, 100) != 0) {
            status = poll_connection(conn_);
            continue;
        }
        const int waited_ms = static_cast<int>(waited.elapsed());
        if (waited_ms >= kConnectLimitMs) {
            break;
        }
        if (may_ask && waited_ms >= kPatienceMs && !wait_(waited_ms, StoreWaitCause::Server)) {
            return Connecting::Cancelled;
        }
    }
    // After the time limit, or with a null conn_, the status is not CONNECTION_OK, so both count
    // as failed.
    return IsUp() ? Connecting::Made : Connecting::Failed;
}

// Two clocks run here: silent starts anew whenever something arrives, waited covers the whole
// wait. A server that sends a little every 20 seconds stays below a limit of 30000 ms, yet the
// user can still be asked in the quiet rounds between.
void PgConnection::AwaitAnswer() {
    QElapsedTimer silent;
    silent.start();
    QElapsedTimer waited;
    waited.start();
    const bool may_ask = wait_ && wait_thread_ == std::this_thread::get_id();
    while (Pg().PQisBusy(conn_)) {
        pollfd ready{Pg().PQsocket(conn_), POLLIN, 0};
        if (::poll(&ready, 1, 100) > 0) {
            silent.restart();
            if (!Pg().PQconsumeInput(conn_)) {
                return;  // the connection broke: the result says so
            }
            continue;
        }
        const int waited_ms = static_cast<int>(waited.elapsed());
        QString why;
        if (silent.elapsed() >= silence_limit_ms_) {
            // A limit below one second would divide to 0, so the text says at least one second.
            why = QStringLiteral("Der Datenbankserver %1 antwortet seit %2 nicht.")
                      .arg(shown_, SecondCount(std::max(silence_limit_ms_ / 1000, 1)));
        } else if (may_ask && waited_ms >= kPatienceMs &&
                   !wait_(waited_ms, StoreWaitCause::Server)) {
            why = CancelledMessage();
        }
        if (!why.isEmpty()) {
            // The connection goes. A server that was only stalled may
            // still carry the statement out once it goes on; a save
            // that later finds its own values stored is no conflict.
            ::shutdown(Pg().PQsocket(conn_), SHUT_RDWR);
            // After the shutdown this read meets the end of the stream and libpq marks the
            // connection as broken. The loop can then fetch what is left without waiting for the
            // server, and the next Exec fails in FailBroken unless Reconnect came first.
            Pg().PQconsumeInput(conn_);
            while (PGresult* rest = Pg().PQgetResult(conn_)) {
                Pg().PQclear(rest);
            }
            throw AppError(why + kNothingLost);
        }
    }
}

void PgConnection::Prepare() {
    // Exec sends UTF-8 and Text() reads UTF-8, so the session has to use it whatever the server's
    // default is.
    Pg().PQsetClientEncoding(conn_, "UTF8");
    // The server's notices are in its own language and meant for an
    // administrator; what matters reaches the user as a German message.
    Pg().PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}
