#include "TestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include "AppError.h"
#include "StoreFile.h"
#include "StoreStatements.h"

PaymentRecord MakeRecord(std::initializer_list<QString> values) {
    PaymentRecord record;
    int i = 0;
    for (const QString& value : values) {
        record.values[i++] = value;
    }
    return record;
}

PaymentRecord NameIdent(const QString& name, const QString& ident) {
    PaymentRecord record;
    record[PaymentField::Emp_Name] = name;
    record[PaymentField::Ident] = ident;
    return record;
}

namespace {

template <typename Body>
void WithConnection(const QString& directory, Body body) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(StoreFilePath(directory));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        body(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

void WriteStore(const QString& directory, const std::vector<PaymentRecord>& rows) {
    CreateStore(directory);
    WithConnection(directory, [&rows, &directory](QSqlDatabase& db) {
        db.transaction();
        RecordInserter insert(db);
        for (const PaymentRecord& row : rows) {
            insert.Insert(row, directory);
        }
        insert.Finish();
        db.commit();
    });
}

std::vector<PaymentRecord> ReadStore(const QString& directory) {
    std::vector<PaymentRecord> rows;
    WithConnection(directory, [&rows](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(
            QStringLiteral("SELECT %1 FROM DATEN ORDER BY rowid").arg(StoreColumnList())));
        while (query.next()) {
            PaymentRecord record;
            for (int i = 0; i < kFieldCount; ++i) {
                record.values[i] = query.value(i).toString();
            }
            rows.push_back(record);
        }
    });
    return rows;
}

void ExecOnStore(const QString& directory, const QString& sql) {
    WithConnection(directory, [&sql](QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    });
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}
