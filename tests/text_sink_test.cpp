#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QFile>

#include <fcntl.h>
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

    // The reader comes while we wait; then it stops reading for a while
    // (the pipe fills up), and reads on.
    FifoReader reader(fifo);
    const QByteArray big(300 * 1024, 'x');
    int waits = 0;
    TextSink sink(fifo, [&](int waited) {
        if (++waits == 1) {
            reader.Start();
        }
        return waited < 10000;
    });
    sink.Write(big);
    sink.Write("Ende");
    sink.Close();
    EXPECT_EQ(reader.Bytes(), big + "Ende");
    EXPECT_GE(waits, 1);
}

}  // namespace
