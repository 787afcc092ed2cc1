#include "PgStore.h"

#include <QRegularExpression>
#include <QStringList>

#include <set>
#include <vector>

#include "BankNoteTable.h"
#include "Clock.h"
#include "JournalTable.h"
#include "PgConnection.h"
#include "ReleasedFields.h"
#include "PgSchema.h"
#include "StoreStatements.h"

namespace {

// Every workstation listens on this channel; a trigger on DATEN speaks on it
// after each statement that changed rows.
constexpr char kChannel[] = "ueberweis_daten";

// The advisory locks that make an order's check and journal entry one step
// take this first key, the order's OrderLockKeys the second; the record
// locks take one key of their own, so the two never meet.
constexpr int kOrderLockClass = 20261216;

// A lock key: FNV-1a over a text, the same on every workstation.
qint32 LockKey(const QString& text) {
    quint32 hash = 2166136261u;
    for (const char c : text.toUtf8()) {
        hash = (hash ^ static_cast<quint8>(c)) * 16777619u;
    }
    return static_cast<qint32>(hash);
}

// An order is known by its (Ident, Betrag, Leer) and by its row: both are
// locked.
std::vector<qint32> OrderLockKeys(const JournalEntry& entry) {
    std::vector<qint32> keys = {
        LockKey(entry.ident + u'\x1f' + entry.betrag + u'\x1f' + entry.leer)};
    if (entry.rowid != 0) {
        keys.push_back(LockKey(QStringLiteral("Zeile\x1f") + QString::number(entry.rowid)));
    }
    return keys;
}

class PgStore : public Store {
  public:
    explicit PgStore(const QString& uri, ServerWait wait = {}) : db_(uri, std::move(wait)) {
        if (!TableExists(db_)) {
            throw AppError(
                QStringLiteral("Auf dem Datenbankserver %1 gibt es keine Tabelle DATEN. Sie "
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

    QString Path() const override { return db_.Shown(); }

    void SetWait(ServerWait wait, int silence_limit_ms) override {
        db_.SetWait(std::move(wait), silence_limit_ms);
    }

    // One share: the server sends every row in one answer anyway.
    std::vector<KeyScan> KeyScans(qint64 /*rows_per_share*/, int /*most*/) override {
        return {
            {0, [this](const KeyVisitor& visit) {
                 Result rows = Exec(
                     QStringLiteral("SELECT \"RowId\", \"Ident\", \"Emp_Name\" FROM \"DATEN\""));
                 const int count = Pg().PQntuples(rows.get());
                 for (int r = 0; r < count; ++r) {
                     visit(Int64(rows.get(), r, 0), Utf8(rows.get(), r, 1), Utf8(rows.get(), r, 2));
                 }
             }}};
    }

    void ScanFields(const std::vector<PaymentField>& fields,
                    const std::function<void(qint64, const QString*)>& visit) override {
        Result rows = Exec(QStringLiteral("SELECT \"RowId\"%1 FROM \"DATEN\" ORDER BY \"RowId\"")
                               .arg(QuotedColumnsAfterRowId(fields)));
        std::vector<QString> values(fields.size());
        const int count = Pg().PQntuples(rows.get());
        for (int r = 0; r < count; ++r) {
            for (size_t i = 0; i < fields.size(); ++i) {
                values[i] = Text(rows.get(), r, static_cast<int>(i) + 1);
            }
            visit(Int64(rows.get(), r, 0), values.data());
        }
    }

    std::vector<PaymentRecord> ReadRows(const std::vector<qint64>& rowids) override {
        std::vector<PaymentRecord> records(rowids.size());
        if (rowids.empty()) {
            return records;
        }
        QByteArray list = "{";
        for (size_t i = 0; i < rowids.size(); ++i) {
            list += (i > 0 ? "," : "") + QByteArray::number(rowids[i]);
        }
        list += '}';
        Result rows = Exec(QStringLiteral("SELECT \"RowId\", %1 FROM \"DATEN\" WHERE \"RowId\" = "
                                          "ANY($1::bigint[])")
                               .arg(StoreColumnList()),
                           {list});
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

    qint64 Insert(const PaymentRecord& record) override {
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

    UpdateResult Update(qint64 rowid, const PaymentRecord& record, const PaymentRecord& expected,
                        const std::vector<int>& fields) override {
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
            assignments
                << QStringLiteral("%1 = $%2").arg(Quoted(FieldNames()[f])).arg(params.size());
        }
        params.push_back(QByteArray::number(rowid));
        const int rowid_param = static_cast<int>(params.size());
        params.insert(params.end(), expected_params.begin(), expected_params.end());
        Result done = Exec(QStringLiteral("UPDATE \"DATEN\" SET %1 WHERE \"RowId\" = $%2%3")
                               .arg(assignments.join(QStringLiteral(", ")))
                               .arg(rowid_param)
                               .arg(unchanged(rowid_param + 1)),
                           params);
        if (QByteArray(Pg().PQcmdTuples(done.get())) != "0") {
            return UpdateResult::Saved;
        }
        Result there = Exec(QStringLiteral("SELECT 1 FROM \"DATEN\" WHERE \"RowId\" = $1"),
                            {QByteArray::number(rowid)});
        if (Pg().PQntuples(there.get()) == 0) {
            return UpdateResult::Gone;
        }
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

    void Delete(qint64 rowid) override {
        Exec(QStringLiteral("DELETE FROM \"DATEN\" WHERE \"RowId\" = $1"),
             {QByteArray::number(rowid)});
    }

    qint64 ChangeToken() override {
        // Reads what the server sent meanwhile, without asking it anything.
        EnsureConnected();
        const int own = Pg().PQbackendPID(db_.Handle());
        while (PGnotify* note = Pg().PQnotifies(db_.Handle())) {
            if (note->be_pid != own) {
                ++changes_;
            }
            Pg().PQfreemem(note);
        }
        return changes_;
    }

    bool TryLock(qint64 rowid) override {
        Result taken = Exec(QStringLiteral("SELECT pg_try_advisory_lock($1::bigint)"),
                            {QByteArray::number(rowid)});
        if (Text(taken.get(), 0, 0) != QStringLiteral("t")) {
            return false;
        }
        locks_.insert(rowid);
        return true;
    }

    void Unlock(qint64 rowid) override {
        if (locks_.erase(rowid) == 0 || !db_.IsUp()) {
            return;
        }
        try {
            Exec(QStringLiteral("SELECT pg_advisory_unlock($1::bigint)"),
                 {QByteArray::number(rowid)});
        } catch (const AppError&) {
            // A lock on a connection that broke went with it.
        }
    }

    std::vector<qint64> AddToJournal(const std::vector<JournalEntry>& entries) override {
        MakeJournalIfMissing();
        std::vector<qint64> numbers;
        InTransaction([&] { numbers = InsertJournalEntries(entries); });
        return numbers;
    }

    std::optional<std::vector<qint64>> AddToJournalIfNewest(
        const std::vector<JournalEntry>& entries, const std::vector<qint64>& newest_seen) override {
        MakeJournalIfMissing();
        std::optional<std::vector<qint64>> numbers;
        InTransaction([&] {
            // Every workstation takes the orders' locks, in one order (that
            // of their keys) so that two never wait for each other, and
            // holds them until its entries are committed: whoever comes
            // second sees the first one's entries.
            std::set<qint32> keys;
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
            Exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1, key) FROM unnest($1::integer[]) "
                                "WITH ORDINALITY AS k(key, place) ORDER BY place")
                     .arg(kOrderLockClass),
                 {key_list});
            if (NewestStillSeen(entries, newest_seen)) {
                numbers = InsertJournalEntries(entries);
            }
        });
        return numbers;
    }

    void FinishJournalEntries(const std::vector<qint64>& numbers) override {
        InTransaction([&] {
            for (qint64 number : numbers) {
                Exec(
                    QStringLiteral("UPDATE \"DRUCKPROTOKOLL\" SET \"Stand\" = $1 WHERE \"Nr\" = $2 "
                                   "AND \"Stand\" = $3"),
                    {kJournalFinished.toUtf8(), QByteArray::number(number),
                     kJournalBegun.toUtf8()});
            }
        });
    }

    void RemoveJournalEntries(const std::vector<qint64>& numbers) override {
        InTransaction([&] {
            for (qint64 number : numbers) {
                // Only an entry whose output never went out: a finished one stays.
                Exec(QStringLiteral(
                         "DELETE FROM \"DRUCKPROTOKOLL\" WHERE \"Nr\" = $1 AND \"Stand\" = $2"),
                     {QByteArray::number(number), kJournalBegun.toUtf8()});
            }
        });
    }

    std::vector<std::optional<JournalEntry>> LastJournalEntries(
        const std::vector<JournalOrder>& orders) override {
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
        Result rows = Exec(
            QStringLiteral(
                "SELECT d.*, o.place FROM unnest($1::text[], $2::text[], $3::text[], "
                "$4::bigint[]) WITH ORDINALITY AS o(ident, betrag, leer, zeile, place) CROSS JOIN "
                "LATERAL (SELECT %1, \"Nr\" FROM \"DRUCKPROTOKOLL\" WHERE \"Nr\" = "
                "GREATEST((SELECT "
                "max(\"Nr\") FROM \"DRUCKPROTOKOLL\" WHERE \"Ident\" = o.ident AND \"Betrag\" = "
                "o.betrag AND \"Leer\" = o.leer AND %2), (SELECT max(\"Nr\") FROM "
                "\"DRUCKPROTOKOLL\" WHERE o.zeile <> 0 AND \"DatenRowId\" = o.zeile AND (\"Leer\" "
                "= o.leer OR left(\"Zeit_Lokal\", 10) = $5) AND %2))) d")
                .arg(JournalSelectList(journal_absent_), outputs),
            {TextArray(idents), TextArray(amounts), TextArray(dates), TextArray(rowids),
             JournalDay(Clock::Current().Now()).toUtf8()});
        for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
            const qint64 place = Int64(rows.get(), r, static_cast<int>(kJournalColumns.size()) + 1);
            found.at(static_cast<size_t>(place - 1)) = JournalEntryFrom(Row(rows.get(), r));
        }
        return found;
    }

    std::vector<JournalEntry> JournalEntries(std::optional<qint64> rowid) override {
        std::vector<JournalEntry> entries;
        if (!JournalExists()) {
            return entries;
        }
        Result rows =
            Exec(QStringLiteral("SELECT %1, \"Nr\" FROM \"DRUCKPROTOKOLL\" %2 ORDER BY "
                                "\"Zeit_UTC\" DESC, \"Nr\" DESC")
                     .arg(JournalSelectList(journal_absent_),
                          rowid ? QStringLiteral("WHERE \"DatenRowId\" = $1") : QString()),
                 rowid ? std::vector<QByteArray>{QByteArray::number(*rowid)}
                       : std::vector<QByteArray>{});
        for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
            entries.push_back(JournalEntryFrom(Row(rows.get(), r)));
        }
        return entries;
    }

    std::vector<JournalEntry> JournalEntriesMentioning(const QString& text) override {
        std::vector<JournalEntry> entries;
        // A journal that lacks the column has no purposes to look in.
        if (!JournalExists() || journal_absent_.contains(QStringLiteral("Verwendungszweck"))) {
            return entries;
        }
        Result rows = Exec(QStringLiteral("SELECT %1, \"Nr\" FROM \"DRUCKPROTOKOLL\" WHERE "
                                          "strpos(\"Verwendungszweck\", $1) > 0 ORDER BY "
                                          "\"Zeit_UTC\" DESC, \"Nr\" DESC")
                               .arg(JournalSelectList(journal_absent_)),
                           {text.toUtf8()});
        for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
            entries.push_back(JournalEntryFrom(Row(rows.get(), r)));
        }
        return entries;
    }

    int AddBankNotes(const std::vector<BankNote>& notes) override {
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
        for (const BankNote& note : notes) {
            const QStringList values = BankNoteValues(note);
            for (qsizetype c = 0; c < values.size(); ++c) {
                columns[static_cast<size_t>(c)].push_back(values[c].toUtf8());
            }
        }
        QStringList unnested;
        std::vector<QByteArray> params;
        for (qsizetype c = 0; c < kBankNoteColumns.size(); ++c) {
            unnested << QStringLiteral("$%1::%2[]")
                            .arg(c + 1)
                            .arg(kBankNoteColumns[c] == QStringLiteral("Nr")
                                     ? QStringLiteral("bigint")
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
            added = QByteArray(Pg().PQcmdTuples(inserted.get())).toInt();
        });
        return added;
    }

    std::vector<BankNote> BankNotes(const std::optional<std::vector<qint64>>& numbers) override {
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
            params.push_back(TextArray(texts));
        }
        Result rows = Exec(
            QStringLiteral("SELECT %1 FROM \"%2\" %3")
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

    std::vector<ReleaseState> ReleaseStates(const std::vector<qint64>& rowids) override {
        std::vector<ReleaseState> states(rowids.size());
        Result on = Exec(QStringLiteral(
            "SELECT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = '\"DATEN\"'::regclass AND "
            "tgname = 'ueberweis_daten_freigabe' AND tgenabled <> 'D')"));
        if (Text(on.get(), 0, 0) != QStringLiteral("t") || rowids.empty()) {
            return states;
        }
        std::vector<QByteArray> ids;
        for (qint64 rowid : rowids) {
            ids.push_back(QByteArray::number(rowid));
        }
        QStringList fields;
        for (const PaymentField field : ReleasedFields()) {
            fields << u'"' + FieldNames()[static_cast<size_t>(field)] + u'"';
        }
        // A release set up by an older version neither covers date and
        // Ident nor is used up by an output: nothing goes out until the
        // owner sets it up anew.
        if (!release_current_ &&
            !(release_current_ = ColumnsOf(db_, QStringLiteral("DATEN"))
                                     .contains(QStringLiteral("Freigabe_Genutzt")))) {
            throw AppError(QStringLiteral("Die Freigabe durch eine zweite Person ist auf dem "
                                          "Datenbankserver %1 von einer älteren Fassung "
                                          "eingerichtet. Bis der Eigentümer der Tabelle sie mit "
                                          "„ueberweis-db einrichten --freigabe an %1“ erneuert, "
                                          "geht nichts hinaus.")
                               .arg(db_.Shown()));
        }
        Result rows = Exec(
            QStringLiteral("SELECT \"RowId\", coalesce(\"Erfasst_Von\", ''), "
                           "coalesce(\"Freigabe_Von\", ''), coalesce(to_char(\"Freigabe_Zeit\", "
                           "'DD.MM.YYYY HH24:MI'), ''), coalesce(\"Freigabe_Pruefsumme\" = "
                           "%1.ueberweis_pruefsumme(%2), false), \"Freigabe_Genutzt\" IS NOT NULL "
                           "FROM \"DATEN\" WHERE \"RowId\" = ANY ($1::bigint[])")
                .arg(SchemaName(), fields.join(QStringLiteral(", "))),
            {TextArray(ids)});
        QHash<qint64, ReleaseState> found;
        for (int r = 0; r < Pg().PQntuples(rows.get()); ++r) {
            ReleaseState state;
            state.required = true;
            state.entered_by = Text(rows.get(), r, 1);
            state.released_by = Text(rows.get(), r, 2);
            state.released_at = Text(rows.get(), r, 3);
            state.still_valid = Text(rows.get(), r, 4) == QStringLiteral("t");
            state.used = Text(rows.get(), r, 5) == QStringLiteral("t");
            found.insert(Int64(rows.get(), r, 0), state);
        }
        for (size_t i = 0; i < rowids.size(); ++i) {
            states[i] = found.value(rowids[i]);
            states[i].required = true;
        }
        return states;
    }

    void Release(qint64 rowid, const QString& fingerprint) override {
        // By its schema's name: no function of the same name elsewhere in
        // the search path is called instead.
        InTransaction([&] {
            Exec(QStringLiteral("SELECT %1.ueberweis_freigeben($1::bigint, $2)").arg(SchemaName()),
                 {QByteArray::number(rowid), fingerprint.toUtf8()});
        });
    }

  private:
    // The schema the table is in, as a quoted identifier.
    QString SchemaName() {
        if (schema_.isEmpty()) {
            Result schema = Exec(QStringLiteral(
                "SELECT quote_ident(n.nspname) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                "c.relnamespace WHERE c.oid = '\"DATEN\"'::regclass"));
            schema_ = Text(schema.get(), 0, 0);
        }
        return schema_;
    }

    // Whether BANKMELDUNGEN is there; made by create and einrichten only.
    bool BankNotesExist() {
        if (!bank_notes_exist_) {
            EnsureConnected();
            bank_notes_exist_ = TableExists(db_, kBankNoteTable);
        }
        return bank_notes_exist_;
    }

    // The columns and the row's number after them.
    static QStringList Row(const PGresult* result, int row) {
        QStringList values;
        for (int i = 0; i <= kJournalColumns.size(); ++i) {
            values << Text(result, row, i);
        }
        return values;
    }

    // Texts as a PostgreSQL array literal, each quoted.
    static QByteArray TextArray(const std::vector<QByteArray>& texts) {
        QByteArray array = "{";
        for (const QByteArray& text : texts) {
            if (array.size() > 1) {
                array += ',';
            }
            array += '"';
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

    std::vector<qint64> InsertJournalEntries(const std::vector<JournalEntry>& entries) {
        std::vector<qint64> numbers;
        QStringList marks;
        const qsizetype columns = kJournalColumns.size() - journal_absent_.size();
        for (qsizetype i = 1; i <= columns; ++i) {
            marks << QStringLiteral("$%1").arg(i);
        }
        const QString sql = QStringLiteral(
                                "INSERT INTO \"DRUCKPROTOKOLL\" (%1) VALUES (%2) "
                                "RETURNING \"Nr\"")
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

    // Whether the journal is there, with every column the program writes.
    // Changing it is left to "ueberweis-db einrichten", run by the table's
    // owner: a clerk's login may not alter the table.
    bool JournalExists() {
        if (!journal_made_) {
            EnsureConnected();
            if (!TableExists(db_, QStringLiteral("DRUCKPROTOKOLL"))) {
                return false;
            }
            QStringList missing = MissingJournalColumns(db_);
            // Without the later columns the journal works on (each entry's
            // kind told by its Ziel, no SEPA ids) until einrichten adds them.
            journal_absent_.clear();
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
            journal_made_ = true;
        }
        return true;
    }

    // A table made before the journal was: the journal is made with its
    // first entry, where this login may; else the message says who can.
    void MakeJournalIfMissing() {
        if (JournalExists()) {
            return;
        }
        try {
            InTransaction([&] {
                for (const QString& sql :
                     JournalSchemaSql(QStringLiteral("BIGINT"), kJournalKeyColumn) +
                         JournalGuardSql()) {
                    Exec(sql);
                }
            });
        } catch (const AppError&) {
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
        journal_made_ = true;
    }

    // Runs work in one transaction on one session: a connection that broke
    // meanwhile fails the transaction, never runs the rest outside it.
    template <class Work>
    void InTransaction(Work&& work) {
        EnsureConnected();
        in_transaction_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{in_transaction_};
        db_.InTransaction(std::forward<Work>(work));
    }

    // A server that restarted meanwhile has closed the connection; that
    // shows without asking it anything, and a new one is made at once.
    void EnsureConnected() {
        if (db_.ClosedByServer()) {
            if (in_transaction_) {
                db_.FailBroken();
            }
            Reconnect();
        }
    }

    Result Exec(const QString& sql, const std::vector<QByteArray>& params = {}) {
        EnsureConnected();
        return db_.Exec(sql, params);
    }

    void Listen() { db_.Exec(QStringLiteral("LISTEN %1").arg(QString::fromLatin1(kChannel))); }

    // The server went away: connect again, or say so. What others changed
    // meanwhile went unheard, so the table counts as changed; the locks of
    // the old session went with it and are taken again where still free.
    void Reconnect() {
        db_.Reconnect();
        Listen();
        ++changes_;
        const std::set<qint64> held = std::move(locks_);
        locks_.clear();
        for (qint64 rowid : held) {
            TryLock(rowid);
        }
    }

    PgConnection db_;
    qint64 changes_ = 0;
    bool journal_made_ = false;
    bool bank_notes_exist_ = false;
    QString schema_;
    bool release_current_ = false;  // the release has its column Freigabe_Genutzt
    QStringList journal_absent_;    // later columns the journal lacks (einrichten adds them)
    bool in_transaction_ = false;
    std::set<qint64> locks_;
};

}  // namespace

std::unique_ptr<Store> OpenServerStore(const QString& uri, ServerWait wait) {
    return std::make_unique<PgStore>(uri, std::move(wait));
}
