#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "PaymentTable.h"
#include "StoreFile.h"
#include "TestSupport.h"

namespace {

int RunDbTool(const QStringList& args, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(UEBERWEIS_DB), args);
    process.waitForFinished(30000);
    if (output) {
        *output = QString::fromUtf8(process.readAll());
    }
    return process.exitCode();
}

TEST(UeberweisDb, CreateMakesAnEmptyTableAndNeverOverwrites) {
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("neu/büro"));
    ASSERT_EQ(RunDbTool({QStringLiteral("create"), dir}), 0);
    PaymentTable table;
    table.Open(dir);
    EXPECT_EQ(table.RecordCount(), 0);
    table.Close();

    WriteStore(tmp.filePath(QStringLiteral("alt")), {NameIdent("Abel", "1")});
    const QByteArray before = ReadFileBytes(StoreFilePath(tmp.filePath(QStringLiteral("alt"))));
    QString output;
    EXPECT_EQ(RunDbTool({QStringLiteral("create"), tmp.filePath(QStringLiteral("alt"))}, &output),
              1);
    EXPECT_TRUE(output.contains(QStringLiteral("existiert bereits"))) << output.toStdString();
    EXPECT_EQ(ReadFileBytes(StoreFilePath(tmp.filePath(QStringLiteral("alt")))), before);

    EXPECT_EQ(RunDbTool({QStringLiteral("bogus")}), 2);
}

}  // namespace
