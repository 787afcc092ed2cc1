#pragma once

// What the tests of both stores share: a private PostgreSQL server, a
// table on it or in a file, and helpers to read and disturb it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <iostream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <paradox.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AppError.h"
#include "CuttingProxy.h"
#include "GiroCodeOutput.h"
#include "JournalTexts.h"
#include "ParadoxWriter.h"
#include "PaymentTable.h"
#include "PgStore.h"
#include "PrintCommand.h"
#include "PrintJob.h"
#include "PrivatePostgres.h"
#include "RecordJournal.h"
#include "SaveConflict.h"
#include "ScriptedDialogs.h"
#include "SepaCommand.h"
#include "SepaCommandCheck.h"
#include "Store.h"
#include "StoreFile.h"
#include "StoreJournal.h"
#include "TableCommands.h"
#include "TestSupport.h"

// In a namespace of their own: the program has a class ServerStore too.
namespace store_tests {

inline PrivatePostgres& Server() {
    static PrivatePostgres server;
    return server;
}

// A database of its own for every table a test makes.
inline QString NewServerDatabase() {
    static int count = 0;
    return Server().Uri(QStringLiteral("t%1").arg(++count));
}

// Names and idents of all records in the table's current ordering.
inline QStringList Names(PaymentTable& table) {
    QStringList names;
    for (qsizetype i = 0; i < table.RecordCount(); ++i) {
        names << table.RecordAt(i)[PaymentField::Emp_Name];
    }
    return names;
}

inline QStringList Idents(PaymentTable& table) {
    QStringList idents;
    for (qsizetype i = 0; i < table.RecordCount(); ++i) {
        idents << table.RecordAt(i)[PaymentField::Ident];
    }
    return idents;
}

enum class Kind { File, Server };

class BothStores : public ::testing::TestWithParam<Kind> {
  protected:
    // A new table holding rows, kept where this test's kind of store keeps it.
    QString TableWith(const std::vector<PaymentRecord>& rows) {
        if (GetParam() == Kind::File) {
            WriteStore(tmp_.path(), rows);
            return tmp_.path();
        }
        EXPECT_TRUE(Server().Running()) << Server().Failure().toStdString();
        const QString uri = NewServerDatabase();
        CreateServerStore(uri);
        std::unique_ptr<Store> store = OpenStore(uri);
        for (const PaymentRecord& row : rows) {
            store->Insert(row);
        }
        return uri;
    }
    void Open(const std::vector<PaymentRecord>& rows) {
        location_ = TableWith(rows);
        table_.Open(location_);
    }
    // Every stored record, as another program reads the store.
    std::vector<PaymentRecord> Stored() {
        std::vector<PaymentRecord> rows;
        std::vector<PaymentField> fields;
        for (int f = 0; f < kFieldCount; ++f) {
            fields.push_back(static_cast<PaymentField>(f));
        }
        OpenStore(location_)->ScanFields(fields, [&](qint64, const QString* values) {
            PaymentRecord& row = rows.emplace_back();
            std::copy(values, values + kFieldCount, row.values.begin());
        });
        return rows;
    }

    QTemporaryDir tmp_;
    QString location_;
    PaymentTable table_;
};

// Ends the server sessions that hold record locks, as a server restart or
// an administrator would: the workstation notices at its next command.
inline void DropSessionsHoldingLocks(const QString& uri) {
    ASSERT_TRUE(Server().Sql(uri.section(u'?', 0, 0).section(u'/', -1),
                             QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_locks "
                                            "WHERE locktype = 'advisory'")));
}

// Saves with CommitAndReload after the server dropped this workstation's
// session. The drop may be noticed before the statement or only by it (the
// server's word of it arrives when it arrives): then that command says the
// connection broke, keeps the typing, and the next one connects again.
inline void CommitAfterADrop(PaymentTable& table) {
    try {
        table.CommitAndReload();
    } catch (const SaveConflict&) {
        throw;
    } catch (const AppError& error) {
        if (!error.Message().contains(QStringLiteral("unterbrochen"))) {
            throw;
        }
        table.CommitAndReload();
    }
}

// Starts editing the current record as soon as it is free: a session the
// server was told to end lets go of its locks once its process is gone.
inline void EditWhenFree(PaymentTable& table) {
    const QDeadlineTimer deadline(10000);
    for (;;) {
        try {
            table.Edit();
            return;
        } catch (const AppError&) {
            if (deadline.hasExpired()) {
                throw;
            }
            QThread::msleep(20);
        }
    }
}

class ServerStore : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(Server().Running()) << Server().Failure().toStdString();
        uri_ = NewServerDatabase();
        CreateServerStore(uri_);
        std::unique_ptr<Store> store = OpenStore(uri_);
        store->Insert(NameIdent("Abel", "1"));
        store->Insert(NameIdent("Berg", "2"));
    }
    QString uri_;
};

inline int RunDbTool(const QStringList& args, QString* output) {
    return RunMerged(QStringLiteral(UEBERWEIS_DB), args, output);
}

}  // namespace store_tests
