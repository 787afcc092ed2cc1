#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QTextStream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "AppError.h"
#include "CommandLineDialogs.h"
#include "MemoryJournal.h"
#include "NetworkPrinter.h"
#include "PrintCommand.h"
#include "PrintJob.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"

namespace {

// A printer on loopback: listens on a port of its own; with reading, takes
// one connection and everything sent on it, else accepts and never reads.
class LoopbackPrinter {
  public:
    explicit LoopbackPrinter(bool reading, int receive_buffer = 0) {
        quint16 port = 0;
        fd_ = LoopbackListener(1, &port, receive_buffer);
        port_ = port;
        if (reading) {
            reader_ = std::thread([this] {
                const int connection = ::accept(fd_, nullptr, nullptr);
                char buffer[4096];
                for (ssize_t n; (n = ::read(connection, buffer, sizeof buffer)) > 0;) {
                    received_.append(buffer, n);
                }
                ::close(connection);
            });
        }
    }
    ~LoopbackPrinter() {
        ::shutdown(fd_, SHUT_RDWR);
        if (reader_.joinable()) {
            reader_.join();
        }
        ::close(fd_);
    }
    int Port() const { return port_; }
    // What arrived, once the sender closed.
    QByteArray Received() {
        reader_.join();
        return received_;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::thread reader_;
    QByteArray received_;
};

// A port on loopback where nobody listens.
int ClosedPort() {
    const LoopbackPrinter taken(false);
    return taken.Port();
}

PaymentRecord Order() {
    return MakeRecord(
        {"Abel", "DE89370400440532013000", "", "", "5,00", "", "Miete", "", "", "", "1"});
}

// A form goes to a printer on the network whole, and only then is journaled
// as done; a printer that is not there or refuses gets its own message, and
// nothing is journaled.
TEST(NetworkPrinter, AFormGoesOutWholeOrTheUserIsToldWhy) {
    ScriptedDialogs dialogs;
    MemoryJournal journal;
    PrintCommand print(dialogs, journal);
    {
        LoopbackPrinter printer(true);
        const PrintTarget target =
            ResolvePrintTarget(QStringLiteral("socket://127.0.0.1:%1").arg(printer.Port()));
        ASSERT_FALSE(print.Run(Order(), 1, target));
        EXPECT_EQ(printer.Received(), PrepareForm(Order()).bytes);
        ASSERT_EQ(journal.entries.size(), 1u);
        EXPECT_TRUE(journal.entries[0].finished);
        EXPECT_EQ(journal.entries[0].destination,
                  QStringLiteral("Netzwerkdrucker 127.0.0.1:%1").arg(printer.Port()));
    }
    journal.Clear();
    const std::pair<QString, QString> failures[] = {
        {QStringLiteral("socket://127.0.0.1:%1").arg(ClosedPort()),
         QStringLiteral("nimmt keine Verbindung an")},
        // Unknown, or no name service to ask: either way the name is named.
        {QStringLiteral("socket://gibt-es-nicht.invalid"),
         QStringLiteral("Der Netzwerkdrucker gibt-es-nicht.invalid:9100 ")},
        {QStringLiteral("socket://"), QStringLiteral("nennt keinen Drucker")},
    };
    for (const auto& failure : failures) {
        const QString& setting = failure.first;
        const QString& part = failure.second;
        const QString error = ErrorOf([&] { print.Run(Order(), 1, ResolvePrintTarget(setting)); });
        EXPECT_TRUE(error.contains(part)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("nichts gedruckt")) ||
                    error.contains(QStringLiteral("socket://drucker")))
            << error.toStdString();
        EXPECT_TRUE(journal.entries.empty()) << setting.toStdString();
    }
}

// A printer that stops taking data keeps the window waiting only while the
// user agrees; then the print ends, saying some of it went out.
TEST(NetworkPrinter, APrinterThatStopsTakingDataIsWaitedForWithAWayOut) {
    LoopbackPrinter printer(false, 4096);
    int asked = 0;
    bool anything_sent = false;
    const QByteArray large(16 * 1024 * 1024, 'x');
    const QString error = ErrorOf([&] {
        SendToNetworkPrinter(
            QStringLiteral("127.0.0.1"), printer.Port(), large,
            [&](int waited_ms) {
                EXPECT_GE(waited_ms, 500);
                return ++asked < 2;
            },
            &anything_sent);
    });
    EXPECT_TRUE(error.contains(QStringLiteral("nimmt nichts mehr an"))) << error.toStdString();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(anything_sent);
}

// The command line has no "Abbrechen": its calibration page to a printer
// that takes nothing gives up on its own, once it has said it waits.
TEST(NetworkPrinter, TheCommandLineGivesUpOnAPrinterThatTakesNothing) {
    LoopbackPrinter printer(false, 1024);
    QString said;
    QTextStream err(&said);
    CommandLineDialogs dialogs(err, false, false, 1000);
    const PrintTarget target =
        ResolvePrintTarget(QStringLiteral("socket://127.0.0.1:%1").arg(printer.Port()));
    QElapsedTimer timer;
    timer.start();
    const QString error = ErrorOf([&] { PrintCalibrationPage(dialogs, target); });
    EXPECT_TRUE(error.contains(QStringLiteral("nimmt nichts mehr an"))) << error.toStdString();
    EXPECT_LT(timer.elapsed(), 10000);
    err.flush();
    EXPECT_EQ(said, QStringLiteral("ueberweis-db: Warten auf den Drucker: es wird bis zu 1 Sekunde "
                                   "gewartet.\n"));
}

}  // namespace
