/*
 * Sets up a throwaway PostgreSQL cluster, starts it, sends it SQL through psql and takes it down
 * again. The constructor makes the folder, runs initdb and then Start, and ends at the first step
 * that fails, so that Running stays false. Each tool is run by Run, which keeps the tool's text in
 * output_ and, on failure, in failure_ too. Stop leaves the data folder in place, so Start can
 * bring the same databases back; the destructor removes it.
 */
#include "PrivatePostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

}  // namespace

PrivatePostgres::PrivatePostgres(bool durable, int tcp_port)
    : durable_(durable), tcp_port_(tcp_port) {
    char folder[] = "/tmp/ueberweis-pg-XXXXXX";
    if (!::mkdtemp(folder)) {
        failure_ = QStringLiteral("kein temporäres Verzeichnis");
        return;
    }
    dir_ = QString::fromLocal8Bit(folder);
    // mkdtemp opens the folder to its owner alone. As root, Run starts initdb and the server as
    // postgres, so that user must own the folder to enter it.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        if (!user || ::chown(folder, user->pw_uid, user->pw_gid) != 0) {
            failure_ = QStringLiteral("kein Benutzer postgres (Paket postgresql fehlt?)");
            return;
        }
    }
    if (!Run(kBin + QStringLiteral("initdb"),
             {QStringLiteral("-D"), dir_ + QStringLiteral("/data"), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("postgres")})) {
        return;
    }
    Start();
}

PrivatePostgres::~PrivatePostgres() {
    Stop();
    // dir_ is empty when mkdtemp failed, and a QDir of an empty path is the working directory,
    // which must not be removed.
    if (!dir_.isEmpty()) {
        QDir(dir_).removeRecursively();
    }
}

QString PrivatePostgres::Query(const QString& database, const QString& sql) {
    output_.clear();
    Run(QStringLiteral("/usr/bin/psql"),
        {QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-h"),
         dir_, QStringLiteral("-p"), QString::number(tcp_port_ > 0 ? tcp_port_ : 5432),
         QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"), database,
         QStringLiteral("-c"), sql});
    return output_.trimmed();
}

bool PrivatePostgres::Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A folder every user may enter: psql run as another user says so otherwise.
    process.setWorkingDirectory(QDir::tempPath());
    if (::geteuid() == 0) {
        // The "--" ends runuser's own options, so that those in args reach the program.
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--"), program} +
                          args);
    } else {
        process.start(program, args);
    }
    const bool done = process.waitForFinished(60000);
    output_ = QString::fromLocal8Bit(process.readAllStandardOutput());
    // done is also false when the program could not be started or ran past the minute; there is no
    // exit code to go by then.
    if (!done || process.exitCode() != 0) {
        failure_ = program + QStringLiteral(": ") + output_;
        return false;
    }
    return true;
}

bool PrivatePostgres::Start() {
    if (!Run(kBin + QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), dir_ + QStringLiteral("/data"), QStringLiteral("-o"),
              QStringLiteral("-k %1 -c listen_addresses=%2%3")
                  .arg(dir_,
                       tcp_port_ > 0 ? QStringLiteral("127.0.0.1 -c port=%1").arg(tcp_port_)
                                     : QString(),
                       durable_ ? QString() : QStringLiteral(" -c fsync=off")),
              QStringLiteral("-l"), dir_ + QStringLiteral("/log"), QStringLiteral("start"),
              QStringLiteral("-w")})) {
        return false;
    }
    QFile pid_file(dir_ + QStringLiteral("/data/postmaster.pid"));
    if (!pid_file.open(QIODevice::ReadOnly)) {
        failure_ = QStringLiteral("postmaster.pid fehlt");
        return false;
    }
    // The first line of postmaster.pid is the process id of the postmaster.
    pid_ = pid_file.readLine().trimmed().toLongLong();
    return pid_ > 0;
}

void PrivatePostgres::Stop() {
    // Lets the destructor call Stop again after a test did, and keeps -1 away from kill, which
    // would signal every process it may reach.
    if (pid_ <= 0) {
        return;
    }
    // SIGINT is the server's fast shutdown; the postmaster is not our child,
    // so its end is seen by it no longer existing.
    ::kill(static_cast<pid_t>(pid_), SIGINT);
    // Signal 0 only asks whether the process exists. 600 rounds of 50 ms wait 30 seconds at most.
    for (int i = 0; i < 600 && ::kill(static_cast<pid_t>(pid_), 0) == 0; ++i) {
        QThread::msleep(50);
    }
    pid_ = -1;
}

bool PrivatePostgres::Sql(const QString& database, const QString& sql) {
    return Run(
        QStringLiteral("/usr/bin/psql"),
        {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
         QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), dir_, QStringLiteral("-p"),
         QString::number(tcp_port_ > 0 ? tcp_port_ : 5432), QStringLiteral("-U"),
         QStringLiteral("postgres"), QStringLiteral("-d"), database, QStringLiteral("-c"), sql});
}

QString PrivatePostgres::Uri(const QString& database) {
    if (!databases_.contains(database)) {
        // Sent to the postgres database, which initdb makes, as the new one cannot be connected to
        // yet. databases_ keeps a second call from creating it again, which would fail.
        Sql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(database));
        databases_ << database;
    }
    return tcp_port_ > 0 ? QStringLiteral("postgresql://postgres@/%1?host=%2&port=%3")
                               .arg(database, dir_)
                               .arg(tcp_port_)
                         : QStringLiteral("postgresql://postgres@/%1?host=%2").arg(database, dir_);
}

QString PrivatePostgres::TcpUri(const QString& database, const QString& host) {
    // Called only to create the database if needed; its socket address is dropped.
    Uri(database);
    return QStringLiteral("postgresql://postgres@%1:%2/%3").arg(host).arg(tcp_port_).arg(database);
}
