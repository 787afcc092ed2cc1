#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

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

}  // namespace
