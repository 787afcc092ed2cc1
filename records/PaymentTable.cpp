#include "PaymentTable.h"

#include <QStringList>

#include <algorithm>

#include "AppError.h"
#include "Collation.h"
#include "Store.h"
#include "StoreFile.h"

namespace {

const QString kClosedMessage =
    QStringLiteral("Operation bei geschlossener Datenmenge nicht ausführbar");

// Rows read ahead: a walk through the table reads many at a time, a jump
// only a few around its target.
constexpr qsizetype kWalkWindow = 256;
constexpr qsizetype kJumpBehind = 8;
constexpr qsizetype kJumpAhead = 24;

}  // namespace

PaymentTable::PaymentTable(QObject* parent) : QObject(parent) {}

PaymentTable::~PaymentTable() {
    blockSignals(true);  // nobody is to be told about rows that go with us
    Close();
}

void PaymentTable::RequireOpen() const {
    if (!open_) {
        throw AppError(kClosedMessage);
    }
}

void PaymentTable::Open(const QString& directory) {
    Close();
    store_ = OpenSqliteStore(directory);
    path_ = store_->Path();
    open_ = true;
    try {
        ordering_ = OrderingKind::IdentName;
        emit AboutToResetRows();
        LoadKeys();
        emit RowsReset();
        Go(0);
    } catch (...) {
        Close();
        throw;
    }
}

void PaymentTable::Close() {
    const bool had_rows = !entries_.empty();
    if (had_rows) {
        emit AboutToResetRows();
    }
    store_.reset();
    open_ = false;
    entries_.clear();
    for (Ordering& ordering : orderings_) {
        ordering.Assign({});
    }
    ForgetWindow();
    if (had_rows) {
        emit RowsReset();
    }
    current_ = original_ = PaymentRecord();
    current_rowid_ = 0;
    position_ = 0;
    state_ = RecordState::Browsing;
    at_end_ = false;
}

qint64 PaymentTable::DataVersion() {
    return store_->ChangeToken();
}

void PaymentTable::LoadKeys() {
    // Taken before reading, so a write that slips in between is seen next time.
    const qint64 version = DataVersion();
    std::unordered_map<qint64, KeyEntry> entries;
    entries.reserve(entries_.size() + 1024);
    store_->ScanKeys([&entries](qint64 rowid, QString ident, QString name) {
        KeyEntry entry;
        entry.rowid = rowid;
        entry.ident = std::move(ident);
        entry.name = std::move(name);
        entry.MakeKeys();
        entries.emplace(rowid, std::move(entry));
    });
    data_version_ = version;
    entries_ = std::move(entries);
    std::vector<const KeyEntry*> rows;
    rows.reserve(entries_.size());
    for (const auto& [rowid, entry] : entries_) {
        rows.push_back(&entry);
    }
    Ordering& by_ident = orderings_[static_cast<int>(OrderingKind::IIdent)];
    by_ident.Assign(rows);
    orderings_[static_cast<int>(OrderingKind::IdentName)].AssignRefining(by_ident);
    orderings_[static_cast<int>(OrderingKind::IName)].Assign(std::move(rows));
    ForgetWindow();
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
    emit AboutToResetRows();
    LoadKeys();
    auto found = entries_.find(rowid);
    position_ = found != entries_.end() ? Active().PositionOf(&found->second)
                                        : std::min(old_position, Active().Size() - 1);
    emit RowsReset();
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
        if (state_ == RecordState::Editing) {
            emit RowValuesChanged(position_);  // the table view shows what is typed
        }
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
    store_->Delete(current_rowid_);
    DropRow(current_rowid_);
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
    position_ = Active().PositionOf(&entries_.at(current_rowid_));
}

void PaymentTable::SaveEdit() {
    // Only the fields that changed are written: a value another program
    // stored as a number or a blob stays as it is, and so does a field that
    // someone else changed meanwhile.
    std::vector<int> changed;
    for (int i = 0; i < kFieldCount; ++i) {
        if (current_.values[i] != original_.values[i]) {
            changed.push_back(i);
        }
    }
    if (!store_->Update(current_rowid_, current_, changed)) {
        // Another program deleted the row meanwhile: keep what was typed.
        DropRow(current_rowid_);
        SaveInsert();
        return;
    }
    ReplaceRow(current_rowid_, current_);
}

void PaymentTable::SaveInsert() {
    current_rowid_ = store_->Insert(current_);
    AddRow(current_rowid_, current_);
}

namespace {

KeyEntry MakeEntry(qint64 rowid, const PaymentRecord& record) {
    KeyEntry entry;
    entry.rowid = rowid;
    entry.ident = record[PaymentField::Ident];
    entry.name = record[PaymentField::Emp_Name];
    entry.MakeKeys();
    return entry;
}

}  // namespace

// Each of these changes the rows in memory as the store now holds them, and
// says so before and after, in the positions of the current ordering.
void PaymentTable::AddRow(qint64 rowid, const PaymentRecord& record) {
    const KeyEntry entry = MakeEntry(rowid, record);
    emit AboutToInsertRow(Active().InsertPosition(&entry));
    StoreKeys(rowid, record);
    ForgetWindow();
    emit RowInserted();
}

void PaymentTable::DropRow(qint64 rowid) {
    emit AboutToRemoveRow(Active().PositionOf(&entries_.at(rowid)));
    ForgetKeys(rowid);
    ForgetWindow();
    emit RowRemoved();
}

void PaymentTable::ReplaceRow(qint64 rowid, const PaymentRecord& record) {
    const qsizetype from = Active().PositionOf(&entries_.at(rowid));
    const KeyEntry entry = MakeEntry(rowid, record);
    // Counted among the rows before the move, the old one still in place.
    const qsizetype to = Active().InsertPosition(&entry);
    const bool moves = to != from && to != from + 1;
    if (moves) {
        emit AboutToMoveRow(from, to);
    }
    ForgetKeys(rowid);
    StoreKeys(rowid, record);
    ForgetWindow();
    if (moves) {
        emit RowMoved();
    }
    emit RowValuesChanged(Active().PositionOf(&entries_.at(rowid)));
}

void PaymentTable::StoreKeys(qint64 rowid, const PaymentRecord& record) {
    auto [it, inserted] = entries_.insert_or_assign(rowid, MakeEntry(rowid, record));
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
        current_ = PaymentRecord();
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
    if (!FromWindow(position_)) {
        FetchWindow(position_);
    }
    current_ = *FromWindow(position_);
}

void PaymentTable::ForgetWindow() {
    window_.clear();
    window_begin_ = window_end_ = 0;
}

const PaymentRecord* PaymentTable::FromWindow(qsizetype position) const {
    if (position < window_begin_ || position >= window_end_) {
        return nullptr;
    }
    return &window_[position - window_begin_];
}

void PaymentTable::FetchWindow(qsizetype position) {
    const qsizetype size = Active().Size();
    qsizetype begin;
    qsizetype end;
    if (position == window_end_) {
        begin = position;
        end = position + kWalkWindow;
    } else if (position == window_begin_ - 1) {
        end = position + 1;
        begin = end - kWalkWindow;
    } else {
        begin = position - kJumpBehind;
        end = position + kJumpAhead;
    }
    begin = std::max<qsizetype>(begin, 0);
    end = std::min(end, size);
    ForgetWindow();
    std::vector<qint64> rowids;
    rowids.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        rowids.push_back(Active().At(i)->rowid);
    }
    window_ = store_->ReadRows(rowids);
    window_begin_ = begin;
    window_end_ = end;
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
    if (!FromWindow(position)) {
        FetchWindow(position);
    }
    return *FromWindow(position);
}

void PaymentTable::ScanInOrder(const std::vector<PaymentField>& fields,
                               const std::function<void(const PaymentRecord&)>& visit) {
    RequireOpen();
    Post();
    const qsizetype count = Active().Size();
    const size_t width = fields.size();
    // The file is read in its own order, which is far quicker than seeking
    // every row; the values are put in their place in ours. SQLite hands the
    // rows over by ascending row id, so a sorted list of our places is
    // walked alongside.
    std::vector<std::pair<qint64, qsizetype>> places;
    places.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        places.emplace_back(Active().At(i)->rowid, i);
    }
    std::sort(places.begin(), places.end());
    std::vector<QString> values(count * width);
    auto next = places.cbegin();
    store_->ScanFields(fields, [&](qint64 rowid, const QString* row) {
        while (next != places.cend() && next->first < rowid) {
            ++next;
        }
        // A row another program added since the last reload has no place.
        if (next != places.cend() && next->first == rowid) {
            std::copy(row, row + width, values.begin() + next->second * width);
        }
    });
    PaymentRecord record;
    for (qsizetype i = 0; i < count; ++i) {
        for (size_t f = 0; f < width; ++f) {
            record[fields[f]] = std::move(values[i * width + f]);
        }
        visit(record);
    }
    Go(count - 1);
    at_end_ = true;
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
    emit AboutToResetRows();
    ordering_ = kind;
    if (current_rowid_ != 0) {
        position_ = Active().PositionOf(&entries_.at(current_rowid_));
    }
    ForgetWindow();
    emit RowsReset();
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
