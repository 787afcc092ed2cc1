#include "PaymentTable.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <algorithm>

#include "AppError.h"
#include "Collation.h"
#include "StoreFile.h"

namespace {

const QString kClosedMessage =
    QStringLiteral("Operation bei geschlossener Datenmenge nicht ausführbar");

// Rows read in one go around the current record: enough that walking the
// whole table costs few queries, few enough that one move stays cheap.
constexpr qsizetype kWindowSize = 256;
constexpr qsizetype kWindowBehind = 32;

QString ColumnList() {
    QStringList columns;
    for (const QString& name : FieldNames()) {
        columns << u'"' + name + u'"';
    }
    return columns.join(QStringLiteral(", "));
}

// Binds the fields as text; a null text would be stored as NULL, so it goes
// in as the empty text it stands for.
void BindValues(QSqlQuery& query, const PaymentRecord& record) {
    for (const QString& value : record.values) {
        query.addBindValue(value.isNull() ? QStringLiteral("") : value);
    }
}

}  // namespace

PaymentTable::PaymentTable(QObject* parent) : QObject(parent) {}

PaymentTable::~PaymentTable() {
    Close();
}

void PaymentTable::RequireOpen() const {
    if (!open_) {
        throw AppError(kClosedMessage);
    }
}

void PaymentTable::FailSql(const QSqlError& error) const {
    throw AppError(StoreErrorMessage(error, path_));
}

void PaymentTable::Open(const QString& directory) {
    Close();
    const QString path = StoreFilePath(directory);
    CheckStoreFile(path);
    const QString connection = QStringLiteral("table:") + QUuid::createUuid().toString();
    OpenStoreConnection(connection, path);
    path_ = path;
    connection_ = connection;
    open_ = true;
    try {
        QSqlQuery pragma(QSqlDatabase::database(connection_));
        if (!pragma.exec(QStringLiteral("PRAGMA synchronous = FULL"))) {
            FailSql(pragma.lastError());
        }
        CheckSchema();
        ordering_ = OrderingKind::IdentName;
        LoadKeys();
        Go(0);
    } catch (...) {
        Close();
        throw;
    }
}

void PaymentTable::Close() {
    if (!connection_.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    open_ = false;
    connection_.clear();
    entries_.clear();
    for (Ordering& ordering : orderings_) {
        ordering.Assign({});
    }
    window_.clear();
    current_ = original_ = PaymentRecord();
    current_rowid_ = 0;
    position_ = 0;
    state_ = RecordState::Browsing;
    at_end_ = false;
}

void PaymentTable::CheckSchema() {
    QSqlQuery query(QSqlDatabase::database(connection_));
    if (!query.exec(QStringLiteral("PRAGMA table_info(DATEN)"))) {
        FailSql(query.lastError());
    }
    QStringList columns;
    while (query.next()) {
        columns << query.value(1).toString();
    }
    if (columns.isEmpty()) {
        // An empty answer may also mean the file could not be read at all.
        QSqlQuery probe(QSqlDatabase::database(connection_));
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            FailSql(probe.lastError());
        }
    }
    for (const QString& name : FieldNames()) {
        if (!columns.contains(name)) {
            throw AppError(QStringLiteral("Die Datei %1 enthält keine Tabelle DATEN mit dem Feld "
                                          "%2.")
                               .arg(path_, name));
        }
    }
}

qint64 PaymentTable::DataVersion() {
    QSqlQuery query(QSqlDatabase::database(connection_));
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next()) {
        FailSql(query.lastError());
    }
    return query.value(0).toLongLong();
}

void PaymentTable::LoadKeys() {
    // Taken before reading, so a write that slips in between is seen next time.
    const qint64 version = DataVersion();
    QSqlQuery query(QSqlDatabase::database(connection_));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT rowid, Ident, Emp_Name FROM DATEN"))) {
        FailSql(query.lastError());
    }
    std::unordered_map<qint64, KeyEntry> entries;
    while (query.next()) {
        KeyEntry entry;
        entry.rowid = query.value(0).toLongLong();
        entry.ident = query.value(1).toString();
        entry.name = query.value(2).toString();
        entry.ident_key = SortKey(entry.ident);
        entry.name_key = SortKey(entry.name);
        entries.emplace(entry.rowid, std::move(entry));
    }
    if (query.lastError().isValid()) {
        FailSql(query.lastError());
    }
    data_version_ = version;
    entries_ = std::move(entries);
    std::vector<const KeyEntry*> rows;
    rows.reserve(entries_.size());
    for (const auto& [rowid, entry] : entries_) {
        rows.push_back(&entry);
    }
    for (Ordering& ordering : orderings_) {
        ordering.Assign(rows);
    }
    window_.clear();
}

void PaymentTable::CommitAndReload() {
    RequireOpen();
    Post();
    // Our own saves keep the memory in step with the file; only a write by
    // another program makes reading the table again necessary.
    if (DataVersion() == data_version_) {
        return;
    }
    const qint64 rowid = current_rowid_;
    const qsizetype old_position = position_;
    LoadKeys();
    auto found = entries_.find(rowid);
    position_ = found != entries_.end() ? Active().PositionOf(&found->second)
                                        : std::min(old_position, Active().Size() - 1);
    emit RowsChanged();
    Go(position_);
}

const PaymentRecord& PaymentTable::Current() const {
    return current_;
}

const QString& PaymentTable::Field(PaymentField field) const {
    return current_[field];
}

QString PaymentTable::Field(const QString& name) const {
    RequireOpen();
    const int index = FieldIndex(name);
    if (index < 0) {
        throw AppError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    }
    return current_.values[index];
}

void PaymentTable::SetField(const QString& name, const QString& text) {
    RequireOpen();
    const int index = FieldIndex(name);
    if (index < 0) {
        throw AppError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    }
    SetField(static_cast<PaymentField>(index), text);
}

void PaymentTable::SetField(PaymentField field, const QString& text) {
    RequireOpen();
    if (state_ == RecordState::Browsing) {
        throw AppError(QStringLiteral("Datenmenge nicht im Bearbeitungs- oder Einfügemodus"));
    }
    if (current_[field] != text) {
        current_[field] = text;
        emit CurrentChanged();
    }
}

void PaymentTable::Edit() {
    RequireOpen();
    if (state_ != RecordState::Browsing) {
        return;
    }
    if (entries_.empty()) {
        Insert();
        return;
    }
    state_ = RecordState::Editing;
    original_ = current_;
    emit CurrentChanged();
}

void PaymentTable::Insert() {
    RequireOpen();
    Post();
    state_ = RecordState::Inserting;
    current_ = original_ = PaymentRecord();
    at_end_ = false;
    emit CurrentChanged();
}

void PaymentTable::Delete() {
    RequireOpen();
    if (state_ == RecordState::Inserting) {
        state_ = RecordState::Browsing;
        Go(position_);
        return;
    }
    state_ = RecordState::Browsing;
    if (entries_.empty()) {
        Go(0);
        return;
    }
    QSqlQuery query(QSqlDatabase::database(connection_));
    query.prepare(QStringLiteral("DELETE FROM DATEN WHERE rowid = ?"));
    query.addBindValue(current_rowid_);
    RunInTransaction(query);
    ForgetKeys(current_rowid_);
    window_.remove(current_rowid_);
    emit RowsChanged();
    Go(std::min(position_, Active().Size() - 1));
}

void PaymentTable::Post() {
    if (state_ == RecordState::Browsing) {
        return;
    }
    if (!IsModified()) {
        // Nothing typed: the edit, or the untouched new record, is dropped.
        const bool was_insert = state_ == RecordState::Inserting;
        state_ = RecordState::Browsing;
        current_ = original_;
        if (was_insert) {
            Go(position_);
        }
        return;
    }
    if (state_ == RecordState::Inserting) {
        SaveInsert();
    } else {
        SaveEdit();
    }
    // Only now, once the store has it, is the change no longer pending.
    state_ = RecordState::Browsing;
    original_ = current_;
    window_.insert(current_rowid_, current_);
    position_ = Active().PositionOf(&entries_.at(current_rowid_));
    emit RowsChanged();
}

void PaymentTable::RunInTransaction(QSqlQuery& query) {
    QSqlDatabase db = QSqlDatabase::database(connection_);
    if (!db.transaction()) {
        FailSql(db.lastError());
    }
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        db.rollback();
        FailSql(error);
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        FailSql(error);
    }
}

void PaymentTable::SaveEdit() {
    QString assignments;
    for (const QString& name : FieldNames()) {
        assignments += (assignments.isEmpty() ? QString() : QStringLiteral(", ")) + u'"' + name +
                       QStringLiteral("\" = ?");
    }
    QSqlQuery query(QSqlDatabase::database(connection_));
    query.prepare(QStringLiteral("UPDATE DATEN SET %1 WHERE rowid = ?").arg(assignments));
    BindValues(query, current_);
    query.addBindValue(current_rowid_);
    RunInTransaction(query);
    if (query.numRowsAffected() == 0) {
        // Another program deleted the row meanwhile: keep what was typed.
        ForgetKeys(current_rowid_);
        SaveInsert();
        return;
    }
    ForgetKeys(current_rowid_);
    StoreKeys(current_rowid_, current_);
}

void PaymentTable::SaveInsert() {
    QString placeholders;
    for (int i = 0; i < kFieldCount; ++i) {
        placeholders += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    QSqlQuery query(QSqlDatabase::database(connection_));
    query.prepare(
        QStringLiteral("INSERT INTO DATEN (%1) VALUES (%2)").arg(ColumnList(), placeholders));
    BindValues(query, current_);
    RunInTransaction(query);
    current_rowid_ = query.lastInsertId().toLongLong();
    StoreKeys(current_rowid_, current_);
}

void PaymentTable::StoreKeys(qint64 rowid, const PaymentRecord& record) {
    KeyEntry entry;
    entry.rowid = rowid;
    entry.ident = record[PaymentField::Ident];
    entry.name = record[PaymentField::Emp_Name];
    entry.ident_key = SortKey(entry.ident);
    entry.name_key = SortKey(entry.name);
    auto [it, inserted] = entries_.insert_or_assign(rowid, std::move(entry));
    for (Ordering& ordering : orderings_) {
        ordering.Insert(&it->second);
    }
}

void PaymentTable::ForgetKeys(qint64 rowid) {
    auto found = entries_.find(rowid);
    if (found == entries_.end()) {
        return;
    }
    for (Ordering& ordering : orderings_) {
        ordering.Remove(&found->second);
    }
    entries_.erase(found);
}

void PaymentTable::Go(qsizetype position) {
    at_end_ = false;
    state_ = RecordState::Browsing;
    if (Active().Size() == 0) {
        position_ = 0;
        current_rowid_ = 0;
        current_ = original_ = PaymentRecord();
        at_end_ = true;
        emit CurrentChanged();
        return;
    }
    position_ = std::clamp<qsizetype>(position, 0, Active().Size() - 1);
    current_rowid_ = Active().At(position_)->rowid;
    LoadCurrent();
    emit CurrentChanged();
}

void PaymentTable::LoadCurrent() {
    if (!window_.contains(current_rowid_)) {
        FetchWindow(position_);
    }
    current_ = original_ = window_.value(current_rowid_);
}

void PaymentTable::FetchWindow(qsizetype position) {
    const qsizetype begin = std::max<qsizetype>(0, position - kWindowBehind);
    const qsizetype end = std::min(Active().Size(), begin + kWindowSize);
    QStringList ids;
    ids.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        ids << QString::number(Active().At(i)->rowid);
    }
    // The list holds only row ids taken from the store itself.
    QSqlQuery query(QSqlDatabase::database(connection_));
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT rowid, %1 FROM DATEN WHERE rowid IN (%2)")
                        .arg(ColumnList(), ids.join(u',')))) {
        FailSql(query.lastError());
    }
    window_.clear();
    while (query.next()) {
        PaymentRecord record;
        for (int i = 0; i < kFieldCount; ++i) {
            record.values[i] = query.value(i + 1).toString();
        }
        window_.insert(query.value(0).toLongLong(), std::move(record));
    }
    if (query.lastError().isValid()) {
        FailSql(query.lastError());
    }
}

void PaymentTable::First() {
    RequireOpen();
    Post();
    Go(0);
}

void PaymentTable::Last() {
    RequireOpen();
    Post();
    Go(Active().Size() - 1);
}

void PaymentTable::Next() {
    RequireOpen();
    Post();
    if (position_ + 1 >= Active().Size()) {
        at_end_ = true;
        return;
    }
    Go(position_ + 1);
}

void PaymentTable::Prior() {
    RequireOpen();
    Post();
    Go(position_ - 1);
}

void PaymentTable::MoveTo(qsizetype position) {
    RequireOpen();
    Post();
    Go(position);
}

bool PaymentTable::AtEnd() const {
    RequireOpen();
    return at_end_;
}

qsizetype PaymentTable::RecordCount() const {
    return open_ ? Active().Size() : 0;
}

qsizetype PaymentTable::Position() const {
    return position_;
}

PaymentRecord PaymentTable::RecordAt(qsizetype position) {
    RequireOpen();
    if (position < 0 || position >= Active().Size()) {
        return {};
    }
    const qint64 rowid = Active().At(position)->rowid;
    if (rowid == current_rowid_ && state_ == RecordState::Editing) {
        return current_;
    }
    if (!window_.contains(rowid)) {
        FetchWindow(position);
        // Keep the current record's values at hand for the next move.
        window_.insert(current_rowid_, original_);
    }
    return window_.value(rowid);
}

void PaymentTable::SelectIndex(const QString& name) {
    RequireOpen();
    OrderingKind kind;
    if (name == QStringLiteral("IIdent")) {
        kind = OrderingKind::IIdent;
    } else if (name == QStringLiteral("IName")) {
        kind = OrderingKind::IName;
    } else {
        throw AppError(QStringLiteral("Index '%1' nicht gefunden").arg(name));
    }
    Post();
    ordering_ = kind;
    if (current_rowid_ != 0) {
        position_ = Active().PositionOf(&entries_.at(current_rowid_));
    }
    window_.clear();
    if (current_rowid_ != 0) {
        window_.insert(current_rowid_, current_);
    }
    emit RowsChanged();
}

OrderingKind PaymentTable::CurrentOrdering() const {
    return ordering_;
}

bool PaymentTable::FindKeyExact(const QString& text) {
    RequireOpen();
    Post();
    const qsizetype position = Active().FindExact(text);
    if (position < 0) {
        return false;
    }
    Go(position);
    return true;
}

void PaymentTable::FindNearest(const QString& text) {
    RequireOpen();
    Post();
    if (Active().Size() == 0) {
        return;
    }
    Go(std::min(Active().LowerBound(SortKey(text)), Active().Size() - 1));
}
