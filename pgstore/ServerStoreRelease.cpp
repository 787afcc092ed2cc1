/*
 * Reads and sets the second person's release of payment rows in DATEN. ReleaseStates asks the
 * server first whether the release trigger is active, then whether the table has the current
 * release columns, and only then has it compare each row's stored checksum with one computed from
 * the row's present fields. Release leaves the work to a server function, called inside a
 * transaction.
 */
#include "ServerStore.h"

#include <QHash>

#include "BankNoteTable.h"
#include "Clock.h"
#include "JournalTable.h"
#include "PgSchema.h"
#include "ReleasedFields.h"
#include "StoreStatements.h"

// The result runs parallel to rowids: states[i] belongs to rowids[i], duplicates included.
std::vector<ReleaseState> ServerStore::ReleaseStates(const std::vector<qint64>& rowids) {
    std::vector<ReleaseState> states(rowids.size());
    // A disabled trigger (tgenabled 'D') counts as none, and the states then go back as
    // default-constructed.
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
        // Quoted because PostgreSQL folds bare names to lower case; their order here is the
        // argument order of the checksum function.
        fields << u'"' + FieldNames()[static_cast<size_t>(field)] + u'"';
    }
    // A release set up by an older version neither covers date and
    // Ident nor is used up by an output: nothing goes out until the
    // owner sets it up anew.
    if (!release_current_ &&
        !(release_current_ = ColumnsOf(db_, QStringLiteral("DATEN"))
                                 .contains(QStringLiteral("Freigabe_Kontobestaetigung")))) {
        // release_current_ is still false here, so the next call looks at the columns again and
        // notices a renewed setup.
        throw AppError(QStringLiteral("Die Freigabe durch eine zweite Person ist auf dem "
                                      "Datenbankserver %1 von einer älteren Fassung "
                                      "eingerichtet. Bis der Eigentümer der Tabelle sie mit "
                                      "„ueberweis-db einrichten --freigabe an %1“ erneuert, "
                                      "geht nichts hinaus.")
                           .arg(db_.Shown()));
    }
    // Without a stored checksum the comparison yields null, which coalesce turns into false: such
    // a row does not count as validly released.
    Result rows = Exec(
        QStringLiteral("SELECT \"RowId\", coalesce(\"Erfasst_Von\", ''), "
                       "coalesce(\"Freigabe_Von\", ''), coalesce(to_char(\"Freigabe_Zeit\", "
                       "'DD.MM.YYYY HH24:MI'), ''), coalesce(\"Freigabe_Pruefsumme\" = "
                       "%1.ueberweis_pruefsumme(%2), false), \"Freigabe_Genutzt\" IS NOT NULL, "
                       "coalesce(\"Freigabe_Kontobestaetigung\", '') FROM \"DATEN\" WHERE "
                       "\"RowId\" = ANY ($1::bigint[])")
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
        state.account_confirmation = Text(rows.get(), r, 6);
        found.insert(Int64(rows.get(), r, 0), state);
    }
    for (size_t i = 0; i < rowids.size(); ++i) {
        // A rowid with no row in DATEN gets a default state but is still marked required below, so
        // it is not taken for one that needs no release.
        states[i] = found.value(rowids[i]);
        states[i].required = true;
    }
    return states;
}

void ServerStore::Release(qint64 rowid, const QString& fingerprint,
                          const QString& account_confirmed) {
    // By its schema's name: no function of the same name elsewhere in
    // the search path is called instead.
    InTransaction([&] {
        // The schema name is put into the text because an identifier cannot be a bound parameter;
        // the values are bound.
        Exec(QStringLiteral("SELECT %1.ueberweis_freigeben($1::bigint, $2, $3)").arg(SchemaName()),
             {QByteArray::number(rowid), fingerprint.toUtf8(), account_confirmed.toUtf8()});
    });
}
