#include "TestSupport.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "AppError.h"
#include "Sqlite.h"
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

// The test plays another program here: a connection of its own.
void WriteStore(const QString& directory, const std::vector<PaymentRecord>& rows) {
    CreateStore(directory);
    SqliteDb db(StoreFilePath(directory), SqliteDb::Mode::ReadWrite);
    db.InTransaction([&] {
        RecordInserter insert(db);
        for (const PaymentRecord& row : rows) {
            insert.Insert(row);
        }
    });
}

std::vector<PaymentRecord> ReadStore(const QString& directory) {
    std::vector<PaymentRecord> rows;
    SqliteDb db(StoreFilePath(directory), SqliteDb::Mode::ReadWrite);
    SqliteStatement query =
        db.Prepare(QStringLiteral("SELECT %1 FROM DATEN ORDER BY rowid").arg(StoreColumnList()));
    while (query.Step()) {
        PaymentRecord record;
        for (int i = 0; i < kFieldCount; ++i) {
            record.values[i] = query.Text(i);
        }
        rows.push_back(record);
    }
    return rows;
}

void ExecOnStore(const QString& directory, const QString& sql) {
    OtherProgram(StoreFilePath(directory)).Exec(sql);
}

OtherProgram::OtherProgram(const QString& file) : db_(file, SqliteDb::Mode::Create) {}

void OtherProgram::Exec(const QString& sql) {
    db_.Exec(sql);
}

std::vector<QStringList> OtherProgram::Rows(const QString& sql) {
    std::vector<QStringList> rows;
    SqliteStatement query = db_.Prepare(sql);
    while (query.Step()) {
        QStringList row;
        for (int i = 0; i < query.ColumnCount(); ++i) {
            row << query.Text(i);
        }
        rows.push_back(row);
    }
    return rows;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const AppError& error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}

FifoReader::FifoReader(const QString& path) : path_(QFile::encodeName(path)) {}

FifoReader::~FifoReader() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void FifoReader::Start() {
    thread_ = std::thread([this] {
        const int fd = ::open(path_.constData(), O_RDONLY);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            bytes_.append(buffer, n);
        }
        ::close(fd);
    });
}

QByteArray FifoReader::Bytes() {
    thread_.join();
    return bytes_;
}
