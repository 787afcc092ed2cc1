#include "BankNoteTable.h"

const QStringList kBankNoteColumns = {
    QStringLiteral("Schluessel"), QStringLiteral("Nr"),       QStringLiteral("Stand"),
    QStringLiteral("Datum"),      QStringLiteral("Grund"),    QStringLiteral("Quelle"),
    QStringLiteral("Zeit_UTC"),   QStringLiteral("Benutzer"),
};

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
    return {note.key,
            QString::number(note.number),
            FateText(note.kind),
            note.date,
            note.reason,
            note.source,
            note.read_utc,
            note.user};
}

BankNote BankNoteFrom(const QStringList& values) {
    BankNote note;
    note.key = values.value(0);
    note.number = values.value(1).toLongLong();
    note.kind = FateFromText(values.value(2)).value_or(FateKind::Executed);
    note.date = values.value(3);
    note.reason = values.value(4);
    note.source = values.value(5);
    note.read_utc = values.value(6);
    note.user = values.value(7);
    return note;
}
