#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <ostream>
#include <thread>
#include <vector>

#include <QStringList>

#include "PaymentRecord.h"
#include "Sqlite.h"

// A record from field values given in field order; missing ones stay empty.
PaymentRecord MakeRecord(std::initializer_list<QString> values);
// A record with just a name and an ident.
PaymentRecord NameIdent(const QString& name, const QString& ident);

// Makes DATEN.DB in directory holding these rows, in this row id order.
void WriteStore(const QString& directory, const std::vector<PaymentRecord>& rows);

// The rows of DATEN.DB read through a connection of its own, by row id.
std::vector<PaymentRecord> ReadStore(const QString& directory);

// Runs SQL on DATEN.DB through a connection of its own (another program).
void ExecOnStore(const QString& directory, const QString& sql);

// Another program with its own connection to an SQLite file (made when
// missing): it changes the store behind the program's back, locks it, or
// reads it as it lies on disk. Failures raise AppError.
class OtherProgram {
  public:
    explicit OtherProgram(const QString& file);
    void Exec(const QString& sql);
    // Every row the query gives, each column as text.
    std::vector<QStringList> Rows(const QString& sql);

  private:
    SqliteDb db_;
};

// A home of the test's own while it lives: HOME is folder/home,
// XDG_CONFIG_HOME folder/config and XDG_CONFIG_DIRS folder/system, each made
// empty; nothing a test does reaches the real home folder or the system's
// settings. The environment is as it was when it goes.
class IsolatedHome {
  public:
    explicit IsolatedHome(const QString& folder);
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome&) = delete;
    IsolatedHome& operator=(const IsolatedHome&) = delete;
    QString Home() const { return folder_ + QStringLiteral("/home"); }
    QString Config() const { return folder_ + QStringLiteral("/config"); }
    QString System() const { return folder_ + QStringLiteral("/system"); }

  private:
    QString folder_;
    QByteArray saved_home_, saved_config_, saved_dirs_;
};

// A socket listening on 127.0.0.1 on a port the system chose (in *port),
// with backlog waiting connections and, when given, that receive buffer;
// the caller closes it.
int LoopbackListener(int backlog, quint16* port, int receive_buffer = 0);

QByteArray ReadFileBytes(const QString& path);
// Makes or empties the file at path with these bytes; false when it cannot.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// A PDF of one A4 page drawn by content, a content stream as it stands.
QByteArray PdfOfOnePage(const QByteArray& content);

// The message of the AppError that action raises, or "no error".
QString ErrorOf(const std::function<void()>& action);

// Reads a FIFO whole, from another thread, once started: a printer that
// comes back.
class FifoReader {
  public:
    explicit FifoReader(const QString& path);
    ~FifoReader();
    void Start();
    bool Started() const { return thread_.joinable(); }
    // Waits for the writer to finish and returns all it wrote.
    QByteArray Bytes();

  private:
    QByteArray path_;
    QByteArray bytes_;
    std::thread thread_;
};

// Runs program with args to its end (a minute at most); its exit code, and
// its output and error output together in output.
int RunMerged(const QString& program, const QStringList& args, QString* output);

// Failures show texts as text, not as lists of UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
