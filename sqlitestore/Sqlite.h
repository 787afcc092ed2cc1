#pragma once

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement;

// The German message for an SQLite result code (and SQLite's own text) on
// the store at path.
QString StoreErrorMessage(int code, const QString& text, const QString& path);

// One connection to an SQLite file through SQLite's C interface, the one
// way this program talks to SQLite. Failures raise AppError with a German
// message naming the store's path.
class SqliteDb {
  public:
    enum class Mode { ReadWrite, Create };

    SqliteDb() = default;
    // Opens path; ReadWrite never creates a file. Messages name shown_path
    // (the store as the user knows it), path unless given.
    SqliteDb(const QString& path, Mode mode, const QString& shown_path = {});
    ~SqliteDb();
    SqliteDb(SqliteDb&& other) noexcept { *this = std::move(other); }
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }
    const QString& Path() const { return path_; }
    sqlite3* Handle() const { return handle_; }

    void Exec(const QString& sql);
    SqliteStatement Prepare(const QString& sql);
    qint64 LastInsertRowId() const;
    int Changes() const;
    // Raises the German message for the last failure, with code as its result code.
    [[noreturn]] void Fail(int code) const;

    // Whom to ask, with the milliseconds waited, while another connection
    // holds the file locked (asked on this thread only; false gives up).
    // Without it a lock is waited for two seconds.
    void SetLockWait(std::function<bool(int waited_ms)> wait);

    // How a transaction takes the file: at its first write, or at once
    // (nobody else can write until it ends, so what it reads stays true).
    enum class Begin { Deferred, Immediate };
    // Runs work in one transaction: committed when it returns, rolled back
    // when it raises.
    template <class Work>
    void InTransaction(Work&& work, Begin begin = Begin::Deferred) {
        Exec(begin == Begin::Immediate ? QStringLiteral("BEGIN IMMEDIATE")
                                       : QStringLiteral("BEGIN"));
        try {
            work();
        } catch (...) {
            RollBack();
            throw;
        }
        try {
            Exec(QStringLiteral("COMMIT"));
        } catch (...) {
            RollBack();
            throw;
        }
    }

  private:
    void RollBack() noexcept;

    struct LockWait {
        std::function<bool(int)> ask;
        std::thread::id thread;
        QElapsedTimer waited;
    };
    static int OnBusy(void* data, int tries);

    sqlite3* handle_ = nullptr;
    QString path_;
    // On the heap, so that the busy handler's pointer survives a move.
    std::unique_ptr<LockWait> lock_wait_;
};

// One prepared statement; finalized with its owner, reset after every run
// so that no statement holds a lock between commands.
class SqliteStatement {
  public:
    SqliteStatement(const SqliteDb& db, sqlite3_stmt* statement)
        : db_(&db), statement_(statement) {}
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept
        : db_(other.db_), statement_(std::exchange(other.statement_, nullptr)) {}
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Text is bound as text; a null text as the empty text it stands for.
    void Bind(int index, const QString& text);
    void Bind(int index, qint64 value);
    // The next row: true while there is one; the statement is reset at the end.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    void Reset();

    QString Text(int column) const;
    // The text's UTF-8 bytes as SQLite holds them, until the next step.
    QByteArrayView Utf8(int column) const;
    qint64 Int64(int column) const;
    int ColumnCount() const;

  private:
    const SqliteDb* db_;
    sqlite3_stmt* statement_;
};
