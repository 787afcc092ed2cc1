#pragma once

// One connection to the PostgreSQL server, with its waits and reconnects:
// a part of the server store, included by its files alone.

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "AppError.h"
#include "CountText.h"
#include "Patience.h"
#include "PgApi.h"
#include "PgCertificate.h"
#include "PgStore.h"
#include "QuotedText.h"
#include "ServerAddress.h"
#include "Settings.h"
#include "Store.h"

// How long a statement may go without a word from the server, and when the
// window is first asked whether to wait on.
inline constexpr int kServerSilenceLimitMs = 30000;
// The SQLSTATE class of the refusals the table's own triggers and functions
// raise, with a German message for the user.
inline constexpr char kOwnRuleClass[] = "UE";
inline const QString kNothingLost =
    QStringLiteral(" Nichts Eingegebenes geht verloren: der nächste Befehl versucht es erneut.");

struct ResultDeleter {
    void operator()(PGresult* result) const { Pg().PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// libpq's reason why a secured connection failed, as the user reads it: the
// problem and the setting to change. Empty when it is no such failure.
QString TlsFailureText(const QString& said, const QString& shown, const QString& host,
                       const QByteArray& address);

// One connection to the server. Every failure raises AppError in German; the
// server's own text (in the server's language) is left out, its SQLSTATE
// code is given instead.
class PgConnection {
  public:
    explicit PgConnection(const QString& uri, ServerWait wait = {});
    ~PgConnection() { Pg().PQfinish(conn_); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    const QString& Shown() const { return shown_; }
    PGconn* Handle() const { return conn_; }
    bool IsUp() const { return Pg().PQstatus(conn_) == CONNECTION_OK; }

    // Takes in what the server sent meanwhile (notifications), and says
    // whether it has closed the connection since, as a restarted server
    // does: its last words are read, then the end shows on the socket.
    bool ClosedByServer();

    // Connects again after the server went away; raises when that fails.
    void Reconnect();

    // Asked while a statement waits for the server, with the milliseconds
    // waited; false gives up. Asked only on the thread that set it.
    void SetWait(ServerWait wait, int silence_limit_ms);

    // Runs work in one transaction committed when it returns,
    // rolled back when it raises.
    template <class Work>
    void InTransaction(Work&& work) {
        Exec(QStringLiteral("BEGIN"));
        try {
            work();
            Exec(QStringLiteral("COMMIT"));
        } catch (...) {
            try {
                Exec(QStringLiteral("ROLLBACK"));
            } catch (const AppError&) {
                // The connection is gone: the server has rolled back itself.
            }
            throw;
        }
    }

    Result Exec(const QString& sql, const std::vector<QByteArray>& params = {});

    [[noreturn]] void FailBroken() const;

    [[noreturn]] void Fail(const PGresult* result) const;

  private:
    enum class Connecting { Made, Failed, Cancelled };

    QString CancelledMessage() const;

    // Waits until the connection started is made, never longer than a few
    // seconds (libpq's own limit holds only for a blocking connect), asking
    // the wait from half a second on.
    Connecting AwaitConnection(PostgresPollingStatusType (*poll_connection)(PGconn*));

    // Waits for the server's answer to the statement sent, never without
    // end: a server silent for silence_limit_ms_, or a wait the user gives
    // up, drops the connection (the next command makes a new one) and raises.
    void AwaitAnswer();

    void Prepare();

    QString shown_;
    PGconn* conn_ = nullptr;
    ServerWait wait_;
    std::thread::id wait_thread_;
    int silence_limit_ms_ = kServerSilenceLimitMs;
};

inline QString Text(const PGresult* result, int row, int column) {
    return QString::fromUtf8(Pg().PQgetvalue(result, row, column),
                             Pg().PQgetlength(result, row, column));
}

inline QByteArrayView Utf8(const PGresult* result, int row, int column) {
    return {Pg().PQgetvalue(result, row, column), Pg().PQgetlength(result, row, column)};
}

inline qint64 Int64(const PGresult* result, int row, int column) {
    return QByteArray(Pg().PQgetvalue(result, row, column)).toLongLong();
}

inline bool TableExists(PgConnection& connection, const QString& table = QStringLiteral("DATEN")) {
    Result result =
        connection.Exec(QStringLiteral("SELECT to_regclass('\"%1\"') IS NOT NULL").arg(table));
    return Text(result.get(), 0, 0) == QStringLiteral("t");
}
