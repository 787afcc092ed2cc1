#include "JournalTable.h"

#include "BankNoteTable.h"
#include "JournalTexts.h"
#include "PayeeKey.h"

namespace {

// One column of the journal: its name, and how an entry's field is written
// there and read back.
struct JournalColumn {
    QString name;
    QString (*text)(const JournalEntry&);
    void (*read)(JournalEntry&, const QString&);
};

OutputKind KindRead(const JournalEntry& e, const QString& text);

// In the order of the table; columns that came later are added at the end.
const std::vector<JournalColumn>& Columns() {
    static const std::vector<JournalColumn> columns = {
        {QStringLiteral("Zeit_UTC"), [](const JournalEntry& e) { return e.time_utc; },
         [](JournalEntry& e, const QString& t) { e.time_utc = t; }},
        {QStringLiteral("Zeit_Lokal"), [](const JournalEntry& e) { return e.time_local; },
         [](JournalEntry& e, const QString& t) { e.time_local = t; }},
        {QStringLiteral("DatenRowId"),
         [](const JournalEntry& e) { return QString::number(e.rowid); },
         [](JournalEntry& e, const QString& t) { e.rowid = t.toLongLong(); }},
        {QStringLiteral("Ident"), [](const JournalEntry& e) { return e.ident; },
         [](JournalEntry& e, const QString& t) { e.ident = t; }},
        {QStringLiteral("Emp_Name"), [](const JournalEntry& e) { return e.name; },
         [](JournalEntry& e, const QString& t) { e.name = t; }},
        {QStringLiteral("Betrag"), [](const JournalEntry& e) { return e.betrag; },
         [](JournalEntry& e, const QString& t) { e.betrag = t; }},
        {QStringLiteral("Leer"), [](const JournalEntry& e) { return e.leer; },
         [](JournalEntry& e, const QString& t) { e.leer = t; }},
        {QStringLiteral("Ziel"), [](const JournalEntry& e) { return e.destination; },
         [](JournalEntry& e, const QString& t) { e.destination = t; }},
        {QStringLiteral("Benutzer"), [](const JournalEntry& e) { return e.user; },
         [](JournalEntry& e, const QString& t) { e.user = t; }},
        {QStringLiteral("Rechner"), [](const JournalEntry& e) { return e.host; },
         [](JournalEntry& e, const QString& t) { e.host = t; }},
        {QStringLiteral("SHA256"), [](const JournalEntry& e) { return e.sha256; },
         [](JournalEntry& e, const QString& t) { e.sha256 = t; }},
        // Journals from before the column was there hold only finished prints.
        {QStringLiteral("Stand"),
         [](const JournalEntry& e) { return e.finished ? kJournalFinished : kJournalBegun; },
         [](JournalEntry& e, const QString& t) { e.finished = t != kJournalBegun; }},
        // Read after Ziel, which tells the kind of entries made before Art.
        {kJournalKindColumn, [](const JournalEntry& e) { return KindText(e.kind); },
         [](JournalEntry& e, const QString& t) { e.kind = KindRead(e, t); }},
        {QStringLiteral("InstrId"), [](const JournalEntry& e) { return e.instruction_id; },
         [](JournalEntry& e, const QString& t) { e.instruction_id = t; }},
        {QStringLiteral("PmtInfId"), [](const JournalEntry& e) { return e.payment_info_id; },
         [](JournalEntry& e, const QString& t) { e.payment_info_id = t; }},
        {QStringLiteral("Emp_Konto"), [](const JournalEntry& e) { return e.creditor_iban; },
         [](JournalEntry& e, const QString& t) { e.creditor_iban = t; }},
        {QStringLiteral("EndToEndId"), [](const JournalEntry& e) { return e.end_to_end_id; },
         [](JournalEntry& e, const QString& t) { e.end_to_end_id = t; }},
        {QStringLiteral("Freigegeben_Von"), [](const JournalEntry& e) { return e.released_by; },
         [](JournalEntry& e, const QString& t) { e.released_by = t; }},
        {QStringLiteral("Verwendungszweck"), [](const JournalEntry& e) { return e.purpose; },
         [](JournalEntry& e, const QString& t) { e.purpose = t; }},
        // The payee's name as names are compared (PayeeKey), for finding
        // the accounts a payee was paid to; written, never read back.
        {kPayeeKeyColumn, [](const JournalEntry& e) { return PayeeKey(e.name); },
         [](JournalEntry&, const QString&) {}},
        {QStringLiteral("Kontobestaetigung"),
         [](const JournalEntry& e) { return e.account_confirmation; },
         [](JournalEntry& e, const QString& t) { e.account_confirmation = t; }},
    };
    return columns;
}

QStringList ColumnNames() {
    QStringList names;
    for (const JournalColumn& column : Columns()) {
        names << column.name;
    }
    return names;
}

}  // namespace

const QStringList kJournalColumns = ColumnNames();

// Those from Art on.
const QStringList kLaterJournalColumns =
    kJournalColumns.mid(kJournalColumns.indexOf(kJournalKindColumn));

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
    return {JournalSql(QStringLiteral("CREATE TABLE IF NOT EXISTS {Protokoll} (%1)"))
                .arg(columns.join(QStringLiteral(", "))),
            JournalSql(QStringLiteral("CREATE INDEX IF NOT EXISTS \"DRUCKPROTOKOLL_Anordnung\" ON "
                                      "{Protokoll} (\"Ident\", \"Betrag\", \"Leer\")")),
            JournalRowIndexSql()};
}

QString JournalRowIndexSql() {
    return JournalSql(
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"DRUCKPROTOKOLL_Zeile\" ON "
                       "{Protokoll} (\"DatenRowId\")"));
}

QStringList PaidAccountIndexSql() {
    // Covering: the look-up reads the index alone, never the rows, however
    // far apart a payee's outputs lie in a long journal.
    const QString columns =
        QStringLiteral("\"Stand\", \"%1\", \"Zeit_UTC\", \"Emp_Name\"").arg(kJournalKindColumn);
    return {JournalSql(QStringLiteral("CREATE INDEX IF NOT EXISTS \"DRUCKPROTOKOLL_Empfaenger\" "
                                      "ON {Protokoll} (\"%1\", \"Emp_Konto\", %2)"))
                .arg(kPayeeKeyColumn, columns),
            JournalSql(QStringLiteral("CREATE INDEX IF NOT EXISTS \"DRUCKPROTOKOLL_Konto\" ON "
                                      "{Protokoll} (\"Emp_Konto\", \"%1\", %2)"))
                .arg(kPayeeKeyColumn, columns)};
}

QString PaidAccountsSql(const QString& key_param, const QString& account_param,
                        const QString& number_column, bool notes_exist) {
    const QString note = QStringLiteral(
                             "EXISTS (SELECT 1 FROM \"%1\" n WHERE n.\"Nr\" = d.%2 AND "
                             "n.\"Stand\" IN (%3))")
                             .arg(kBankNoteTable, number_column);
    const QString booked = notes_exist ? note.arg(u'\'' + FateText(FateKind::Booked) + u'\'')
                                       : QStringLiteral("FALSE");
    const QString came_back =
        notes_exist ? note.arg(u'\'' + FateText(FateKind::Rejected) + QStringLiteral("', '") +
                               FateText(FateKind::Returned) + u'\'')
                    : QStringLiteral("FALSE");
    return JournalSql(
               QStringLiteral("SELECT d.\"Emp_Konto\", d.\"%1\", max(d.\"Emp_Name\"), count(*), "
                              "max(d.\"Zeit_UTC\"), max(CASE WHEN %2 THEN 1 ELSE 0 END) FROM "
                              "{Protokoll} d WHERE (d.\"%1\" = %3 OR d.\"Emp_Konto\" = %4) AND "
                              "d.\"Emp_Konto\" <> '' AND d.\"%1\" <> '' AND d.\"Stand\" = '%5' AND "
                              "%6 AND NOT %7 GROUP BY d.\"Emp_Konto\", d.\"%1\""))
        .arg(kPayeeKeyColumn, booked, key_param, account_param, kJournalFinished, OutputsOnlySql(),
             came_back);
}

QString NewAccountOfKnownPayeeSql(const QString& schema, const QString& name_sql,
                                  const QString& account_sql) {
    const QString output =
        QStringLiteral(
            "SELECT 1 FROM %1.\"%2\" j WHERE j.\"%3\" = %1.ueberweis_namensschluessel(%4) "
            "AND j.\"Emp_Konto\" <> '' AND j.\"Stand\" = '%5' AND coalesce(j.\"%6\", "
            "'') <> '%7' AND NOT EXISTS (SELECT 1 FROM %1.\"%8\" n WHERE n.\"Nr\" = "
            "j.\"Nr\" AND n.\"Stand\" IN ('%9', '%10'))")
            .arg(schema, kJournalTable, kPayeeKeyColumn, name_sql, kJournalFinished,
                 kJournalKindColumn, KindText(OutputKind::ReleaseSwitch), kBankNoteTable,
                 FateText(FateKind::Rejected))
            .arg(FateText(FateKind::Returned));
    // Paid before to some account, and never to this one.
    return QStringLiteral(
               "(EXISTS (%1) AND NOT EXISTS (%1 AND j.\"Emp_Konto\" = "
               "upper(regexp_replace(coalesce(%2, ''), '\\s', '', 'g'))))")
        .arg(output, account_sql);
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
    QStringList kept;
    for (const JournalColumn& column : Columns()) {
        if (!absent.contains(column.name)) {
            kept << column.text(e);
        }
    }
    return kept;
}

namespace {

OutputKind KindRead(const JournalEntry& e, const QString& text) {
    for (const OutputKind k : kKinds) {
        if (text == KindText(k)) {
            return k;
        }
    }
    return KindOfDestination(e.destination);
}

}  // namespace

JournalEntry JournalEntryFrom(const QStringList& values) {
    JournalEntry e;
    const auto& columns = Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        columns[i].read(e, values.value(qsizetype(i)));
    }
    // Read after the columns: the store's own number of the row.
    e.number = values.value(kJournalColumns.size()).toLongLong();
    return e;
}

QString JournalSql(QString sql) {
    return sql.replace(QStringLiteral("{Protokoll}"), u'"' + kJournalTable + u'"');
}
