#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

#include "AppError.h"
#include "TestSupport.h"
#include "TextSink.h"

namespace {

TEST(TextSink, WritesLinesWithCrLfAndEmptiesAnOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    {
        TextSink sink(path);
        sink.Write(QByteArray(100000, 'x'));
        sink.Close();
    }
    TextSink sink(path);
    sink.WriteLine("eins");
    sink.Write("zwei");
    sink.Close();
    EXPECT_EQ(ReadFileBytes(path), QByteArray("eins\r\nzwei"));
}

TEST(TextSink, ReportsTheSystemErrorNumber) {
    QTemporaryDir dir;
    EXPECT_EQ(ErrorOf([&] { TextSink sink(dir.filePath(QStringLiteral("no/such/file"))); }),
              QStringLiteral("E/A-Fehler 2"));
    EXPECT_EQ(ErrorOf([&] { TextSink sink(dir.path()); }), QStringLiteral("E/A-Fehler 21"));
    EXPECT_EQ(ErrorOf([] {
                  TextSink sink(QStringLiteral("/dev/full"));
                  sink.Write("abc");
                  sink.Close();
              }),
              QStringLiteral("E/A-Fehler 28"));
    // Failing on the way out of a command must not raise a second time.
    EXPECT_EQ(ErrorOf([] {
                  TextSink sink(QStringLiteral("/dev/full"));
                  sink.Write("abc");
                  throw AppError(QStringLiteral("first"));
              }),
              QStringLiteral("first"));
}

// A device that takes nothing is waited for while the caller says so, and
// the output goes on by itself once it takes data again.
TEST(TextSink, WaitsForAnOutputThatTakesNothingYet) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("drucker"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Nobody reads: giving up reports the system's error number.
    int asked = 0;
    EXPECT_EQ(ErrorOf([&] {
                  TextSink sink(fifo, [&asked](int waited) {
                      ++asked;
                      return waited < 300;
                  });
              }),
              QStringLiteral("E/A-Fehler %1").arg(ENXIO));
    EXPECT_EQ(asked, 3);

    // The reader comes while we wait, and everything arrives.
    FifoReader reader(fifo);
    const QByteArray big(300 * 1024, 'x');
    TextSink sink(fifo, [&](int waited) {
        if (!reader.Started()) {
            reader.Start();
        }
        return waited < 10000;
    });
    sink.Write(big);
    sink.Write("Ende");
    sink.Close();
    EXPECT_EQ(reader.Bytes(), big + "Ende");
}

// A reader that is there but stops reading (a printer out of paper): once
// the pipe is full the sink asks whether to wait, and goes on by itself when
// the reader reads again.
TEST(TextSink, WaitsWhileAFullOutputTakesNothing) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("drucker"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int read_end = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(read_end, 0);
    const QByteArray big(300 * 1024, 'x');
    QByteArray received;
    std::thread drain;
    int waits = 0;
    int queued_at_first_wait = 0;
    {
        TextSink sink(fifo, [&](int waited) {
            if (++waits == 1) {
                ::ioctl(read_end, FIONREAD, &queued_at_first_wait);
                drain = std::thread([&] {
                    char buffer[4096];
                    for (;;) {
                        pollfd ready{read_end, POLLIN, 0};
                        ::poll(&ready, 1, 1000);
                        const ssize_t n = ::read(read_end, buffer, sizeof buffer);
                        if (n == 0) {
                            return;  // the writer closed
                        }
                        if (n > 0) {
                            received.append(buffer, n);
                        }
                    }
                });
            }
            return waited < 10000;
        });
        sink.Write(big);
        sink.Write("Ende");
        sink.Close();
    }
    ASSERT_TRUE(drain.joinable()) << "the sink never waited";
    drain.join();
    ::close(read_end);
    EXPECT_GT(queued_at_first_wait, 0);  // it waited on a full pipe, not on opening
    EXPECT_EQ(received, big + "Ende");
}

}  // namespace
