/*
 * Keeps the print journal and the bank's notes on the server, and answers what was last put out
 * for an order and which accounts a payee was paid on. Writers of new entries first make sure that
 * the journal is there, then insert within one transaction; readers take a missing journal as an
 * empty one. JournalExists also fills journal_absent_, the later columns this journal lacks, and
 * the statements that list the journal's columns are built around it, so it must run before them.
 * AddToJournalIfNewest adds locks for each order, so that looking and writing become one step
 * across workstations.
 */
#include "ServerStore.h"

#include "BankNoteTable.h"
#include "Clock.h"
#include "JournalTable.h"
#include "PgSchema.h"
#include "ReleasedFields.h"
#include "StoreStatements.h"

namespace {

// The advisory locks that make an order's check and journal entry one step
// take this first key, the order's OrderLockKeys the second; the record
// locks take one key of their own, so the two never meet.
constexpr int kOrderLockClass = 20261216;

// A lock key: FNV-1a over a text, the same on every workstation.
qint32 LockKey(const QString& text) {
    // The unsigned product wraps at 32 bits, as the hash needs. Two texts with the same key do no
    // harm beyond making their orders wait for each other.
    quint32 hash = 2166136261u;
    for (const char c : text.toUtf8()) {
        hash = (hash ^ static_cast<quint8>(c)) * 16777619u;
    }
    // PostgreSQL's advisory locks with two keys take signed 32-bit integers, so the same bits are
    // handed on as signed.
    return static_cast<qint32>(hash);
}

// An order is known by its (Ident, Betrag, Leer) and by its row: both are
// locked.
std::vector<qint32> OrderLockKeys(const JournalEntry& entry) {
    // The separator keeps the parts apart: "1" with "23" and "12" with "3" would otherwise give
    // the same text.
    std::vector<qint32> keys = {
        LockKey(entry.ident + u'\x1f' + entry.betrag + u'\x1f' + entry.leer)};
    // Row id 0 stands for no row; locking it would make unrelated orders wait for each other.
    if (entry.rowid != 0) {
        keys.push_back(LockKey(QStringLiteral("Zeile\x1f") + QString::number(entry.rowid)));
    }
    return keys;
}

}  // namespace

// The journal is made first, in a transaction of its own, and the look at it sets journal_absent_,
// which the insert needs. The numbers come back in the order of entries, and either all entries
// are written or none.
std::vector<qint64> ServerStore::AddToJournal(const std::vector<JournalEntry>& entries) {
    MakeJournalIfMissing();
    std::vector<qint64> numbers;
    InTransaction([&] { numbers = InsertJournalEntries(entries); });
    return numbers;
}

// Without a value, something newer than newest_seen was found and nothing was written; the caller
// must look again before putting anything out.
std::optional<std::vector<qint64>> ServerStore::AddToJournalIfNewest(
    const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) {
    MakeJournalIfMissing();
    std::optional<std::vector<qint64>> numbers;
    InTransaction([&] {
        // Every workstation takes the orders' locks, in one order (that
        // of their keys) so that two never wait for each other, and
        // holds them until its entries are committed: whoever comes
        // second sees the first one's entries.
        std::set<qint32> keys;
        // The set both sorts the keys and drops repeated ones, so two entries for the same row ask
        // for its lock once.
        for (const JournalEntry& entry : entries) {
            for (const qint32 key : OrderLockKeys(entry)) {
                keys.insert(key);
            }
        }
        QByteArray key_list = "{";
        for (qint32 key : keys) {
            key_list += (key_list.size() > 1 ? "," : "") + QByteArray::number(key);
        }
        key_list += '}';
        // The place in the array carries the sorted order into the statement. These locks belong
        // to the transaction: the server frees them at commit or rollback, and no unlock is
        // needed.
        Exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, key) FROM unnest($1::integer[]) "
                            "WITH ORDINALITY AS k(key, place) ORDER BY place")
                 .arg(kOrderLockClass),
             {key_list});
        // Has to follow the locks as a statement of its own: at PostgreSQL's default isolation
        // level a statement sees what was committed before it began, and so also the entries of
        // the workstation just waited for.
        if (NewestStillSeen(entries, newest_seen)) {
            numbers = InsertJournalEntries(entries);
        }
    });
    return numbers;
}

// Moves entries from begun to finished, all or none. An entry that is already finished or no
// longer there matches nothing, so a repeated call changes nothing.
void ServerStore::FinishJournalEntries(const std::vector<qint64>& numbers) {
    InTransaction([&] {
        for (qint64 number : numbers) {
            Exec(
                JournalSql(QStringLiteral("UPDATE {Protokoll} SET \"Stand\" = $1 WHERE \"Nr\" = $2 "
                                          "AND \"Stand\" = $3")),
                {kJournalFinished.toUtf8(), QByteArray::number(number), kJournalBegun.toUtf8()});
        }
    });
}

// All removals succeed together or not at all. A number that matches no entry is passed over
// without an error.
void ServerStore::RemoveJournalEntries(const std::vector<qint64>& numbers) {
    InTransaction([&] {
        for (qint64 number : numbers) {
            // Only an entry whose output never went out: a finished one stays.
            Exec(JournalSql(QStringLiteral(
                     "DELETE FROM {Protokoll} WHERE \"Nr\" = $1 AND \"Stand\" = $2")),
                 {QByteArray::number(number), kJournalBegun.toUtf8()});
        }
    });
}

// The answer has one place for each order, in the same order; a place without a value means that
// no output was found. Without orders or without a journal the server is not asked for entries.
std::vector<std::optional<JournalEntry>> ServerStore::LastJournalEntries(
    const std::vector<JournalOrder>& orders) {
    std::vector<std::optional<JournalEntry>> found(orders.size());
    if (orders.empty() || !JournalExists()) {
        return found;
    }
    std::vector<QByteArray> idents;
    std::vector<QByteArray> amounts;
    std::vector<QByteArray> dates;
    std::vector<QByteArray> rowids;
    for (const JournalOrder& order : orders) {
        idents.push_back(order.ident.toUtf8());
        amounts.push_back(order.betrag.toUtf8());
        dates.push_back(order.leer.toUtf8());
        rowids.push_back(QByteArray::number(order.rowid));
    }
    // One statement for all orders. The newest is the one journaled
    // last: the clocks of two workstations may disagree, the journal's
    // own numbers never do. The rule is IsOutputOf's.
    const QString outputs = OutputsOnlySql(journal_absent_);
    // An order is matched by its three texts, or by its row if Leer is the same or the entry is
    // from today ($5). GREATEST passes over NULL: 40 by the texts and 52 by the row give 52, and
    // 40 with no match by the row gives 40. With neither, the comparison with NULL finds no row,
    // and the order is missing from the answer.
    Result rows = Exec(
        JournalSql(
            QStringLiteral(
                "SELECT d.*, o.place FROM unnest($1::text[], $2::text[], $3::text[], "
                "$4::bigint[]) WITH ORDINALITY AS o(ident, betrag, leer, zeile, place) CROSS JOIN "
                "LATERAL (SELECT %1, \"Nr\" FROM {Protokoll} WHERE \"Nr\" = "
                "GREATEST((SELECT "
                "max(\"Nr\") FROM {Protokoll} WHERE \"Ident\" = o.ident AND \"Betrag\" = "
                "o.betrag AND \"Leer\" = o.leer AND %2), (SELECT max(\"Nr\") FROM "
                "{Protokoll} WHERE o.zeile <> 0 AND \"DatenRowId\" = o.zeile AND (\"Leer\" "
                "= o.leer OR left(\"Zeit_Lokal\", 10) = $5) AND %2))) d"))
            .arg(JournalSelectList(journal_absent_), outputs),
        {TextArray(idents), TextArray(amounts), TextArray(dates), TextArray(rowids),
         JournalDay(Clock::Current().Now()).toUtf8()});
    for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
        // Nr follows the journal's columns and place follows Nr, hence size plus 1. Places count
        // from 1, so place 3 belongs to found[2]. JournalSelectList must therefore yield a column
        // for absent ones too.
        const qint64 place = Int64(rows.get(), r, static_cast<int>(kJournalColumns.size()) + 1);
        found.at(static_cast<size_t>(place - 1)) = JournalEntryFrom(Row(rows.get(), r));
    }
    return found;
}

// Without a row id the whole journal is read. The newest entry by time comes first, and the higher
// number decides between equal times.
std::vector<JournalEntry> ServerStore::JournalEntries(std::optional<qint64> rowid) {
    std::vector<JournalEntry> entries;
    if (!JournalExists()) {
        return entries;
    }
    Result rows = Exec(
        JournalSql(QStringLiteral("SELECT %1, \"Nr\" FROM {Protokoll} %2 ORDER BY "
                                  "\"Zeit_UTC\" DESC, \"Nr\" DESC"))
            .arg(JournalSelectList(journal_absent_),
                 rowid ? QStringLiteral("WHERE \"DatenRowId\" = $1") : QString()),
        rowid ? std::vector<QByteArray>{QByteArray::number(*rowid)} : std::vector<QByteArray>{});
    for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
        entries.push_back(JournalEntryFrom(Row(rows.get(), r)));
    }
    return entries;
}

// strpos looks for the text as it stands, upper and lower case told apart; % and _ are no
// wildcards here, as they would be with LIKE.
std::vector<JournalEntry> ServerStore::JournalEntriesMentioning(const QString& text) {
    std::vector<JournalEntry> entries;
    // A journal that lacks the column has no purposes to look in.
    if (!JournalExists() || journal_absent_.contains(QStringLiteral("Verwendungszweck"))) {
        return entries;
    }
    Result rows = Exec(JournalSql(QStringLiteral("SELECT %1, \"Nr\" FROM {Protokoll} WHERE "
                                                 "strpos(\"Verwendungszweck\", $1) > 0 ORDER BY "
                                                 "\"Zeit_UTC\" DESC, \"Nr\" DESC"))
                           .arg(JournalSelectList(journal_absent_)),
                       {text.toUtf8()});
    for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
        entries.push_back(JournalEntryFrom(Row(rows.get(), r)));
    }
    return entries;
}

// The table is looked for before the notes are counted, so a missing one is reported even for an
// empty list. The answer is the number of notes that were new, not of those given.
int ServerStore::AddBankNotes(const std::vector<BankNote>& notes) {
    if (!BankNotesExist()) {
        throw AppError(QStringLiteral("Auf dem Datenbankserver %1 fehlt die Tabelle %2 für "
                                      "die Meldungen der Bank. „ueberweis-db einrichten %1“ "
                                      "legt sie an (vom Eigentümer der Tabelle aufgerufen).")
                           .arg(db_.Shown(), kBankNoteTable));
    }
    if (notes.empty()) {
        return 0;
    }
    // One statement for all notes of a file, as columns of arrays.
    std::vector<std::vector<QByteArray>> columns(static_cast<size_t>(kBankNoteColumns.size()));
    // Turns rows into columns: after two notes each column holds two texts, the first note's at
    // place 0. The arrays must stay equally long, since unnest fills shorter ones with NULL.
    for (const BankNote& note : notes) {
        const QStringList values = BankNoteValues(note);
        for (qsizetype c = 0; c < values.size(); ++c) {
            columns[static_cast<size_t>(c)].push_back(values[c].toUtf8());
        }
    }
    QStringList unnested;
    std::vector<QByteArray> params;
    for (qsizetype c = 0; c < kBankNoteColumns.size(); ++c) {
        // The parameter's number is the column's place plus 1, so the number of parameters is that
        // of the columns, however many notes there are. Nr alone is a number in the table, and its
        // array needs the matching type.
        unnested << QStringLiteral("$%1::%2[]")
                        .arg(c + 1)
                        .arg(kBankNoteColumns[c] == QStringLiteral("Nr") ? QStringLiteral("bigint")
                                                                         : QStringLiteral("text"));
        params.push_back(TextArray(columns[static_cast<size_t>(c)]));
    }
    int added = 0;
    InTransaction([&] {
        Result inserted =
            Exec(QStringLiteral("INSERT INTO \"%1\" (%2) SELECT * FROM unnest(%3) ON CONFLICT "
                                "DO NOTHING")
                     .arg(kBankNoteTable, BankNoteColumnList(), unnested.join(u',')),
                 params);
        // Skipped duplicates are not counted: five notes of which two are already there give 3.
        added = QByteArray(Pg().PQcmdTuples(inserted.get())).toInt();
    });
    return added;
}

// No value asks for all notes, an empty list for none. A missing table simply gives no notes,
// while AddBankNotes reports it. The statement sets no order, so callers must not rely on one.
std::vector<BankNote> ServerStore::BankNotes(const std::optional<std::vector<qint64>>& numbers) {
    std::vector<BankNote> notes;
    if ((numbers && numbers->empty()) || !BankNotesExist()) {
        return notes;
    }
    std::vector<QByteArray> params;
    if (numbers) {
        std::vector<QByteArray> texts;
        for (qint64 number : *numbers) {
            texts.push_back(QByteArray::number(number));
        }
        // TextArray quotes the numbers, as in {"12","15"}; the cast to bigint[] in the statement
        // reads them as numbers all the same.
        params.push_back(TextArray(texts));
    }
    Result rows =
        Exec(QStringLiteral("SELECT %1 FROM \"%2\" %3")
                 .arg(BankNoteColumnList(), kBankNoteTable,
                      numbers ? QStringLiteral("WHERE \"Nr\" = ANY ($1::bigint[])") : QString()),
             params);
    for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
        QStringList values;
        for (int c = 0; c < kBankNoteColumns.size(); ++c) {
            values << Text(rows.get(), r, c);
        }
        notes.push_back(BankNoteFrom(values));
    }
    return notes;
}

// Without a journal nothing was ever paid as far as the program knows, so the list is empty. A
// journal without the payee's key is different: there an empty answer would look like a finding,
// so it is an error.
std::vector<PaidAccount> ServerStore::PaidAccounts(const QString& payee_key,
                                                   const QString& account) {
    std::vector<PaidAccount> paid;
    if (!JournalExists()) {
        return paid;
    }
    // Without the payee's key no account can be told known or new: nothing
    // goes out until einrichten has added it.
    if (journal_absent_.contains(kPayeeKeyColumn)) {
        throw AppError(QStringLiteral("Dem Druckprotokoll auf dem Datenbankserver %1 fehlt die "
                                      "Spalte %2, ohne die sich neue Bankverbindungen bekannter "
                                      "Empfänger nicht erkennen lassen. „ueberweis-db einrichten "
                                      "%1“ ergänzt sie (vom Eigentümer der Tabelle aufgerufen); "
                                      "bis dahin geht nichts hinaus.")
                           .arg(db_.Shown(), kPayeeKeyColumn));
    }
    // The statement is told whether the notes' table is there, because PostgreSQL refuses a
    // statement that names a missing table.
    Result rows = Exec(PaidAccountsSql(QStringLiteral("$1"), QStringLiteral("$2"),
                                       QStringLiteral("\"Nr\""), BankNotesExist()),
                       {payee_key.toUtf8(), account.toUtf8()});
    for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
        paid.push_back({Text(rows.get(), r, 0), Text(rows.get(), r, 1), Text(rows.get(), r, 2),
                        int(Int64(rows.get(), r, 3)), Text(rows.get(), r, 4),
                        Int64(rows.get(), r, 5) != 0});
    }
    return paid;
}

// Only a yes is remembered. After a no the server is asked again at the next call, so a table made
// meanwhile is found without opening the store anew.
bool ServerStore::BankNotesExist() {
    if (!bank_notes_exist_) {
        // TableExists works on db_ directly, past the store's Exec, so the connection has to be
        // looked at here.
        EnsureConnected();
        bank_notes_exist_ = TableExists(db_, kBankNoteTable);
    }
    return bank_notes_exist_;
}

// Expects to run inside a transaction and after MakeJournalIfMissing, as both callers do. One
// statement for each entry keeps the numbers in the order of entries.
std::vector<qint64> ServerStore::InsertJournalEntries(const std::vector<JournalEntry>& entries) {
    std::vector<qint64> numbers;
    QStringList marks;
    // Absent columns are left out of the names, the marks and the values alike. If 2 of 20 columns
    // were absent, the marks would run from $1 to $18, and JournalValues must give 18 texts.
    const qsizetype columns = kJournalColumns.size() - journal_absent_.size();
    for (qsizetype i = 1; i <= columns; ++i) {
        marks << QStringLiteral("$%1").arg(i);
    }
    const QString sql = JournalSql(QStringLiteral("INSERT INTO {Protokoll} (%1) VALUES (%2) "
                                                  "RETURNING \"Nr\""))
                            .arg(JournalColumnList(journal_absent_), marks.join(u','));
    for (const JournalEntry& entry : entries) {
        std::vector<QByteArray> params;
        for (const QString& value : JournalValues(entry, journal_absent_)) {
            params.push_back(value.toUtf8());
        }
        Result inserted = Exec(sql, params);
        numbers.push_back(Int64(inserted.get(), 0, 0));
    }
    return numbers;
}

// Looks at the server until a usable journal was found, then answers from journal_made_. False
// means that there is no table; a table lacking a column the program cannot do without throws
// instead.
bool ServerStore::JournalExists() {
    if (!journal_made_) {
        EnsureConnected();
        if (!TableExists(db_, kJournalTable)) {
            return false;
        }
        QStringList missing = MissingJournalColumns(db_);
        // Without the later columns the journal works on (each entry's
        // kind told by its Ziel, no SEPA ids) until einrichten adds them.
        journal_absent_.clear();
        // Sorts the gaps in two: later columns move to journal_absent_, and whatever is left in
        // missing is needed and leads to the error below.
        for (const QString& later : kLaterJournalColumns) {
            if (missing.removeAll(later) > 0) {
                journal_absent_ << later;
            }
        }
        if (!missing.isEmpty()) {
            throw AppError(QStringLiteral("Dem Druckprotokoll auf dem Datenbankserver %1 fehlt "
                                          "%2. „ueberweis-db einrichten %1“ ergänzt das "
                                          "(vom Eigentümer der Tabelle aufgerufen); bis dahin "
                                          "geht nichts hinaus.")
                               .arg(db_.Shown(), ColumnsText(missing)));
        }
        // Set after the checks, so that a call that threw is followed by a fresh look next time.
        journal_made_ = true;
    }
    return true;
}

// Must be called outside a transaction, since it opens one itself. When the journal is there
// already, it changes nothing on the server.
void ServerStore::MakeJournalIfMissing() {
    if (JournalExists()) {
        return;
    }
    try {
        // PostgreSQL takes back CREATE statements with the transaction, so a failure halfway
        // leaves no table without its indexes and guards.
        InTransaction([&] {
            for (const QString& sql :
                 JournalSchemaSql(QStringLiteral("BIGINT"), kJournalKeyColumn) +
                     PaidAccountIndexSql() + JournalGuardSql()) {
                Exec(sql);
            }
        });
    } catch (const AppError&) {
        // With the connection gone, the error says nothing about this login's rights, so it is
        // passed on as it is.
        if (!db_.IsUp()) {
            throw;
        }
        throw AppError(QStringLiteral("Auf dem Datenbankserver %1 gibt es noch kein "
                                      "Druckprotokoll, und dieser Benutzer darf es nicht "
                                      "anlegen. „ueberweis-db einrichten %1“ legt es an "
                                      "(vom Eigentümer der Tabelle aufgerufen); bis dahin "
                                      "geht nichts hinaus.")
                           .arg(db_.Shown()));
    }
    // Reached after the commit alone: set any earlier, the flag would claim a journal that a
    // rollback had taken away.
    journal_made_ = true;
}
