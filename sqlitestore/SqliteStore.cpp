/*
 * Stores payment rows, a journal of outputs and bank notes in one SQLite file behind the Store
 * interface. OpenSqliteStore checks the file before the constructor sets up the connection, checks
 * the columns of DATEN and prepares two statements that are kept for reuse. The public methods
 * that write run in a transaction on db_. Journal and bank note tables are created on their first
 * write, and a flag remembers once they have been found. Finding an existing journal can itself
 * change the file, even from a reading method, because columns that came later are added at that
 * moment.
 */
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

#include "AppError.h"
#include "BankNoteTable.h"
#include "Clock.h"
#include "JournalTable.h"
#include "PayeeKey.h"
#include "RecordInserter.h"
#include "Sqlite.h"
#include "Store.h"
#include "StoreFile.h"
#include "StoreStatements.h"

namespace {

// BETWEEN includes both ends, so two neighbouring shares must not have a bound in common, or that
// row would be visited twice.
const QString kScanKeys =
    QStringLiteral("SELECT rowid, Ident, Emp_Name FROM DATEN WHERE rowid BETWEEN ?1 AND ?2");

void ScanKeyRange(SqliteStatement& scan, qint64 from, qint64 to, const KeyVisitor& visit) {
    // A scan that visit breaks off starts afresh next time.
    struct ResetAfter {
        SqliteStatement& statement;
        // Also runs when visit throws. SQLite refuses new bindings on a statement that was stepped
        // and not reset, and an unfinished read would keep its lock on the file.
        ~ResetAfter() { statement.Reset(); }
    } reset{scan};
    scan.Bind(1, from);
    scan.Bind(2, to);
    while (scan.Step()) {
        visit(scan.Int64(0), scan.Utf8(1), scan.Utf8(2));
    }
}

// The journal on the file is only added to: an entry is finished
// ("begonnen" to "fertig"), or removed while still "begonnen" when nothing
// went out, and every removal is kept in DRUCKPROTOKOLL_ENTFERNT. Whoever
// can write the file can undo this; the program itself never goes past it.
QStringList JournalGuardSql() {
    QStringList old_values;
    QStringList kept_old;
    QStringList kept_new;
    for (const QString& name : kJournalColumns) {
        old_values << QStringLiteral("OLD.\"%1\"").arg(name);
        // Stand is the one column that finishing an entry changes. The update trigger compares the
        // remaining columns before and after, so it must be left out of both lists.
        if (name != QStringLiteral("Stand")) {
            kept_old << QStringLiteral("OLD.\"%1\"").arg(name);
            kept_new << QStringLiteral("NEW.\"%1\"").arg(name);
        }
    }
    // Stand can be NULL in a journal that got the column later, hence IS and IS NOT in the
    // triggers. With <> the condition would be NULL for such an entry and its deletion would pass;
    // with IS NOT it counts as not begun and stays. The comparison of the two column lists with IS
    // likewise treats NULL and NULL as equal. IF NOT EXISTS lets the list run again on a file that
    // already has some of these objects.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS DRUCKPROTOKOLL_ENTFERNT (Nr INTEGER, "
                       "Entfernt_UTC TEXT, Eintrag TEXT)"),
        JournalSql(QStringLiteral(
                       "CREATE TRIGGER IF NOT EXISTS DRUCKPROTOKOLL_Entfernt AFTER DELETE ON "
                       "{Protokoll} BEGIN INSERT INTO DRUCKPROTOKOLL_ENTFERNT VALUES (OLD.rowid, "
                       "strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), json_array(%1)); END"))
            .arg(old_values.join(QStringLiteral(", "))),
        JournalSql(QStringLiteral(
                       "CREATE TRIGGER IF NOT EXISTS DRUCKPROTOKOLL_NurBegonnene BEFORE DELETE ON "
                       "{Protokoll} WHEN OLD.Stand IS NOT '%1' BEGIN SELECT RAISE(ABORT, 'Das "
                       "Druckprotokoll wird nur ergänzt: ein fertiger Eintrag wird nicht "
                       "gelöscht.'); END"))
            .arg(kJournalBegun),
        JournalSql(QStringLiteral(
                       "CREATE TRIGGER IF NOT EXISTS DRUCKPROTOKOLL_NurFertigmelden BEFORE UPDATE "
                       "ON {Protokoll} WHEN NOT (OLD.Stand IS '%1' AND NEW.Stand IS '%2' AND "
                       "NEW.rowid IS OLD.rowid AND (%3) IS (%4)) BEGIN SELECT RAISE(ABORT, 'Das "
                       "Druckprotokoll wird nur ergänzt: ein Eintrag wird nur als fertig "
                       "gemeldet.'); END"))
            .arg(kJournalBegun, kJournalFinished, kept_new.join(QStringLiteral(", ")),
                 kept_old.join(QStringLiteral(", "))),
    };
}

class SqliteStore : public Store {
  public:
    explicit SqliteStore(const QString& path) : db_(path, SqliteDb::Mode::ReadWrite) {
        // Full sync: a save reaches the disk before it counts as done. The
        // file is read, not mapped: reading the keys goes through every page,
        // which mapped would stay in the program's memory.
        db_.Exec(QStringLiteral("PRAGMA synchronous = FULL"));
        // Sorting and grouping in memory, not in temporary files: the
        // look-ups before an output group a few hundred rows at most.
        db_.Exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        // Must come before the scan is prepared: without DATEN or one of its columns, preparing
        // would fail first and the user would miss the message that names the field.
        CheckSchema();
        scan_keys_.emplace(db_.Prepare(kScanKeys));
        version_.emplace(db_.Prepare(QStringLiteral("PRAGMA data_version")));
    }

    QString Path() const override { return db_.Path(); }

    // Shares split the range of row ids evenly: in a table that grew by
    // adding rows, so are the rows. The first and the last share reach to
    // the ends, for rows added meanwhile. The first is read on this
    // connection, the others each on one of their own.
    std::vector<KeyScan> KeyScans(qint64 rows_per_share, int most) override {
        // Two separate subqueries let SQLite look up each end of the table directly; min and max
        // together in one SELECT would read the whole table.
        SqliteStatement range = db_.Prepare(QStringLiteral(
            "SELECT (SELECT min(rowid) FROM DATEN), (SELECT max(rowid) FROM DATEN)"));
        if (!range.Step()) {
            db_.Fail(1);
        }
        const qint64 first = range.Int64(0);
        // Row ids may lie anywhere in the 64-bit range, so both the distance between them and the
        // product span * i below can exceed 64 bits.
        const __int128 span = __int128(range.Int64(1)) - first + 1;
        // Rounded down, but at least one share and at most `most`. Row ids 1 to 1000 with 300 rows
        // per share and most = 4 give 1000 / 300 = 3 shares: up to 333, 334 to 666, and from 667
        // on.
        const int shares = static_cast<int>(
            std::clamp<__int128>(span / std::max<qint64>(rows_per_share, 1), 1, std::max(most, 1)));
        std::vector<KeyScan> scans;
        for (int i = 0; i < shares; ++i) {
            // The start of share i + 1 and the end of share i come from the same formula, the end
            // being one less. That leaves neither gap nor overlap, however the division rounds.
            const qint64 from = i == 0 ? std::numeric_limits<qint64>::min()
                                       : static_cast<qint64>(first + span * i / shares);
            const qint64 to = i + 1 == shares
                                  ? std::numeric_limits<qint64>::max()
                                  : static_cast<qint64>(first + span * (i + 1) / shares - 1);
            // Row ids are unique: a share holds at most as many rows as its
            // part of the range has ids.
            const auto rows = static_cast<qint64>(span / shares + 1);
            if (i == 0) {
                // Captures this and uses the kept statement, so this share can run only while the
                // store exists and not at the same time as other work on its connection.
                scans.push_back({rows, [this, from, to](const KeyVisitor& visit) {
                                     ScanKeyRange(*scan_keys_, from, to, visit);
                                 }});
            } else {
                // Takes a copy of the path instead of this, so the share does not depend on the
                // store object. The connection is opened when the share is run, not when it is
                // handed out, and the statement is destroyed before it.
                scans.push_back({rows, [path = db_.Path(), from, to](const KeyVisitor& visit) {
                                     SqliteDb own(path, SqliteDb::Mode::ReadWrite);
                                     SqliteStatement scan = own.Prepare(kScanKeys);
                                     ScanKeyRange(scan, from, to, visit);
                                 }});
            }
        }
        return scans;
    }

    void ScanFields(const std::vector<PaymentField>& fields,
                    const std::function<void(qint64, const QString*)>& visit) override {
        // A rowid table is stored in row id order: sorting costs nothing.
        SqliteStatement scan =
            db_.Prepare(QStringLiteral("SELECT rowid%1 FROM DATEN ORDER BY rowid")
                            .arg(QuotedColumnsAfterRowId(fields)));
        // One buffer serves all rows. The pointer given to visit shows the current row only, so a
        // visitor has to copy the texts it wants to keep.
        std::vector<QString> values(fields.size());
        while (scan.Step()) {
            for (size_t i = 0; i < fields.size(); ++i) {
                // Column 0 is the row id, which shifts the fields by one.
                values[i] = scan.Text(static_cast<int>(i) + 1);
            }
            visit(scan.Int64(0), values.data());
        }
    }

    std::vector<PaymentRecord> ReadRows(const std::vector<qint64>& rowids) override {
        std::vector<PaymentRecord> records(rowids.size());
        if (rowids.empty()) {
            return records;
        }
        // One statement for all rows: SQLite seeks them in row id order on
        // one cursor, under one lock. The list holds only row ids taken from
        // the store itself.
        QString sql =
            QStringLiteral("SELECT rowid, %1 FROM DATEN WHERE rowid IN (").arg(StoreColumnList());
        // Maps a row id back to its place in the request, since SQLite returns rows in its own
        // order. For rowids {7, 3} row 3 may come first and still lands in records[1]. A row that
        // no longer exists leaves a default record at its place; the result keeps the length of
        // the request.
        QHash<qint64, size_t> index;
        index.reserve(static_cast<qsizetype>(rowids.size()));
        for (size_t r = 0; r < rowids.size(); ++r) {
            sql += (r > 0 ? QStringLiteral(",") : QString()) + QString::number(rowids[r]);
            index.insert(rowids[r], r);
        }
        sql += u')';
        SqliteStatement read = db_.Prepare(sql);
        while (read.Step()) {
            PaymentRecord& record = records[index.value(read.Int64(0))];
            for (int i = 0; i < kFieldCount; ++i) {
                record.values[i] = read.Text(i + 1);
            }
        }
        return records;
    }

    qint64 Insert(const PaymentRecord& record) override {
        qint64 rowid = 0;
        db_.InTransaction([&] {
            RecordInserter insert(db_);
            insert.Insert(record);
            // Has to be read before anything else is inserted on this connection, as it reports
            // the latest insert.
            rowid = db_.LastInsertRowId();
        });
        return rowid;
    }

    // Compare and write happen in one UPDATE: the row is changed only if the given fields still
    // hold the expected values. If nothing was changed, two further queries in the same
    // transaction find out whether the row is gone or was changed by someone else. Fields outside
    // the list are neither compared nor written, so changes to them by others survive.
    UpdateResult Update(qint64 rowid, const PaymentRecord& record, const PaymentRecord& expected,
                        const std::vector<int>& fields) override {
        QString assignments;
        QString unchanged;
        for (int i : fields) {
            // Names cannot be bound as parameters, so they go into the text in quotes; the values
            // are bound.
            const QString column = u'"' + FieldNames()[i] + u'"';
            assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) + column +
                           QStringLiteral(" = ?");
            // As this program reads it: a missing value is empty text.
            unchanged += QStringLiteral(" AND COALESCE(CAST(%1 AS TEXT), '') = ?").arg(column);
        }
        UpdateResult result = UpdateResult::Saved;
        db_.InTransaction([&] {
            SqliteStatement update =
                db_.Prepare(QStringLiteral("UPDATE DATEN SET %1 WHERE rowid = ?%2")
                                .arg(assignments, unchanged));
            // The plain ? markers are numbered in the order of the text: new values, row id,
            // expected values. With two fields these are 1 and 2, then 3, then 4 and 5. All loops
            // must go through fields in the same order.
            int n = 1;
            for (int i : fields) {
                update.Bind(n++, record.values[i]);
            }
            update.Bind(n++, rowid);
            for (int i : fields) {
                update.Bind(n++, expected.values[i]);
            }
            update.Run();
            if (db_.Changes() > 0) {
                return;
            }
            // Uses the same condition as the UPDATE, so both agree on what counts as unchanged.
            SqliteStatement still =
                db_.Prepare(QStringLiteral("SELECT 1 FROM DATEN WHERE rowid = ?%1").arg(unchanged));
            SqliteStatement exists =
                db_.Prepare(QStringLiteral("SELECT 1 FROM DATEN WHERE rowid = ?"));
            exists.Bind(1, rowid);
            const bool there = exists.Step();
            exists.Reset();
            // Checked first, because a deleted row would also fail the comparison below and be
            // reported as changed.
            if (!there) {
                result = UpdateResult::Gone;
                return;
            }
            still.Bind(1, rowid);
            // The row id is parameter 1 here, as this statement sets no new values.
            n = 2;
            for (int i : fields) {
                still.Bind(n++, expected.values[i]);
            }
            const bool as_expected = still.Step();
            still.Reset();
            if (!as_expected) {
                result = UpdateResult::Changed;
                return;
            }
            // The row is there as expected, but a rule of the table let nothing change.
            throw AppError(
                QStringLiteral("Die Tabelle %1 hat die Änderung abgelehnt.").arg(db_.Path()));
        });
        return result;
    }

    void Delete(qint64 rowid) override {
        db_.InTransaction([&] {
            SqliteStatement remove =
                db_.Prepare(QStringLiteral("DELETE FROM DATEN WHERE rowid = ?"));
            // If the row is already gone, the statement matches nothing and changes nothing.
            remove.Bind(1, rowid);
            remove.Run();
        });
    }

    // SQLite's data_version differs from the last value read on this connection once another
    // connection has committed a change. Commits made through db_ itself leave it as it is, so the
    // token reveals changes by others. Tokens are comparable only within one store object.
    qint64 ChangeToken() override {
        if (!version_->Step()) {
            db_.Fail(1);
        }
        const qint64 version = version_->Int64(0);
        // Ends the read. Left open, it would hold the connection to an old state of the file.
        version_->Reset();
        return version;
    }

    void SetWait(ServerWait wait, int /*silence_limit_ms*/) override {
        // An empty function takes the handler away. It must not be wrapped in the lambda below,
        // which would then call an empty std::function and throw.
        if (!wait) {
            db_.SetLockWait({});
            return;
        }
        // The one cause of waiting reported here is a lock on the file, so the silence limit has
        // no use.
        db_.SetLockWait([wait = std::move(wait)](int waited_ms) {
            return wait(waited_ms, StoreWaitCause::Lock);
        });
    }

    std::vector<qint64> AddToJournal(const std::vector<JournalEntry>& entries) override {
        std::vector<qint64> numbers;
        db_.InTransaction(
            [&] {
                // Runs inside the transaction that Begin::Immediate opens with the write lock
                // already taken. Two programs that both find no journal therefore cannot both go
                // on to create it.
                MakeJournalIfMissing();
                numbers = InsertJournalEntries(entries);
            },
            SqliteDb::Begin::Immediate);
        return numbers;
    }

    std::optional<std::vector<qint64>> AddToJournalIfNewest(
        const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) override {
        // Stays empty if the check fails, which tells the caller that nothing was written. With an
        // empty list of entries and a passed check it holds an empty list instead.
        std::optional<std::vector<qint64>> numbers;
        // Taken at once: from the check to the last entry no other program
        // can write to the file.
        db_.InTransaction(
            [&] {
                MakeJournalIfMissing();
                if (NewestStillSeen(entries, newest_seen)) {
                    numbers = InsertJournalEntries(entries);
                }
            },
            SqliteDb::Begin::Immediate);
        return numbers;
    }

    void FinishJournalEntries(const std::vector<qint64>& numbers) override {
        db_.InTransaction(
            [&] {
                // The condition on Stand skips entries that are already finished or no longer
                // there. Without it, the update trigger would abort the statement for a finished
                // entry.
                SqliteStatement finish = db_.Prepare(JournalSql(QStringLiteral(
                    "UPDATE {Protokoll} SET Stand = ?1 WHERE rowid = ?2 AND Stand = ?3")));
                for (qint64 number : numbers) {
                    finish.Bind(1, kJournalFinished);
                    finish.Bind(2, number);
                    finish.Bind(3, kJournalBegun);
                    finish.Run();
                }
            },
            SqliteDb::Begin::Immediate);
    }

    void RemoveJournalEntries(const std::vector<qint64>& numbers) override {
        db_.InTransaction(
            [&] {
                // Only an entry whose output never went out: a finished one stays.
                SqliteStatement remove = db_.Prepare(JournalSql(
                    QStringLiteral("DELETE FROM {Protokoll} WHERE rowid = ?1 AND Stand = ?2")));
                for (qint64 number : numbers) {
                    remove.Bind(1, number);
                    remove.Bind(2, kJournalBegun);
                    remove.Run();
                }
            },
            SqliteDb::Begin::Immediate);
    }

    std::vector<std::optional<JournalEntry>> LastJournalEntries(
        const std::vector<JournalOrder>& orders) override {
        // One place for each order, in the order of the request; a place stays empty when no entry
        // matches.
        std::vector<std::optional<JournalEntry>> found(orders.size());
        if (orders.empty() || !JournalExists()) {
            return found;
        }
        // The orders go in as one JSON array of [Ident, Betrag, Leer, row]:
        // one statement, one read of the file, however many they are. The
        // newest is the one journaled last: the clocks of two workstations
        // may disagree, the journal's own numbers never do. The rule is
        // IsOutputOf's.
        QJsonArray list;
        for (const JournalOrder& order : orders) {
            list.append(QJsonArray{order.ident, order.betrag, order.leer, order.rowid});
        }
        // For each order two searches give the highest journal number: one by equal Ident, Betrag
        // and Leer, the other by DatenRowId, where Leer must be equal or the entry be from today.
        // The larger number wins: matches 12 and 15 give entry 15. coalesce turns "none" into 0,
        // because max with a NULL argument would be NULL and lose the other match. Row id 0 in an
        // order switches the second search off.
        SqliteStatement find = db_.Prepare(
            JournalSql(
                QStringLiteral(
                    "SELECT %1, d.rowid, o.key FROM json_each(?1) o JOIN {Protokoll} d ON d.rowid "
                    "= max(coalesce((SELECT max(rowid) FROM {Protokoll} WHERE Ident = o.value ->> "
                    "0 AND Betrag = o.value ->> 1 AND Leer = o.value ->> 2 AND %2), 0), "
                    "coalesce((SELECT max(rowid) FROM {Protokoll} WHERE o.value ->> 3 <> 0 AND "
                    "DatenRowId = o.value ->> 3 AND (Leer = o.value ->> 2 OR substr(Zeit_Lokal, 1, "
                    "10) = ?2) AND %2), 0))"))
                .arg(JournalColumnList(), OutputsOnlySql()));
        find.Bind(1, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        find.Bind(2, JournalDay(Clock::Current().Now()));
        // The column after the journal columns is the entry's number, and the one after that is
        // the key from json_each, the order's index in the array. It leads back to the place in
        // found.
        while (find.Step()) {
            found.at(static_cast<size_t>(find.Int64(kJournalColumns.size() + 1))) =
                JournalEntryFrom(Row(find));
        }
        return found;
    }

    std::vector<JournalEntry> JournalEntries(std::optional<qint64> rowid) override {
        std::vector<JournalEntry> entries;
        if (!JournalExists()) {
            return entries;
        }
        // The newest come first by time; entries with the same time are ordered by journal number,
        // so the sequence is stable.
        SqliteStatement list = db_.Prepare(
            JournalSql(
                QStringLiteral(
                    "SELECT %1, rowid FROM {Protokoll} %2 ORDER BY Zeit_UTC DESC, rowid DESC"))
                .arg(JournalColumnList(),
                     rowid ? QStringLiteral("WHERE DatenRowId = ?") : QString()));
        if (rowid) {
            list.Bind(1, *rowid);
        }
        while (list.Step()) {
            entries.push_back(JournalEntryFrom(Row(list)));
        }
        return entries;
    }

    std::vector<JournalEntry> JournalEntriesMentioning(const QString& text) override {
        std::vector<JournalEntry> entries;
        if (!JournalExists()) {
            return entries;
        }
        // instr compares literally and minds upper and lower case. With LIKE, a % or _ in the text
        // would act as a wildcard.
        SqliteStatement list = db_.Prepare(
            JournalSql(
                QStringLiteral("SELECT %1, rowid FROM {Protokoll} WHERE instr(Verwendungszweck, ?) "
                               "> 0 ORDER BY Zeit_UTC DESC, rowid DESC"))
                .arg(JournalColumnList()));
        list.Bind(1, text);
        while (list.Step()) {
            entries.push_back(JournalEntryFrom(Row(list)));
        }
        return entries;
    }

    int AddBankNotes(const std::vector<BankNote>& notes) override {
        int added = 0;
        db_.InTransaction(
            [&] {
                // Looked up within the transaction, so the answer still holds when the table is
                // created.
                if (!BankNotesExist()) {
                    for (const QString& sql : BankNoteSchemaSql(QStringLiteral("INTEGER"))) {
                        db_.Exec(sql);
                    }
                    bank_notes_exist_ = true;
                }
                QStringList marks;
                for (qsizetype i = 0; i < kBankNoteColumns.size(); ++i) {
                    marks << QStringLiteral("?");
                }
                // A note that conflicts with one already stored is passed over, so the same notes
                // can be handed in again without an error.
                SqliteStatement insert = db_.Prepare(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING")
                        .arg(kBankNoteTable, BankNoteColumnList(), marks.join(u',')));
                for (const BankNote& note : notes) {
                    const QStringList values = BankNoteValues(note);
                    for (int i = 0; i < values.size(); ++i) {
                        insert.Bind(i + 1, values[i]);
                    }
                    // Replaces the text bound to the second column in the loop above with the
                    // number itself, so this must stay after the loop.
                    insert.Bind(2, note.number);
                    insert.Run();
                    // Gives 1 for a stored note and 0 for one passed over: three notes of which
                    // one is already there count as 2.
                    added += db_.Changes();
                }
            },
            SqliteDb::Begin::Immediate);
        return added;
    }

    std::vector<BankNote> BankNotes(const std::optional<std::vector<qint64>>& numbers) override {
        std::vector<BankNote> notes;
        // No list means all notes, an empty list means none. The two must be told apart here,
        // before the query is built.
        if ((numbers && numbers->empty()) || !BankNotesExist()) {
            return notes;
        }
        QJsonArray list;
        if (numbers) {
            for (qint64 number : *numbers) {
                list.append(number);
            }
        }
        // The numbers travel as one JSON array in one parameter, so their count does not run into
        // SQLite's limit on parameters.
        SqliteStatement read = db_.Prepare(
            QStringLiteral("SELECT %1 FROM %2 %3")
                .arg(BankNoteColumnList(), kBankNoteTable,
                     numbers ? QStringLiteral("WHERE Nr IN (SELECT value FROM json_each(?))")
                             : QString()));
        if (numbers) {
            read.Bind(1, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        }
        while (read.Step()) {
            QStringList values;
            for (int i = 0; i < kBankNoteColumns.size(); ++i) {
                values << read.Text(i);
            }
            notes.push_back(BankNoteFrom(values));
        }
        return notes;
    }

    std::vector<PaidAccount> PaidAccounts(const QString& payee_key,
                                          const QString& account) override {
        std::vector<PaidAccount> paid;
        if (!JournalExists()) {
            return paid;
        }
        // Whether bank notes exist is passed on because a query that names a missing table could
        // not be prepared.
        SqliteStatement read = db_.Prepare(PaidAccountsSql(
            QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("rowid"), BankNotesExist()));
        read.Bind(1, payee_key);
        read.Bind(2, account);
        while (read.Step()) {
            paid.push_back({read.Text(0), read.Text(1), read.Text(2), int(read.Int64(3)),
                            read.Text(4), read.Int64(5) != 0});
        }
        return paid;
    }

  private:
    bool BankNotesExist() {
        // Only a "yes" is remembered. A "no" is asked again each time, since another program may
        // create the table meanwhile.
        if (!bank_notes_exist_) {
            SqliteStatement exists = db_.Prepare(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
            exists.Bind(1, kBankNoteTable);
            bank_notes_exist_ = exists.Step();
        }
        return bank_notes_exist_;
    }

    // The columns and the row's number after them.
    static QStringList Row(const SqliteStatement& statement) {
        QStringList values;
        // The <= is meant: it takes in the row number that the queries select right after the
        // journal columns.
        for (int i = 0; i <= kJournalColumns.size(); ++i) {
            values << statement.Text(i);
        }
        return values;
    }

    // The journal is made with its first entry, in the entry's transaction.
    void MakeJournalIfMissing() {
        if (JournalExists()) {
            return;
        }
        // The table has to come first, as the indexes and triggers are attached to it.
        for (const QString& sql : JournalSchemaSql(QStringLiteral("INTEGER")) +
                                      PaidAccountIndexSql() + JournalGuardSql()) {
            db_.Exec(sql);
        }
        journal_exists_ = true;
    }

    std::vector<qint64> InsertJournalEntries(const std::vector<JournalEntry>& entries) {
        QStringList marks;
        for (qsizetype i = 0; i < kJournalColumns.size(); ++i) {
            marks << QStringLiteral("?");
        }
        SqliteStatement insert =
            db_.Prepare(JournalSql(QStringLiteral("INSERT INTO {Protokoll} (%1) VALUES (%2)"))
                            .arg(JournalColumnList(), marks.join(u',')));
        std::vector<qint64> numbers;
        for (const JournalEntry& entry : entries) {
            const QStringList values = JournalValues(entry);
            for (int i = 0; i < values.size(); ++i) {
                // Bound as a number from the entry itself; the other columns take the text from
                // JournalValues.
                if (kJournalColumns[i] == QStringLiteral("DatenRowId")) {
                    insert.Bind(i + 1, entry.rowid);
                } else {
                    insert.Bind(i + 1, values[i]);
                }
            }
            insert.Run();
            // Read after each insert, so the numbers stand in the same order as the entries.
            numbers.push_back(db_.LastInsertRowId());
        }
        return numbers;
    }

    // Every access to the journal goes through here or through a method that did. The first time
    // the table is found, it is also brought up to the present columns, so the queries can name
    // them without checking. While there is no journal, each call looks again.
    bool JournalExists() {
        if (!journal_exists_) {
            SqliteStatement exists = db_.Prepare(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
            exists.Bind(1, kJournalTable);
            journal_exists_ = exists.Step();
            // Ends this read before the table's structure is changed below.
            exists.Reset();
            if (journal_exists_) {
                AddLaterJournalColumns();
            }
        }
        return journal_exists_;
    }

    // A journal made by an older version gets the columns that came later:
    // its rows, all of finished prints or files (Stand), tell their kind by
    // their Ziel (Art).
    void AddLaterJournalColumns() {
        // Becomes true only if the key column is added in this run. A journal that already has the
        // column is not read through again.
        bool keys_missing = false;
        for (const QString& name : QStringList{QStringLiteral("Stand")} + kLaterJournalColumns) {
            SqliteStatement column =
                db_.Prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2"));
            column.Bind(1, kJournalTable);
            column.Bind(2, name);
            if (!column.Step()) {
                db_.Exec(JournalSql(QStringLiteral("ALTER TABLE {Protokoll} ADD COLUMN %1 TEXT"))
                             .arg(name));
                keys_missing = keys_missing || name == kPayeeKeyColumn;
            }
        }
        if (keys_missing) {
            AddPayeeKeys();
        }
        // Only when missing: opening a table to read it writes nothing else.
        SqliteStatement guarded = db_.Prepare(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = "
                           "'DRUCKPROTOKOLL_NurFertigmelden'"));
        if (!guarded.Step()) {
            for (const QString& sql :
                 QStringList{JournalRowIndexSql()} + PaidAccountIndexSql() + JournalGuardSql()) {
                db_.Exec(sql);
            }
        }
    }

    // The entries made before the payee's key was written get it, as one
    // step: the guard that lets an entry change only from "begonnen" to
    // "fertig" goes for that step and comes back with the new columns.
    void AddPayeeKeys() {
        // A savepoint rather than BEGIN: this runs both inside a transaction, when entries are
        // written, and outside one, when the journal is read. SQLite does not allow BEGIN within a
        // transaction.
        db_.Exec(QStringLiteral("SAVEPOINT Empfaengerschluessel"));
        try {
            // Needed because the updates below leave Stand as it is, which the trigger would
            // reject. SQLite undoes the dropping of a trigger with the savepoint, so a failure
            // does not leave the journal without it.
            db_.Exec(QStringLiteral("DROP TRIGGER IF EXISTS DRUCKPROTOKOLL_NurFertigmelden"));
            SqliteStatement read = db_.Prepare(
                JournalSql(
                    QStringLiteral("SELECT rowid, Emp_Name FROM {Protokoll} WHERE %1 IS NULL"))
                    .arg(kPayeeKeyColumn));
            SqliteStatement write = db_.Prepare(
                JournalSql(QStringLiteral("UPDATE {Protokoll} SET %1 = ?1 WHERE rowid = ?2"))
                    .arg(kPayeeKeyColumn));
            // Collected in full before the first write: changing the rows that a running SELECT is
            // still searching leaves it open which of them it returns.
            std::vector<std::pair<qint64, QString>> keys;
            while (read.Step()) {
                keys.emplace_back(read.Int64(0), PayeeKey(read.Text(1)));
            }
            for (const auto& [number, key] : keys) {
                write.Bind(1, key);
                write.Bind(2, number);
                write.Run();
                write.Reset();
            }
            for (const QString& sql : PaidAccountIndexSql() + JournalGuardSql()) {
                db_.Exec(sql);
            }
            db_.Exec(QStringLiteral("RELEASE Empfaengerschluessel"));
        } catch (...) {
            // Rolling back to a savepoint undoes the changes but keeps the savepoint open, so it
            // has to be released as well.
            db_.Exec(QStringLiteral("ROLLBACK TO Empfaengerschluessel"));
            db_.Exec(QStringLiteral("RELEASE Empfaengerschluessel"));
            throw;
        }
    }

    void CheckSchema() {
        SqliteStatement info = db_.Prepare(QStringLiteral("PRAGMA table_info(DATEN)"));
        QStringList columns;
        while (info.Step()) {
            columns << info.Text(1);
        }
        for (const QString& name : FieldNames()) {
            // SQLite ignores case in column names, so the comparison does too. Additional columns
            // in the table do no harm.
            if (!columns.contains(name, Qt::CaseInsensitive)) {
                throw AppError(QStringLiteral("Die Datei %1 enthält keine Tabelle DATEN mit dem "
                                              "Feld %2.")
                                   .arg(db_.Path(), name));
            }
        }
    }

    SqliteDb db_;  // declared first: it goes last
    bool journal_exists_ = false;
    bool bank_notes_exist_ = false;
    std::optional<SqliteStatement> scan_keys_;
    std::optional<SqliteStatement> version_;
};

}  // namespace

// CheckStoreFile runs first, so that a missing, foreign or read-only file is reported in the
// user's terms before SQLite opens it.
std::unique_ptr<Store> OpenSqliteStore(const QString& directory) {
    const QString path = StoreFilePath(directory);
    CheckStoreFile(path);
    return std::make_unique<SqliteStore>(path);
}
