#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

#include "PaymentTable.h"
#include "StoreFile.h"
#include "TestSupport.h"

namespace {

// Starts the writer, lets it acknowledge some saves, kills it without
// warning and returns the last acknowledged save.
int RunAndKill(const QString& dir, int at_least) {
    QProcess writer;
    writer.start(QStringLiteral(STORE_WRITER), {dir});
    EXPECT_TRUE(writer.waitForStarted());
    int acknowledged = 0;
    QByteArray pending;
    while (acknowledged < at_least && writer.state() == QProcess::Running) {
        writer.waitForReadyRead(5000);
        pending += writer.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            acknowledged = pending.left(end).mid(6).toInt();
            pending.remove(0, end + 1);
        }
    }
    ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
    writer.waitForFinished();
    // Saves acknowledged after our last read are in the file as well.
    pending += writer.readAllStandardOutput();
    for (const QByteArray& line : pending.split('\n')) {
        if (line.startsWith("saved ")) {
            acknowledged = line.mid(6).toInt();
        }
    }
    return acknowledged;
}

TEST(StoreCrash, AKilledWriterLeavesASoundFileWithEverySave) {
    // A new moment to kill at every run; STORE_CRASH_SEED replays a failure.
    const quint32 seed = qEnvironmentVariableIsSet("STORE_CRASH_SEED")
                             ? qEnvironmentVariable("STORE_CRASH_SEED").toUInt()
                             : QRandomGenerator::global()->generate();
    std::printf("STORE_CRASH_SEED=%u\n", seed);
    SCOPED_TRACE(QStringLiteral("STORE_CRASH_SEED=%1").arg(seed).toStdString());
    QRandomGenerator random(seed);
    QTemporaryDir tmp;
    WriteStore(tmp.path(), {NameIdent("Zähler", "0")});
    int total = 0;
    for (int round = 0; round < 4; ++round) {
        const int acknowledged = RunAndKill(tmp.path(), 5 + random.bounded(40));
        ASSERT_GT(acknowledged, 0);

        EXPECT_EQ(
            OtherProgram(StoreFilePath(tmp.path())).Rows(QStringLiteral("PRAGMA integrity_check")),
            std::vector<QStringList>{{QStringLiteral("ok")}});

        PaymentTable table;
        table.Open(tmp.path());
        // Each round numbers its records from 1 again: every acknowledged
        // one is there, plus at most the one being saved at the kill.
        const qsizetype count = table.RecordCount() - 1;
        EXPECT_GE(count, total + acknowledged);
        EXPECT_LE(count, total + acknowledged + 1);
        table.SelectIndex(QStringLiteral("IIdent"));
        for (int n = 1; n <= acknowledged; ++n) {
            EXPECT_TRUE(table.FindKeyExact(QString::number(n))) << n;
        }
        total = static_cast<int>(count);
    }
}

}  // namespace
