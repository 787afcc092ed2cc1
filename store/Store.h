#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "AppError.h"
#include "JournalStore.h"
#include "PaymentRecord.h"

// Why a store keeps a command waiting.
enum class StoreWaitCause {
    Server,  // the server does not answer
    Lock,    // another program holds the table locked
};
// Asked while the store waits for its server or for a lock, with the
// milliseconds waited so far; false gives up.
using ServerWait = std::function<bool(int waited_ms, StoreWaitCause cause)>;

// Ident and Emp_Name as the store keeps them, UTF-8; the views last until
// the call returns.
using KeyVisitor = std::function<void(qint64 rowid, QByteArrayView ident, QByteArrayView name)>;
// Reads one share of the rows' keys.
struct KeyScan {
    // How many rows the share may hold, as far as the store can tell
    // without reading them; 0 when it cannot.
    qint64 rows = 0;
    std::function<void(const KeyVisitor& visit)> read;
};

// Where the payment records are kept, with the journal of their outputs
// beside them. PaymentTable sees the store only through this, so that
// another engine can sit beside the SQLite file.
// Every failure raises AppError with a German message.
class Store : public JournalStore {
  public:
    virtual ~Store() = default;

    // The store as the user knows it (for messages).
    virtual QString Path() const = 0;

    // Whom to ask while a statement waits (on the thread that calls this
    // only): a store on a server for its answer, silence_limit_ms at the
    // most; a file for another program's lock, until wait gives up.
    virtual void SetWait(ServerWait /*wait*/, int /*silence_limit_ms*/) {}

    // The row id, Ident and Emp_Name of every row, in shares that may be read
    // at the same time, each on a thread of its own: at most `most` of
    // them, of about rows_per_share rows or more, every row in exactly one.
    // A store that cannot split its rows gives one. Nothing else may use the
    // store until every share has been read.
    virtual std::vector<KeyScan> KeyScans(qint64 rows_per_share, int most) = 0;
    // The row id and these fields of every row, in the store's own order:
    // one pass, the quickest way to read everything.
    virtual void ScanFields(const std::vector<PaymentField>& fields,
                            const std::function<void(qint64, const QString*)>& visit) = 0;
    // These rows, in this order; a row that is gone reads as empty.
    virtual std::vector<PaymentRecord> ReadRows(const std::vector<qint64>& rowids) = 0;

    // A new row; returns its row id.
    virtual qint64 Insert(const PaymentRecord& record) = 0;
    // What became of a save.
    enum class UpdateResult {
        Saved,
        Gone,     // the row is no longer there
        Changed,  // someone else changed one of the fields meanwhile: nothing written
    };
    // Writes the given fields of a row, but only while each of them still
    // holds its value in expected (the values the edit started from), in
    // one statement: a change saved elsewhere meanwhile is never
    // overwritten unseen. A row that is there, unchanged, but that a rule of
    // the store kept from changing raises.
    virtual UpdateResult Update(qint64 rowid, const PaymentRecord& record,
                                const PaymentRecord& expected, const std::vector<int>& fields) = 0;
    virtual void Delete(qint64 rowid) = 0;

    // Changes whenever anybody else wrote to the store since it was last read.
    virtual qint64 ChangeToken() = 0;

    // A row being edited here is locked against editing elsewhere, for as
    // long as this connection lives. False when someone else holds it. A
    // store that only one program uses at a time needs no locks.
    virtual bool TryLock(qint64 /*rowid*/) { return true; }
    virtual void Unlock(qint64 /*rowid*/) {}

    // Releases a row as the user was shown it (the ReleaseFingerprint of
    // what was shown), where the table demands a second person's release;
    // raises with the server's reason when it refuses. account_confirmed:
    // how the releaser had a new account of a payee paid before confirmed
    // (the server refuses such an order without it).
    virtual void Release(qint64 /*rowid*/, const QString& /*fingerprint*/,
                         const QString& /*account_confirmed*/ = {}) {
        throw AppError(
            QStringLiteral("Die Freigabe durch eine zweite Person gibt es nur für "
                           "eine Tabelle auf einem Datenbankserver; eine Tabellendatei "
                           "gehört einer Person."));
    }
};

// The SQLite file DATEN.DB in directory, checked before it is opened.
std::unique_ptr<Store> OpenSqliteStore(const QString& directory);
// The table on a PostgreSQL server when location is a connection URI, else
// the SQLite file in the folder location.
// wait is asked while a server's connection is being made (see SetWait).
std::unique_ptr<Store> OpenStore(const QString& location, ServerWait wait = {});

// True when location is a folder that holds no table yet (a server's
// address is never such a place: the server says what is missing there).
bool HasNoTableYet(const QString& location);
// Whether location names a table on a PostgreSQL server (a connection URI
// such as "postgresql://host/dbname"), not a folder.
bool IsServerLocation(const QString& location);
// What an address says of its connection when it weakens the default (an
// own sslmode other than verify-full for a server on the network): "Die
// Verbindung zum Datenbankserver … wird nicht geprüft (sslmode=require in
// der Anschrift)." Empty when it is verified, local or a folder.
QString UnverifiedConnectionWarning(const QString& location);
// The file of the certificate authority a server reached over the network
// must show a certificate of ([Datenbank] Zertifikat); empty: libpq's own
// ~/.postgresql/root.crt. Set once at start, before any server is used.
void SetServerAuthorityFile(const QString& path);
