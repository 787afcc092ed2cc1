#include "BankNoteTable.h"

namespace {

// One column of the table: its name, and how a note's field is written
// there and read back.
struct BankNoteColumn {
    QString name;
    QString (*text)(const BankNote&);
    void (*read)(BankNote&, const QString&);
};

const std::vector<BankNoteColumn>& Columns() {
    static const std::vector<BankNoteColumn> columns = {
        {QStringLiteral("Schluessel"), [](const BankNote& n) { return n.key; },
         [](BankNote& n, const QString& t) { n.key = t; }},
        {QStringLiteral("Nr"), [](const BankNote& n) { return QString::number(n.number); },
         [](BankNote& n, const QString& t) { n.number = t.toLongLong(); }},
        {QStringLiteral("Stand"), [](const BankNote& n) { return FateText(n.kind); },
         [](BankNote& n, const QString& t) {
             n.kind = FateFromText(t).value_or(FateKind::Executed);
         }},
        {QStringLiteral("Datum"), [](const BankNote& n) { return n.date; },
         [](BankNote& n, const QString& t) { n.date = t; }},
        {QStringLiteral("Grund"), [](const BankNote& n) { return n.reason; },
         [](BankNote& n, const QString& t) { n.reason = t; }},
        {QStringLiteral("Quelle"), [](const BankNote& n) { return n.source; },
         [](BankNote& n, const QString& t) { n.source = t; }},
        {QStringLiteral("Zeit_UTC"), [](const BankNote& n) { return n.read_utc; },
         [](BankNote& n, const QString& t) { n.read_utc = t; }},
        {QStringLiteral("Benutzer"), [](const BankNote& n) { return n.user; },
         [](BankNote& n, const QString& t) { n.user = t; }},
    };
    return columns;
}

QStringList ColumnNames() {
    QStringList names;
    for (const BankNoteColumn& column : Columns()) {
        names << column.name;
    }
    return names;
}

}  // namespace

const QStringList kBankNoteColumns = ColumnNames();

QStringList BankNoteSchemaSql(const QString& number_type) {
    QStringList columns;
    for (const QString& name : kBankNoteColumns) {
        columns << QStringLiteral("\"%1\" %2 NOT NULL")
                       .arg(name,
                            name == QStringLiteral("Nr") ? number_type : QStringLiteral("TEXT"));
    }
    // One note per statement entry and journal entry: the second reading of
    // a file finds its keys there and adds nothing.
    columns << QStringLiteral("UNIQUE (\"Schluessel\", \"Nr\")");
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (%2)")
                .arg(kBankNoteTable, columns.join(QStringLiteral(", "))),
            QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1_Nr\" ON \"%1\" (\"Nr\")")
                .arg(kBankNoteTable)};
}

QString BankNoteColumnList() {
    QStringList quoted;
    for (const QString& name : kBankNoteColumns) {
        quoted << u'"' + name + u'"';
    }
    return quoted.join(QStringLiteral(", "));
}

QStringList BankNoteValues(const BankNote& note) {
    QStringList values;
    for (const BankNoteColumn& column : Columns()) {
        values << column.text(note);
    }
    return values;
}

BankNote BankNoteFrom(const QStringList& values) {
    BankNote note;
    const auto& columns = Columns();
    for (size_t i = 0; i < columns.size(); ++i) {
        columns[i].read(note, values.value(qsizetype(i)));
    }
    return note;
}
