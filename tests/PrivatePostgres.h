#pragma once

#include <QString>
#include <QStringList>

// A PostgreSQL server of the test's own: initdb in a temporary folder,
// listening only on a socket there (no TCP port), stopped by its process id.
// The server refuses to run as root, so as root it runs as the "postgres"
// user that the server package creates.
class PrivatePostgres {
  public:
    // Tests skip the server's flushes to disk; durable keeps them, for
    // benchmarks whose figures stand beside SQLite's fully synced saves.
    // With tcp_port, it listens on 127.0.0.1 at that port too (and its
    // socket carries that port's number).
    explicit PrivatePostgres(bool durable = false, int tcp_port = 0);
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    bool Running() const { return pid_ > 0; }
    // What went wrong when it does not run.
    const QString& Failure() const { return failure_; }
    // The address of a database on this server, made when first asked for.
    QString Uri(const QString& database);
    // The same database over TCP on loopback, by host name.
    QString TcpUri(const QString& database, const QString& host = QStringLiteral("localhost"));
    // Runs one SQL statement as the server's superuser, in database.
    bool Sql(const QString& database, const QString& sql);
    // The same for a query: its rows, one a line, columns separated by "|".
    QString Query(const QString& database, const QString& sql);

    bool Start();
    // Fast shutdown, as a restart by an administrator would do it.
    void Stop();

  private:
    bool Run(const QString& program, const QStringList& args);
    bool durable_ = false;
    int tcp_port_ = 0;
    QString dir_;
    qint64 pid_ = -1;
    QString failure_;
    QString output_;
    QStringList databases_;
};
