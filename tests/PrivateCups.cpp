/*
 * Runs a CUPS scheduler of the test's own in a private folder, and a printer that merely collects
 * what is sent to it. The scheduler is a child process: the constructor writes its configuration,
 * starts it, points CUPS clients at its socket and waits until it answers; later calls steer it by
 * signals through pid_, where -1 means none is running. The printer is a thread that accepts
 * connections and shares the received bytes and the count of jobs with its callers under one
 * mutex.
 */
#include "PrivateCups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>
#include "TestSupport.h"

namespace {

void WriteText(const QString& path, const QString& text) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
}

// The scheduler drops its rights to group lp and must still write here.
void OpenToGroupLp(const QString& path) {
    // The owner -1 leaves the owner as it is. Without a group lp only the mode is set: full access
    // for owner and group, none for others.
    if (const group* lp = ::getgrnam("lp")) {
        ::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), lp->gr_gid);
    }
    ::chmod(QFile::encodeName(path).constData(), 0770);
}

}  // namespace

// Does not throw when the scheduler fails to start: pid_ is then -1. After ten seconds without an
// answer it returns too, with the process still running.
PrivateCups::PrivateCups() {
    const QString d = dir_.path();
    OpenToGroupLp(d);
    // These folders must exist with their rights before the scheduler starts, as the configuration
    // below names them.
    for (const char* sub : {"spool", "cache", "state", "log"}) {
        QDir(d).mkpath(QString::fromLatin1(sub));
        OpenToGroupLp(QDir(d).filePath(QString::fromLatin1(sub)));
    }
    WriteText(QDir(d).filePath("cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nBrowsing Off\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                             // Its socket lies in a folder of the test's own: whoever
                             // runs the test may set up queues, not only root.
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                             "  </Limit>\n</Policy>\n")
                  .arg(Socket()));
    WriteText(QDir(d).filePath("cups-files.conf"),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                             "StateDir %1/state\nAccessLog %1/log/access_log\n"
                             "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                             "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\n")
                  .arg(d));
    // With -f cupsd stays in the foreground, so this pid is the scheduler itself and signals reach
    // it. If it cannot be executed, the child leaves by _exit, which skips the exit handlers it
    // inherited from the test.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray conf = QFile::encodeName(QDir(d).filePath("cupsd.conf"));
        const QByteArray files = QFile::encodeName(QDir(d).filePath("cups-files.conf"));
        // By its path: /usr/sbin is not on an ordinary user's PATH.
        ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.constData(), "-s", files.constData(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    // The variable is for programs started later, such as those of Admin; cupsSetServer is for the
    // calls in this process. Stop undoes neither.
    qputenv("CUPS_SERVER", QFile::encodeName(Socket()));
    cupsSetServer(QFile::encodeName(Socket()).constData());
    // Ready once its socket takes connections.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC,
                                        HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr)) {
            httpClose(http);
            return;
        }
        int status = 0;
        // With WNOHANG this gives 0 while the child runs and its pid once it has ended, so a
        // broken start is noticed at once and not after ten seconds.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;  // it ended: not there
            return;
        }
        QThread::msleep(20);
    }
}

PrivateCups::~PrivateCups() {
    Stop();
}

// Can be called twice: pid_ is -1 afterwards, so no signal goes to a number the system may have
// given to another process. It waits for the scheduler to end, and a frozen one acts on SIGTERM
// only once continued, so Thaw has to come first.
void PrivateCups::Stop() {
    if (pid_ > 0) {
        ::kill(static_cast<pid_t>(pid_), SIGTERM);
        int status = 0;
        ::waitpid(static_cast<pid_t>(pid_), &status, 0);
        pid_ = -1;
    }
}

// The process keeps its sockets while stopped, so clients may still connect but get no answer
// until Thaw.
void PrivateCups::Freeze() {
    if (pid_ > 0) {
        ::kill(static_cast<pid_t>(pid_), SIGSTOP);
    }
}

void PrivateCups::Thaw() {
    if (pid_ > 0) {
        ::kill(static_cast<pid_t>(pid_), SIGCONT);
    }
}

// False if the program does not start, takes longer than 30 seconds or ends with a code other than
// 0. It finds the scheduler through CUPS_SERVER, which it inherits.
bool PrivateCups::Admin(const QString& program, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/usr/sbin/") + program, args);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

ListeningPrinter::ListeningPrinter() {
    quint16 port = 0;
    // The listener and the port are set before the thread starts, which then reads listener_
    // without a lock.
    listener_ = LoopbackListener(4, &port);
    port_ = port;
    thread_ = std::thread([this] {
        while (!stop_) {
            pollfd wait{listener_, POLLIN, 0};
            // Waits at most 100 ms at a time, so that stop_ is noticed even when nobody connects.
            if (::poll(&wait, 1, 100) <= 0) {
                continue;
            }
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) {
                continue;
            }
            char buffer[4096];
            ssize_t n;
            // One connection is one job, read until the client closes it; connections are served
            // one after another.
            while ((n = ::read(client, buffer, sizeof buffer)) > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.append(buffer, n);
            }
            ::close(client);
            // Counted only after the last byte, so the first job is complete when WaitForJob sees
            // the count.
            std::lock_guard<std::mutex> lock(mutex_);
            ++jobs_done_;
        }
    });
}

ListeningPrinter::~ListeningPrinter() {
    // The listener is closed only after the join, as the thread uses it until then. A client that
    // is still connected holds up the join until it closes.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

// Returns once any job has ended, at once if one already has, with the bytes of all jobs so far in
// one piece. The inner block frees the mutex before the sleep, so the thread can go on storing.
QByteArray ListeningPrinter::WaitForJob(int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeout_ms) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (jobs_done_ > 0) {
                return received_;
            }
        }
        QThread::msleep(20);
    }
    // Time is up: gives what has arrived, perhaps part of a job or nothing.
    return Received();
}

QByteArray ListeningPrinter::Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}
