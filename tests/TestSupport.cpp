/*
 * Helpers the tests share: payment records and the SQLite store that holds them, raw files and a
 * minimal PDF, an isolated environment, sockets, FIFOs and child processes. The store helpers open
 * a connection of their own on each call, so they see and change the file as a separate program
 * would. IsolatedHome and FifoReader hold something for as long as they live, the environment and
 * a thread, and settle it in their destructors.
 */
#include "TestSupport.h"

#include <QDir>

#include <netinet/in.h>
#include <sys/socket.h>

#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "AppError.h"
#include "RecordInserter.h"
#include "Sqlite.h"
#include "StoreFile.h"
#include "StoreStatements.h"

PaymentRecord MakeRecord(std::initializer_list<QString> values) {
    PaymentRecord record;
    int i = 0;
    for (const QString& value : values) {
        // The position in the list is the field's number. Nothing checks i, so the list must not
        // be longer than the record has fields.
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
    // All rows go in within one transaction, through one inserter.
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
            // Column i becomes field i, so StoreColumnList must name the columns in field order.
            record.values[i] = query.Text(i);
        }
        rows.push_back(record);
    }
    return rows;
}

void ExecOnStore(const QString& directory, const QString& sql) {
    // The temporary lives to the end of this statement, so its connection is gone when the
    // function returns.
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
        // A file that cannot be opened gives the same empty result as an empty file.
        return {};
    }
    return file.readAll();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray PdfOfOnePage(const QByteArray& content) {
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    // Entry 0 is the head of the free list that the format asks for. With the four objects it
    // makes the 5 here and in /Size; a further object changes both.
    QByteArray table = "xref\n0 5\n0000000000 65535 f \n";
    int number = 1;
    for (const QByteArray& object : objects) {
        // The offset is taken before the object is appended. The header line has 9 bytes, so
        // object 1 is entered as 0000000009; it takes 49 bytes itself, so object 2 is entered as
        // 0000000058. Each entry must be exactly 20 bytes long, hence the padding and the blank
        // before the line end.
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(number++) + " 0 obj\n" + object + "\nendobj\n";
    }
    // The table is appended right after the objects, so their total size is where xref begins.
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + table + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}

IsolatedHome::IsolatedHome(const QString& folder)
    : folder_(folder),
      saved_home_(qgetenv("HOME")),
      saved_config_(qgetenv("XDG_CONFIG_HOME")),
      saved_dirs_(qgetenv("XDG_CONFIG_DIRS")) {
    // The old values are already saved by the initialisers, which must run before the qputenv
    // calls below. The environment belongs to the whole process, so two of these may only be
    // nested.
    for (const QString& made : {Home(), Config(), System()}) {
        QDir().mkpath(made);
    }
    qputenv("HOME", Home().toUtf8());
    qputenv("XDG_CONFIG_HOME", Config().toUtf8());
    qputenv("XDG_CONFIG_DIRS", System().toUtf8());
}

IsolatedHome::~IsolatedHome() {
    qputenv("HOME", saved_home_);
    qputenv("XDG_CONFIG_HOME", saved_config_);
    qputenv("XDG_CONFIG_DIRS", saved_dirs_);
}

int LoopbackListener(int backlog, quint16* port, int receive_buffer) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before listen, as accepted connections take over the listener's buffer size.
    if (receive_buffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // sin_port was left 0, so bind picked a free port; getsockname reads back which one, in
    // network byte order.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    ::listen(fd, backlog);
    return fd;
}

QString ErrorOf(const std::function<void()>& action) {
    try {
        // Only AppError is turned into text; other exceptions pass on to the caller.
        action();
    } catch (const AppError& error) {
        return error.Message();
    }
    return QStringLiteral("no error");
}

FifoReader::FifoReader(const QString& path) : path_(QFile::encodeName(path)) {}

FifoReader::~FifoReader() {
    // Destroying a thread that is still joinable ends the program, so a reader whose Bytes was not
    // called is joined here.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void FifoReader::Start() {
    thread_ = std::thread([this] {
        // Opening a FIFO for reading blocks until a writer opens it, which is why this runs in a
        // thread. read returns 0 once the last writer has closed, and that ends the loop.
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
    // The thread fills bytes_ without a lock, so it must have ended before they are read. Call
    // this once, after Start: joining a thread that is not joinable throws.
    thread_.join();
    return bytes_;
}

int RunMerged(const QString& program, const QStringList& args, QString* output) {
    QProcess process;
    // Both outputs share one channel, so they stay in the order in which they were written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    process.waitForFinished(60000);
    *output = QString::fromUtf8(process.readAll());
    return process.exitCode();
}
