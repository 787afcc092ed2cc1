#include "JournalTable.h"

#include "JournalTexts.h"

const QStringList kJournalColumns = {
    QStringLiteral("Zeit_UTC"),
    QStringLiteral("Zeit_Lokal"),
    QStringLiteral("DatenRowId"),
    QStringLiteral("Ident"),
    QStringLiteral("Emp_Name"),
    QStringLiteral("Betrag"),
    QStringLiteral("Leer"),
    QStringLiteral("Ziel"),
    QStringLiteral("Benutzer"),
    QStringLiteral("Rechner"),
    QStringLiteral("SHA256"),
    QStringLiteral("Stand"),
    kJournalKindColumn,
    QStringLiteral("InstrId"),
    QStringLiteral("PmtInfId"),
    QStringLiteral("Emp_Konto"),
    QStringLiteral("EndToEndId"),
    QStringLiteral("Freigegeben_Von"),
    QStringLiteral("Verwendungszweck"),
};

const QStringList kLaterJournalColumns = {kJournalKindColumn,
                                          QStringLiteral("InstrId"),
                                          QStringLiteral("PmtInfId"),
                                          QStringLiteral("Emp_Konto"),
                                          QStringLiteral("EndToEndId"),
                                          QStringLiteral("Freigegeben_Von"),
                                          QStringLiteral("Verwendungszweck")};

namespace {

constexpr OutputKind kKinds[] = {OutputKind::Print, OutputKind::SepaFile, OutputKind::GiroCode,
                                 OutputKind::ReleaseSwitch};

}  // namespace

QString KindText(OutputKind kind) {
    switch (kind) {
        case OutputKind::Print:
            return QStringLiteral("Druck");
        case OutputKind::SepaFile:
            return QStringLiteral("SEPA-Datei");
        case OutputKind::GiroCode:
            return QStringLiteral("GiroCode");
        case OutputKind::ReleaseSwitch:
            return QStringLiteral("Freigabe");
    }
    return {};
}

QString OutputsOnlySql(const QStringList& absent) {
    return absent.contains(kJournalKindColumn)
               ? QStringLiteral("TRUE")
               : QStringLiteral("coalesce(\"%1\", '') <> '%2'")
                     .arg(kJournalKindColumn, KindText(OutputKind::ReleaseSwitch));
}

QStringList JournalSchemaSql(const QString& rowid_type, const QString& key_column) {
    QStringList columns;
    if (!key_column.isEmpty()) {
        columns << key_column;
    }
    for (const QString& name : kJournalColumns) {
        columns << QStringLiteral("\"%1\" %2")
                       .arg(name, name == QStringLiteral("DatenRowId") ? rowid_type
                                                                       : QStringLiteral("TEXT"));
    }
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS \"DRUCKPROTOKOLL\" (%1)")
                .arg(columns.join(QStringLiteral(", "))),
            QStringLiteral("CREATE INDEX IF NOT EXISTS \"DRUCKPROTOKOLL_Anordnung\" ON "
                           "\"DRUCKPROTOKOLL\" (\"Ident\", \"Betrag\", \"Leer\")"),
            JournalRowIndexSql()};
}

QString JournalRowIndexSql() {
    return QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"DRUCKPROTOKOLL_Zeile\" ON "
        "\"DRUCKPROTOKOLL\" (\"DatenRowId\")");
}

QString JournalColumnList(const QStringList& absent) {
    QStringList quoted;
    for (const QString& name : kJournalColumns) {
        if (!absent.contains(name)) {
            quoted << u'"' + name + u'"';
        }
    }
    return quoted.join(QStringLiteral(", "));
}

QString JournalSelectList(const QStringList& absent) {
    QStringList listed;
    for (const QString& name : kJournalColumns) {
        listed << (absent.contains(name) ? QStringLiteral("NULL") : u'"' + name + u'"');
    }
    return listed.join(QStringLiteral(", "));
}

QStringList JournalValues(const JournalEntry& e, const QStringList& absent) {
    const QStringList values = {
        e.time_utc,       e.time_local,     QString::number(e.rowid),
        e.ident,          e.name,           e.betrag,
        e.leer,           e.destination,    e.user,
        e.host,           e.sha256,         e.finished ? kJournalFinished : kJournalBegun,
        KindText(e.kind), e.instruction_id, e.payment_info_id,
        e.creditor_iban,  e.end_to_end_id,  e.released_by,
        e.purpose};
    QStringList kept;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!absent.contains(kJournalColumns[i])) {
            kept << values[i];
        }
    }
    return kept;
}

JournalEntry JournalEntryFrom(const QStringList& values) {
    JournalEntry e;
    e.time_utc = values.value(0);
    e.time_local = values.value(1);
    e.rowid = values.value(2).toLongLong();
    e.ident = values.value(3);
    e.name = values.value(4);
    e.betrag = values.value(5);
    e.leer = values.value(6);
    e.destination = values.value(7);
    e.user = values.value(8);
    e.host = values.value(9);
    e.sha256 = values.value(10);
    // Journals from before the column was there hold only finished prints.
    e.finished = values.value(11) != kJournalBegun;
    // Read after the columns: the store's own number of the row.
    e.number = values.value(kJournalColumns.size()).toLongLong();
    // Entries made before Art was there tell their kind by their Ziel.
    const QString kind = values.value(12);
    e.kind = KindOfDestination(e.destination);
    for (const OutputKind k : kKinds) {
        if (kind == KindText(k)) {
            e.kind = k;
        }
    }
    e.instruction_id = values.value(13);
    e.payment_info_id = values.value(14);
    e.creditor_iban = values.value(15);
    e.end_to_end_id = values.value(16);
    e.released_by = values.value(17);
    e.purpose = values.value(18);
    return e;
}
