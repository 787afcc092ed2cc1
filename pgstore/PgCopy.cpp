/*
 * Moves a whole store to a PostgreSQL server: the payment rows of DATEN first, then the print
 * journal. Table creation, both copies and the setting of the row counter run in one transaction
 * on one connection. Each copy streams escaped lines through COPY and compares row counts before
 * and after, and a mismatch throws out of the transaction.
 */
#include "PgStore.h"

#include "CountText.h"
#include "JournalTable.h"
#include "PgConnection.h"
#include "PgSchema.h"
#include "StoreStatements.h"

namespace {

// COPY text format: backslash, tab, newline and carriage return escaped.
void AppendCopyValue(QByteArray& line, const QString& value) {
    // Going byte by byte cannot split a character, as UTF-8 uses only bytes from 0x80 up inside
    // multi-byte ones. Without the doubled backslash, a value of \N would arrive as NULL.
    for (const char c : value.toUtf8()) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += c;
        }
    }
}

qint64 CountRows(PgConnection& connection, const QString& table) {
    Result count = connection.Exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
    return Int64(count.get(), 0, 0);
}

// Copies the rows that produce hands over (each as one line of COPY text,
// through emit) into table, and checks that all of them arrived.
void CopyRows(PgConnection& connection, const QString& table, const QString& columns,
              const std::function<void(const std::function<void(const QByteArray&)>&)>& produce) {
    const qint64 before = CountRows(connection, table);
    // From here until the results are drained the connection is in COPY mode, so produce must not
    // run statements on it.
    connection.Exec(QStringLiteral("COPY \"%1\" (%2) FROM STDIN").arg(table, columns));
    qint64 sent = 0;
    QByteArray chunk;
    auto send = [&connection](const QByteArray& data) {
        if (Pg().PQputCopyData(connection.Handle(), data.constData(),
                               static_cast<int>(data.size())) != 1) {
            connection.Fail(nullptr);
        }
    };
    produce([&](const QByteArray& line) {
        chunk += line;
        ++sent;
        // The chunk never holds more than 1 MiB (1 << 20 = 1048576 bytes) plus one line.
        if (chunk.size() > (1 << 20)) {
            send(chunk);
            chunk.clear();
        }
    });
    send(chunk);
    // A null message ends the COPY normally; a text here would make the server abort it.
    if (Pg().PQputCopyEnd(connection.Handle(), nullptr) != 1) {
        connection.Fail(nullptr);
    }
    // The server's verdict on the rows, such as a violated constraint, comes only with this
    // result.
    Result copy_result(Pg().PQgetResult(connection.Handle()));
    if (Pg().PQresultStatus(copy_result.get()) != PGRES_COMMAND_OK) {
        connection.Fail(copy_result.get());
    }
    // libpq takes no new command until PQgetResult has returned null, and the count below is one.
    while (Result rest{Pg().PQgetResult(connection.Handle())}) {
    }
    // COPY also succeeds when a trigger skips rows. With 5 rows before and 3 sent, 8 must be
    // there.
    if (CountRows(connection, table) != before + sent) {
        throw AppError(QStringLiteral("Auf dem Datenbankserver %1 kamen nicht alle Zeilen an; "
                                      "es wurde nichts übernommen.")
                           .arg(connection.Shown()));
    }
}

}  // namespace

qint64 CopyToServerStore(Store& source, const QString& uri) {
    PgConnection connection(uri);
    std::vector<PaymentField> fields;
    for (int f = 0; f < kFieldCount; ++f) {
        fields.push_back(static_cast<PaymentField>(f));
    }
    qint64 copied = 0;
    connection.InTransaction([&] {
        MakeTable(connection);
        CopyRows(connection, QStringLiteral("DATEN"),
                 QStringLiteral("\"RowId\", ") + StoreColumnList(), [&](const auto& emit_line) {
                     // RowId is carried over because journal entries refer to their payment by it.
                     source.ScanFields(fields, [&](qint64 rowid, const QString* values) {
                         QByteArray line = QByteArray::number(rowid);
                         for (int f = 0; f < kFieldCount; ++f) {
                             line += '\t';
                             AppendCopyValue(line, values[f]);
                         }
                         emit_line(line + '\n');
                         ++copied;
                     });
                 });
        // The print journal goes along, oldest first: a form printed before the
        // move is still known when the same order is printed after it.
        const std::vector<JournalEntry> journal = source.JournalEntries(std::nullopt);
        CopyRows(connection, kJournalTable, JournalColumnList(), [&](const auto& emit_line) {
            // The server numbers entries as they arrive, and the highest Nr counts as the newest.
            for (auto entry = journal.rbegin(); entry != journal.rend(); ++entry) {
                QByteArray line;
                const QStringList values = JournalValues(*entry);
                for (qsizetype i = 0; i < values.size(); ++i) {
                    line += i > 0 ? "\t" : "";
                    AppendCopyValue(line, values[i]);
                }
                emit_line(line + '\n');
            }
        });
        // New rows go on after the copied ones.
        connection.Exec(
            QStringLiteral("SELECT setval(pg_get_serial_sequence('\"DATEN\"', 'RowId'), "
                           "GREATEST((SELECT max(\"RowId\") FROM \"DATEN\"), 1))"));
    });
    return copied;
}
