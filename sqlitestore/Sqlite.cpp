/*
 * Wraps SQLite connections and prepared statements so that failures come out as AppError with a
 * German message. SqliteDb opens the file, decides how long a lock is waited for and prepares
 * statements; SqliteStatement binds values, steps through rows and reads columns. A statement
 * keeps a pointer to the SqliteDb that prepared it and uses it for error texts, so that object
 * must stay in place while the statement is used. SQLite keeps its error text per connection, so
 * it is read before any further call could change it.
 */
#include "Sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <thread>

#include <sqlite3.h>

#include "AppError.h"
#include "Patience.h"

QString StoreErrorMessage(int code, const QString& text, const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    // Extended codes carry the primary one in their low byte: 2067, a violated UNIQUE rule, gives
    // 19.
    switch (code & 0xFF) {  // the primary result code
        case 5:             // SQLITE_BUSY
        case 6:             // SQLITE_LOCKED
            return QStringLiteral("Die Tabelle %1 ist von einem anderen Programm gesperrt.")
                .arg(shown);
        case 8:  // SQLITE_READONLY
            return QStringLiteral("Die Tabelle %1 ist schreibgeschützt.").arg(shown);
        case 10:  // SQLITE_IOERR
            return QStringLiteral("Lese- oder Schreibfehler bei der Tabelle %1.").arg(shown);
        case 11:  // SQLITE_CORRUPT
            return QStringLiteral("Die Tabelle %1 ist beschädigt.").arg(shown);
        case 13:  // SQLITE_FULL
            return QStringLiteral("Der Datenträger der Tabelle %1 ist voll.").arg(shown);
        case 14:  // SQLITE_CANTOPEN
            return QStringLiteral("Die Tabelle %1 kann nicht geöffnet werden.").arg(shown);
        case 1:  // SQLITE_ERROR: a table another program removed, or never made
            if (text.startsWith(QStringLiteral("no such table: "))) {
                // The prefix is 15 characters long, so "no such table: DATEN" leaves "DATEN".
                return QStringLiteral("In der Datei %1 fehlt die Tabelle %2.")
                    .arg(shown, text.mid(15));
            }
            return QStringLiteral("Datenbankfehler bei der Tabelle %1: %2").arg(shown, text);
        case 19:  // SQLITE_CONSTRAINT: a rule of the table
            return QStringLiteral(
                       "Die Tabelle %1 hat die Änderung abgelehnt (Regel der Tabelle: "
                       "%2).")
                .arg(shown, text);
        case 26:  // SQLITE_NOTADB
            return QStringLiteral("Die Datei %1 ist keine Tabelle dieses Programms.").arg(shown);
        default:
            return QStringLiteral("Datenbankfehler bei der Tabelle %1: %2").arg(shown, text);
    }
}

// Opened without SQLite's own mutex, so one connection must not be used by two threads at the same
// time.
SqliteDb::SqliteDb(const QString& path, Mode mode, const QString& shown_path)
    : path_(shown_path.isEmpty() ? path : shown_path) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX |
                      (mode == Mode::Create ? SQLITE_OPEN_CREATE : 0);
    const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle_, flags, nullptr);
    if (code != SQLITE_OK) {
        const QString text =
            handle_ ? QString::fromUtf8(sqlite3_errmsg(handle_)) : QStringLiteral("out of memory");
        // SQLite can hand out a handle even when opening fails. It is closed here because the
        // destructor does not run for an object whose constructor raises.
        sqlite3_close_v2(handle_);
        handle_ = nullptr;
        throw AppError(StoreErrorMessage(code, text, path_));
    }
    sqlite3_extended_result_codes(handle_, 1);
    // Another program writing: wait a moment for it before giving up.
    sqlite3_busy_timeout(handle_, 2000);
}

// SQLite calls this each time it meets a lock: 1 makes it try again, 0 makes the command fail as
// busy. The tries are counted from 0 for each lock, so the clock starts afresh with each wait.
int SqliteDb::OnBusy(void* data, int tries) {
    auto* wait = static_cast<LockWait*>(data);
    if (tries == 0) {
        wait->waited.start();
    }
    const int waited_ms = static_cast<int>(wait->waited.elapsed());
    // The thread compared with is the one that called SetLockWait().
    if (wait->thread != std::this_thread::get_id()) {
        // Another thread's connection: the plain two seconds.
        if (waited_ms >= 2000) {
            return 0;
        }
    } else if (waited_ms >= kPatienceMs && !wait->ask(waited_ms)) {
        return 0;
    }
    sqlite3_sleep(20);
    return 1;
}

// Needs an open connection. SQLite has one place for a busy handler, so the timeout and the
// handler replace each other.
void SqliteDb::SetLockWait(std::function<bool(int waited_ms)> wait) {
    if (!wait) {
        lock_wait_.reset();
        sqlite3_busy_timeout(handle_, 2000);
        return;
    }
    // The previous LockWait is freed here while SQLite still points to it, so no SQL may run
    // before the new handler is set below.
    lock_wait_ =
        std::make_unique<LockWait>(LockWait{std::move(wait), std::this_thread::get_id(), {}});
    sqlite3_busy_handler(handle_, &SqliteDb::OnBusy, lock_wait_.get());
}

SqliteDb::~SqliteDb() {
    // Does nothing for a null handle. If statements are still open, SQLite keeps the connection
    // alive until the last one is finalized.
    sqlite3_close_v2(handle_);
}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        // Closed before lock_wait_ is replaced, because the old connection's busy handler points
        // into it. Called from the move constructor, it finds a null handle.
        sqlite3_close_v2(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        lock_wait_ = std::move(other.lock_wait_);
    }
    return *this;
}

// Must follow the failed call directly, as the text is that of the connection's latest error.
void SqliteDb::Fail(int code) const {
    throw AppError(StoreErrorMessage(code, QString::fromUtf8(sqlite3_errmsg(handle_)), path_));
}

void SqliteDb::Exec(const QString& sql) {
    const int code = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        Fail(code);
    }
}

SqliteStatement SqliteDb::Prepare(const QString& sql) {
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement in sql is compiled, because the place for the rest is given as
    // null.
    const int code = sqlite3_prepare_v2(handle_, utf8.constData(), static_cast<int>(utf8.size()),
                                        &statement, nullptr);
    if (code != SQLITE_OK) {
        Fail(code);
    }
    return SqliteStatement(*this, statement);
}

qint64 SqliteDb::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(handle_);
}

int SqliteDb::Changes() const {
    return sqlite3_changes(handle_);
}

void SqliteDb::RollBack() noexcept {
    // After some errors, such as a full disk, SQLite may have rolled back by itself, and a second
    // ROLLBACK would fail. The result is ignored so that the error that led here goes on to the
    // caller.
    if (!sqlite3_get_autocommit(handle_)) {
        sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

void SqliteStatement::Bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // A null pointer would bind NULL, hence the "". SQLITE_TRANSIENT makes SQLite copy the bytes,
    // which are gone when this method returns.
    const int code = sqlite3_bind_text(statement_, index, utf8.isNull() ? "" : utf8.constData(),
                                       static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) {
        db_->Fail(code);
    }
}

void SqliteStatement::Bind(int index, qint64 value) {
    const int code = sqlite3_bind_int64(statement_, index, value);
    if (code != SQLITE_OK) {
        db_->Fail(code);
    }
}

// Columns may be read only after true. After false the statement is reset with its bindings kept,
// so another call would run it from the start.
bool SqliteStatement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code != SQLITE_DONE) {
        // The message first: resetting may change it.
        const QString text = QString::fromUtf8(sqlite3_errmsg(db_->Handle()));
        sqlite3_reset(statement_);
        throw AppError(StoreErrorMessage(code, text, db_->Path()));
    }
    sqlite3_reset(statement_);
    return false;
}

void SqliteStatement::Run() {
    // Rows that do come are discarded. Going on to the end brings the reset in Step(), after which
    // new values can be bound.
    while (Step()) {
    }
}

// For leaving a query before its last row, where Step() has not reset it. Unlike Step(), it also
// sets the bindings back to NULL.
void SqliteStatement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

QString SqliteStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // The length is asked for after the text, so that it counts the UTF-8 bytes just fetched. A
    // NULL column gives a null QString.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement_, column)) : QString();
}

// Copies nothing: the view points into SQLite's memory and also ends with a reset or the statement
// itself.
QByteArrayView SqliteStatement::Utf8(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(statement_, column)) : QByteArrayView();
}

int SqliteStatement::ColumnCount() const {
    return sqlite3_column_count(statement_);
}

qint64 SqliteStatement::Int64(int column) const {
    // SQLite converts where needed: NULL and text that does not start with a number give 0.
    return sqlite3_column_int64(statement_, column);
}
