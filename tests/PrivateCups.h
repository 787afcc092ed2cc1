#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>

// A print service of the test's own: a CUPS scheduler in a temporary folder,
// listening only on a socket there, stopped by its process id at the end.
// libcups in this process and the admin commands it runs talk to it alone.
class PrivateCups {
  public:
    PrivateCups();
    ~PrivateCups();
    bool Running() const { return pid_ > 0; }
    QString Socket() const { return dir_.filePath(QStringLiteral("cups.sock")); }
    // Runs an admin command of /usr/sbin (lpadmin, cupsdisable, ...) against
    // this scheduler.
    bool Admin(const QString& program, const QStringList& args);
    void Stop();
    // Freezes the scheduler (it keeps its socket but answers nothing), and
    // lets it go on.
    void Freeze();
    void Thaw();

  private:
    QTemporaryDir dir_;
    qint64 pid_ = -1;
};

// A network printer on a loopback port that keeps whatever it receives.
class ListeningPrinter {
  public:
    ListeningPrinter();
    ~ListeningPrinter();
    int Port() const { return port_; }
    // Waits (at most timeout_ms) until a whole job has arrived and returns it.
    QByteArray WaitForJob(int timeout_ms);
    QByteArray Received();

  private:
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    QByteArray received_;
    int jobs_done_ = 0;
    std::thread thread_;
};
