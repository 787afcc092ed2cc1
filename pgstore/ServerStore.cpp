/*
 * Reads, writes and locks the rows of DATEN over one PostgreSQL session, and keeps that session
 * usable when the server drops it. Statements go through Exec, which first looks whether the
 * connection still stands and makes a new one if not, except inside a transaction, which must fail
 * instead. Record locks are advisory locks of the session, noted in locks_ so that Reconnect can
 * take them again. Changes by others arrive as notifications, which ChangeToken turns into a
 * growing count. Update relies on both the lock and a comparison with the values the edit started
 * from.
 */
#include "ServerStore.h"

#include <QRegularExpression>

#include "BankNoteTable.h"
#include "Clock.h"
#include "JournalTable.h"
#include "PgSchema.h"
#include "ReleasedFields.h"
#include "StoreStatements.h"

namespace {

// Every workstation listens on this channel; a trigger on DATEN speaks on it
// after each statement that changed rows.
constexpr char kChannel[] = "ueberweis_daten";

}  // namespace

// The order matters: FindGaps looks at a table that must be there, and listening starts once the
// table is known to have its trigger. A throw from here leaves no store behind.
ServerStore::ServerStore(const QString& uri, ServerWait wait) : db_(uri, std::move(wait)) {
    if (!TableExists(db_)) {
        throw AppError(QStringLiteral("Auf dem Datenbankserver %1 gibt es keine Tabelle DATEN. Sie "
                                      "wird mit „ueberweis-db create %1“ angelegt.")
                           .arg(db_.Shown()));
    }
    // A table made by hand may lack what the program relies on: without
    // the trigger no workstation would hear of another's changes.
    if (const ServerTableGaps gaps = FindGaps(db_); gaps.Any()) {
        throw AppError(QStringLiteral("Der Tabelle DATEN auf dem Datenbankserver %1 fehlt %2. "
                                      "„ueberweis-db einrichten %1“ ergänzt das; die "
                                      "Datensätze bleiben, wie sie sind.")
                           .arg(db_.Shown(), gaps.Text()));
    }
    Listen();
}

void ServerStore::SetWait(ServerWait wait, int silence_limit_ms) {
    db_.SetWait(std::move(wait), silence_limit_ms);
}

std::vector<KeyScan> ServerStore::KeyScans(qint64 /*rows_per_share*/, int /*most*/) {
    // The scan holds a pointer to this store, so it must run while the store lives. It asks the
    // server when it is called, not when it is made, and the whole answer is in memory before the
    // first visit.
    return {{0, [this](const KeyVisitor& visit) {
                 Result rows = Exec(
                     QStringLiteral("SELECT \"RowId\", \"Ident\", \"Emp_Name\" FROM \"DATEN\""));
                 const int count = Pg().PQntuples(rows.get());
                 for (int r = 0; r < count; ++r) {
                     visit(Int64(rows.get(), r, 0), Utf8(rows.get(), r, 1), Utf8(rows.get(), r, 2));
                 }
             }}};
}

void ServerStore::ScanFields(const std::vector<PaymentField>& fields,
                             const std::function<void(qint64, const QString*)>& visit) {
    Result rows = Exec(QStringLiteral("SELECT \"RowId\"%1 FROM \"DATEN\" ORDER BY \"RowId\"")
                           .arg(QuotedColumnsAfterRowId(fields)));
    // One buffer serves all rows: the pointer given to visit holds the next row's texts
    // afterwards, so visit must copy what it wants to keep.
    std::vector<QString> values(fields.size());
    const int count = Pg().PQntuples(rows.get());
    for (int r = 0; r < count; ++r) {
        for (size_t i = 0; i < fields.size(); ++i) {
            values[i] = Text(rows.get(), r, static_cast<int>(i) + 1);
        }
        visit(Int64(rows.get(), r, 0), values.data());
    }
}

std::vector<PaymentRecord> ServerStore::ReadRows(const std::vector<qint64>& rowids) {
    // The answer has the places of rowids, whatever order the server sends. For {7, 3, 9} with row
    // 3 deleted, places 0 and 2 are filled and place 1 stays an empty record.
    std::vector<PaymentRecord> records(rowids.size());
    if (rowids.empty()) {
        return records;
    }
    // The ids travel as one array parameter such as {7,3,9}, so the statement's text and its
    // number of parameters do not depend on how many rows are asked for.
    QByteArray list = "{";
    for (size_t i = 0; i < rowids.size(); ++i) {
        list += (i > 0 ? "," : "") + QByteArray::number(rowids[i]);
    }
    list += '}';
    Result rows = Exec(QStringLiteral("SELECT \"RowId\", %1 FROM \"DATEN\" WHERE \"RowId\" = "
                                      "ANY($1::bigint[])")
                           .arg(StoreColumnList()),
                       {list});
    // Leads from a row id back to its place. Ids should not repeat: emplace keeps the first place,
    // and a later one would stay empty.
    std::unordered_map<qint64, size_t> index;
    for (size_t i = 0; i < rowids.size(); ++i) {
        index.emplace(rowids[i], i);
    }
    for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
        PaymentRecord& record = records[index.at(Int64(rows.get(), r, 0))];
        for (int f = 0; f < kFieldCount; ++f) {
            record.values[f] = Text(rows.get(), r, f + 1);
        }
    }
    return records;
}

// Placeholders and parameters are built in one loop over the field numbers, so they must run in
// the same order as StoreColumnList. The server gives the row id, which comes back with the same
// statement.
qint64 ServerStore::Insert(const PaymentRecord& record) {
    QStringList placeholders;
    std::vector<QByteArray> params;
    for (int f = 0; f < kFieldCount; ++f) {
        placeholders << QStringLiteral("$%1").arg(f + 1);
        params.push_back(record.values[f].toUtf8());
    }
    Result row = Exec(QStringLiteral("INSERT INTO \"DATEN\" (%1) VALUES (%2) RETURNING "
                                     "\"RowId\"")
                          .arg(StoreColumnList(), placeholders.join(QStringLiteral(", "))),
                      params);
    return Int64(row.get(), 0, 0);
}

Store::UpdateResult ServerStore::Update(qint64 rowid, const PaymentRecord& record,
                                        const PaymentRecord& expected,
                                        const std::vector<int>& fields) {
    // Must come before the look at locks_: a reconnect here drops from locks_ what could not be
    // taken again, and the test below would otherwise trust a lock of the old session.
    EnsureConnected();
    // A lock lost with a session the server dropped is taken again
    // first: while another workstation holds the record, nothing is saved
    // and the typing waits.
    if (!locks_.count(rowid) && !TryLock(rowid)) {
        throw AppError(QStringLiteral(
            "Der Datensatz wird inzwischen an einem anderen Arbeitsplatz bearbeitet. Ihre "
            "Eingabe bleibt stehen und wird gespeichert, sobald er dort freigegeben ist."));
    }
    // Each field written still holds what the edit started from, as this
    // program reads it (a missing value is empty text); parameters from
    // first on.
    auto unchanged = [&fields](int first) {
        QString sql;
        for (int f : fields) {
            sql += QStringLiteral(" AND COALESCE(%1, '') = $%2")
                       .arg(Quoted(FieldNames()[f]))
                       .arg(first++);
        }
        return sql;
    };
    std::vector<QByteArray> expected_params;
    for (int f : fields) {
        expected_params.push_back(expected.values[f].toUtf8());
    }
    QStringList assignments;
    std::vector<QByteArray> params;
    for (int f : fields) {
        params.push_back(record.values[f].toUtf8());
        assignments << QStringLiteral("%1 = $%2").arg(Quoted(FieldNames()[f])).arg(params.size());
    }
    params.push_back(QByteArray::number(rowid));
    // With two fields, $1 and $2 are the new values, $3 is the row id, and $4 and $5 are the
    // expected values.
    const int rowid_param = static_cast<int>(params.size());
    params.insert(params.end(), expected_params.begin(), expected_params.end());
    // Comparison and write are one statement, so no other change can slip in between them.
    Result done = Exec(QStringLiteral("UPDATE \"DATEN\" SET %1 WHERE \"RowId\" = $%2%3")
                           .arg(assignments.join(QStringLiteral(", ")))
                           .arg(rowid_param)
                           .arg(unchanged(rowid_param + 1)),
                       params);
    // No row was touched. The two questions below find out why: the row is gone, or a field no
    // longer holds what was expected.
    if (QByteArray(Pg().PQcmdTuples(done.get())) != "0") {
        return UpdateResult::Saved;
    }
    Result there = Exec(QStringLiteral("SELECT 1 FROM \"DATEN\" WHERE \"RowId\" = $1"),
                        {QByteArray::number(rowid)});
    if (Pg().PQntuples(there.get()) == 0) {
        return UpdateResult::Gone;
    }
    // The same comparison with other numbers: the row id is $1 here, so the expected values start
    // at $2.
    std::vector<QByteArray> still_params{QByteArray::number(rowid)};
    still_params.insert(still_params.end(), expected_params.begin(), expected_params.end());
    Result as_expected =
        Exec(QStringLiteral("SELECT 1 FROM \"DATEN\" WHERE \"RowId\" = $1%1").arg(unchanged(2)),
             still_params);
    if (Pg().PQntuples(as_expected.get()) == 0) {
        return UpdateResult::Changed;
    }
    // The row is there as expected, but a rule of the table let nothing change.
    throw AppError(QStringLiteral("Die Tabelle %1 hat die Änderung abgelehnt.").arg(Path()));
}

// A row that is already gone is no error: the count of deleted rows is not looked at.
void ServerStore::Delete(qint64 rowid) {
    Exec(QStringLiteral("DELETE FROM \"DATEN\" WHERE \"RowId\" = $1"), {QByteArray::number(rowid)});
}

qint64 ServerStore::ChangeToken() {
    // Reads what the server sent meanwhile, without asking it anything.
    EnsureConnected();
    // Asked after EnsureConnected, since a new session has a new process id. The server also sends
    // a session its own notifications, and these must not count as changes by others: two foreign
    // ones and one of our own raise the count by 2.
    const int own = Pg().PQbackendPID(db_.Handle());
    while (PGnotify* note = Pg().PQnotifies(db_.Handle())) {
        if (note->be_pid != own) {
            ++changes_;
        }
        Pg().PQfreemem(note);
    }
    return changes_;
}

// Never waits: the server answers at once with t or f. Session locks nest on the server while
// locks_ notes an id once, which is why Update looks in locks_ before it asks.
bool ServerStore::TryLock(qint64 rowid) {
    Result taken = Exec(QStringLiteral("SELECT pg_try_advisory_lock($1::bigint)"),
                        {QByteArray::number(rowid)});
    if (Text(taken.get(), 0, 0) != QStringLiteral("t")) {
        return false;
    }
    locks_.insert(rowid);
    return true;
}

void ServerStore::Unlock(qint64 rowid) {
    // The id is forgotten even when the connection is down, so that a later Reconnect does not
    // take the lock again.
    if (locks_.erase(rowid) == 0 || !db_.IsUp()) {
        return;
    }
    try {
        Exec(QStringLiteral("SELECT pg_advisory_unlock($1::bigint)"), {QByteArray::number(rowid)});
    } catch (const AppError&) {
        // A lock on a connection that broke went with it.
    }
}

// The cast to regclass finds DATEN by the session's search path, as the other statements do. The
// name is asked for once and then kept.
QString ServerStore::SchemaName() {
    if (schema_.isEmpty()) {
        Result schema = Exec(QStringLiteral(
            "SELECT quote_ident(n.nspname) FROM pg_class c JOIN pg_namespace n ON n.oid = "
            "c.relnamespace WHERE c.oid = '\"DATEN\"'::regclass"));
        schema_ = Text(schema.get(), 0, 0);
    }
    return schema_;
}

QByteArray ServerStore::TextArray(const std::vector<QByteArray>& texts) {
    QByteArray array = "{";
    for (const QByteArray& text : texts) {
        // An empty first text still adds its quotes, so a size above 1 reliably means that an
        // element came before.
        if (array.size() > 1) {
            array += ',';
        }
        array += '"';
        // Within quotes only the quote and the backslash need escaping: a"b becomes "a\"b".
        // Commas, braces and the word NULL stay plain text.
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                array += '\\';
            }
            array += c;
        }
        array += '"';
    }
    return array + '}';
}

QStringList ServerStore::Row(const PGresult* result, int row) {
    QStringList values;
    // Runs one past the journal's columns on purpose: the last value is Nr, which the SELECT lists
    // put after them.
    for (int i = 0; i <= kJournalColumns.size(); ++i) {
        values << Text(result, row, i);
    }
    return values;
}

// Goes to db_ directly: the store's own Exec could call Reconnect, which calls this method.
void ServerStore::Listen() {
    db_.Exec(QStringLiteral("LISTEN %1").arg(QString::fromLatin1(kChannel)));
}

// Inside a transaction a new session would run the remaining statements without the earlier ones,
// so the broken connection is reported instead.
void ServerStore::EnsureConnected() {
    if (db_.ClosedByServer()) {
        if (in_transaction_) {
            db_.FailBroken();
        }
        Reconnect();
    }
}

Result ServerStore::Exec(const QString& sql, const std::vector<QByteArray>& params) {
    EnsureConnected();
    return db_.Exec(sql, params);
}

// If connecting fails with an exception, locks_ is still whole for the next attempt. After success
// a new session listens to nothing and holds no locks, so both are set up again.
void ServerStore::Reconnect() {
    db_.Reconnect();
    Listen();
    ++changes_;
    // TryLock puts back into locks_ what it gets, so the old set is moved aside and the loop runs
    // over the copy. A lock that another workstation has taken meanwhile stays out.
    const std::set<qint64> held = std::move(locks_);
    locks_.clear();
    for (qint64 rowid : held) {
        TryLock(rowid);
    }
}

std::unique_ptr<Store> OpenServerStore(const QString& uri, ServerWait wait) {
    return std::make_unique<ServerStore>(uri, std::move(wait));
}
