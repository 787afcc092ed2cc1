#include "PaymentTable.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "AppError.h"
#include "Collation.h"
#include "SaveConflict.h"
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

PaymentTable::PaymentTable(QObject* parent)
    : QObject(parent), journal_([this]() -> JournalStore& {
          Ready();
          return *store_;
      }) {}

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
    BeginOpen(directory);
    FinishOpening();
}

void PaymentTable::BeginOpen(const QString& directory) {
    Close();
    store_ = OpenStore(directory, server_wait_);
    if (server_wait_) {
        store_->SetWait(server_wait_, server_silence_limit_ms_);
    }
    path_ = store_->Path();
    open_ = true;
    ordering_ = OrderingKind::IdentName;
    keys_pending_ = true;
}

void PaymentTable::ReadKeysInBackground() {
    if (!keys_pending_ || loading_.valid()) {
        return;
    }
    cancel_loading_ = false;
    loading_ = std::async(std::launch::async, [this, store = store_.get()] {
        // Opening sorts the indexes as well: the first search is then as
        // quick as any other.
        LoadedKeys keys = LoadKeys(*store, cancel_loading_, true);
        // Queued to this object's thread: told after the keys are handed over.
        QMetaObject::invokeMethod(this, &PaymentTable::KeysArrived, Qt::QueuedConnection);
        return keys;
    });
}

void PaymentTable::FinishOpening() {
    if (!keys_pending_) {
        return;
    }
    try {
        // Not being read yet: read here, which is quicker than starting a thread.
        const std::atomic<bool> never = false;
        LoadedKeys keys = loading_.valid() ? loading_.get() : LoadKeys(*store_, never, true);
        // Taken in once: whoever hears of the new rows finds the opening done.
        keys_pending_ = false;
        TakeKeys(std::move(keys));
    } catch (...) {
        Close();
        throw;
    }
}

void PaymentTable::StopLoading() {
    keys_pending_ = false;
    if (!loading_.valid()) {
        return;
    }
    cancel_loading_ = true;
    try {
        loading_.get();
    } catch (...) {
        // Whatever went wrong no longer matters: the table is closing.
    }
}

void PaymentTable::Ready() {
    RequireOpen();
    FinishOpening();
}

void PaymentTable::ReleaseLock() {
    if (locked_rowid_ != 0) {
        store_->Unlock(std::exchange(locked_rowid_, 0));
    }
}

void PaymentTable::Close() {
    StopLoading();
    if (store_) {
        ReleaseLock();
    }
    locked_rowid_ = 0;
    const bool had_rows = !entries_.Empty();
    if (had_rows) {
        emit AboutToResetRows();
    }
    store_.reset();
    open_ = false;
    entries_.Clear();
    for (Ordering& ordering : orderings_) {
        ordering.Assign({});
    }
    built_ = {false, false, false};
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

// Puts freshly read keys in place of the old ones, announced as a reset of
// the rows; the current record stays current when it is still there, else
// the one at its place does. An index that did not come sorted is sorted
// when it is selected.
void PaymentTable::TakeKeys(LoadedKeys keys) {
    const qint64 rowid = current_rowid_;
    const qsizetype old_position = position_;
    emit AboutToResetRows();
    data_version_ = keys.version;
    entries_ = std::move(keys.entries);
    orderings_ = std::move(keys.orderings);
    built_ = keys.sorted;
    Built(ordering_);
    ForgetWindow();
    const KeyEntry* found = entries_.Find(rowid);
    position_ = found != nullptr
                    ? Active().PositionOf(found)
                    : std::max<qsizetype>(0, std::min(old_position, Active().Size() - 1));
    emit RowsReset();
    Go(position_);
}

Ordering& PaymentTable::Built(OrderingKind kind) {
    Ordering& ordering = OrderingOf(kind);
    if (built_[static_cast<int>(kind)]) {
        return ordering;
    }
    if (kind == OrderingKind::IIdent) {
        // Already sorted by Ident's key: only ties need sorting.
        ordering.AssignRefining(OrderingOf(OrderingKind::IdentName));
    } else {
        ordering.Assign(entries_.All());
    }
    built_[static_cast<int>(kind)] = true;
    return ordering;
}

void PaymentTable::CommitAndReload() {
    Ready();
    Post();
    // Our own saves keep the memory in step with the file; only a write by
    // another program makes reading the table again necessary.
    if (DataVersion() == data_version_) {
        return;
    }
    const std::atomic<bool> never = false;
    // Read again after another workstation wrote: the indexes not in use are
    // sorted when next selected.
    TakeKeys(LoadKeys(*store_, never, false));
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
    Ready();
    const int index = FieldIndex(name);
    if (index < 0) {
        throw AppError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    }
    SetField(static_cast<PaymentField>(index), text);
}

void PaymentTable::SetField(PaymentField field, const QString& text) {
    Ready();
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
    Ready();
    if (state_ != RecordState::Browsing) {
        return;
    }
    if (entries_.Empty()) {
        Insert();
        return;
    }
    // Elsewhere somebody may be editing the same record: the first one keeps it.
    if (!store_->TryLock(current_rowid_)) {
        throw AppError(
            QStringLiteral("Der Datensatz wird an einem anderen Arbeitsplatz bearbeitet."));
    }
    locked_rowid_ = current_rowid_;
    state_ = RecordState::Editing;
    original_ = current_;
    emit CurrentChanged();
}

void PaymentTable::SetServerWait(ServerWait wait, int silence_limit_ms) {
    server_wait_ = std::move(wait);
    server_silence_limit_ms_ = silence_limit_ms;
    if (store_) {
        store_->SetWait(server_wait_, server_silence_limit_ms_);
    }
}

void PaymentTable::KeepMine(const SaveConflict& conflict) {
    Ready();
    if (state_ != RecordState::Editing) {
        return;
    }
    // The edit starts afresh from what is stored now; the typing stays.
    original_ = conflict.Stored();
    CommitAndReload();
}

void PaymentTable::DiscardEdit() {
    Ready();
    if (state_ == RecordState::Browsing) {
        return;
    }
    DropEdit();
    // What the other workstation saved is read in and shown.
    CommitAndReload();
}

void PaymentTable::Insert() {
    Ready();
    Post();
    state_ = RecordState::Inserting;
    current_ = original_ = PaymentRecord();
    at_end_ = false;
    emit CurrentChanged();
}

void PaymentTable::Delete() {
    Ready();
    if (state_ == RecordState::Inserting) {
        state_ = RecordState::Browsing;
        Go(position_);
        return;
    }
    state_ = RecordState::Browsing;
    if (entries_.Empty()) {
        Go(0);
        return;
    }
    store_->Delete(current_rowid_);
    ReleaseLock();
    DropRow(current_rowid_);
    Go(std::min(position_, Active().Size() - 1));
}

void PaymentTable::DropEdit() {
    const bool was_insert = state_ == RecordState::Inserting;
    state_ = RecordState::Browsing;
    current_ = original_;
    ReleaseLock();
    if (was_insert) {
        Go(position_);
    }
}

void PaymentTable::Post() {
    if (state_ == RecordState::Browsing) {
        return;
    }
    if (!IsModified()) {
        // Nothing typed: the edit, or the untouched new record, is dropped.
        DropEdit();
        return;
    }
    if (state_ == RecordState::Inserting) {
        SaveInsert();
    } else {
        SaveEdit();
    }
    // Only now, once the store has it, is the change no longer pending.
    state_ = RecordState::Browsing;
    ReleaseLock();
    position_ = Active().PositionOf(&entries_.At(current_rowid_));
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
    switch (store_->Update(current_rowid_, current_, original_, changed)) {
        case Store::UpdateResult::Saved:
            break;
        case Store::UpdateResult::Gone:
            // Another program deleted the row meanwhile: keep what was typed.
            DropRow(current_rowid_);
            SaveInsert();
            return;
        case Store::UpdateResult::Changed: {
            // Someone else saved into a field typed here: nothing is written
            // until the user has seen both. A field that already holds
            // exactly what was typed (a save given up while the server did
            // not answer may still have been done) is no conflict.
            PaymentRecord stored = store_->ReadRows({current_rowid_}).at(0);
            std::vector<int> clashing;
            for (int i : changed) {
                if (stored.values[i] != current_.values[i]) {
                    clashing.push_back(i);
                }
            }
            if (!clashing.empty()) {
                throw SaveConflict(std::move(stored), current_, std::move(clashing));
            }
            break;
        }
    }
    ReplaceRow(current_rowid_, current_);
}

void PaymentTable::SaveInsert() {
    current_rowid_ = store_->Insert(current_);
    AddRow(current_rowid_, current_);
}

// Each of these changes the rows in memory as the store now holds them, and
// says so before and after, in the positions of the current ordering.
void PaymentTable::AddRow(qint64 rowid, const PaymentRecord& record) {
    const KeyEntry entry = MakeEntry(rowid, record);
    emit AboutToInsertRow(Active().InsertPosition(&entry));
    StoreKeys(entry);
    ForgetWindow();
    emit RowInserted();
}

void PaymentTable::DropRow(qint64 rowid) {
    emit AboutToRemoveRow(Active().PositionOf(&entries_.At(rowid)));
    ForgetKeys(rowid);
    ForgetWindow();
    emit RowRemoved();
}

void PaymentTable::ReplaceRow(qint64 rowid, const PaymentRecord& record) {
    KeyEntry& stored = entries_.At(rowid);
    const qsizetype from = Active().PositionOf(&stored);
    if (stored.Ident() == record[PaymentField::Ident].toUtf8() &&
        stored.Name() == record[PaymentField::Emp_Name].toUtf8()) {
        // The keys are the same: the row keeps its place in every ordering.
        ForgetWindow();
        emit RowValuesChanged(from);
        return;
    }
    const KeyEntry entry = MakeEntry(rowid, record);
    // Counted among the rows before the move, the old one still in place.
    const qsizetype to = Active().InsertPosition(&entry);
    const bool moves = to != from && to != from + 1;
    if (moves) {
        emit AboutToMoveRow(from, to);
    }
    // The entry changes where it is; each ordering then shifts only the rows
    // between its old place and its new one, not the rest of a large table.
    std::array<qsizetype, std::tuple_size_v<Orderings>> places{};
    for (size_t i = 0; i < orderings_.size(); ++i) {
        places[i] = built_[i] ? orderings_[i].PositionOf(&stored) : -1;
    }
    stored = entry;
    for (size_t i = 0; i < orderings_.size(); ++i) {
        if (places[i] >= 0) {
            orderings_[i].Reposition(places[i]);
        }
    }
    ForgetWindow();
    if (moves) {
        emit RowMoved();
    }
    emit RowValuesChanged(Active().PositionOf(&stored));
}

KeyEntry PaymentTable::MakeEntry(qint64 rowid, const PaymentRecord& record) {
    return entries_.Make(rowid, record[PaymentField::Ident], record[PaymentField::Emp_Name]);
}

void PaymentTable::StoreKeys(const KeyEntry& entry) {
    const KeyEntry& stored = entries_.Put(entry);
    for (size_t i = 0; i < orderings_.size(); ++i) {
        if (built_[i]) {
            orderings_[i].Insert(&stored);
        }
    }
}

void PaymentTable::ForgetKeys(qint64 rowid) {
    const KeyEntry* found = entries_.Find(rowid);
    if (found == nullptr) {
        return;
    }
    for (size_t i = 0; i < orderings_.size(); ++i) {
        if (built_[i]) {
            orderings_[i].Remove(found);
        }
    }
    entries_.Remove(rowid);
}

void PaymentTable::Go(qsizetype position) {
    ReleaseLock();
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
    Ready();
    Post();
    Go(0);
}

void PaymentTable::Last() {
    Ready();
    Post();
    Go(Active().Size() - 1);
}

void PaymentTable::Next() {
    Ready();
    Post();
    if (position_ + 1 >= Active().Size()) {
        at_end_ = true;
        return;
    }
    Go(position_ + 1);
}

void PaymentTable::Prior() {
    Ready();
    Post();
    Go(position_ - 1);
}

void PaymentTable::MoveTo(qsizetype position) {
    Ready();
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
    Ready();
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

void PaymentTable::ScanWithPlaces(
    const std::vector<PaymentField>& fields,
    const std::function<void(qsizetype place, const QString* values)>& visit) {
    Ready();
    Post();
    const qsizetype count = Active().Size();
    // The store hands the rows over by ascending row id, so a list of our
    // places sorted by row id is walked alongside.
    std::vector<std::pair<qint64, qsizetype>> places;
    places.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        places.emplace_back(Active().At(i)->rowid, i);
    }
    std::sort(places.begin(), places.end());
    auto next = places.cbegin();
    store_->ScanFields(fields, [&](qint64 rowid, const QString* row) {
        while (next != places.cend() && next->first < rowid) {
            ++next;
        }
        if (next != places.cend() && next->first == rowid) {
            visit(next->second, row);
        }
    });
    Go(count - 1);
    at_end_ = true;
}

void PaymentTable::SelectIndex(const QString& name) {
    Ready();
    OrderingKind kind;
    if (name == QStringLiteral("IIdent")) {
        kind = OrderingKind::IIdent;
    } else if (name == QStringLiteral("IName")) {
        kind = OrderingKind::IName;
    } else {
        throw AppError(QStringLiteral("Index '%1' nicht gefunden").arg(name));
    }
    Post();
    Built(kind);
    emit AboutToResetRows();
    ordering_ = kind;
    if (current_rowid_ != 0) {
        position_ = Active().PositionOf(&entries_.At(current_rowid_));
    }
    ForgetWindow();
    emit RowsReset();
}

OrderingKind PaymentTable::CurrentOrdering() const {
    return ordering_;
}

bool PaymentTable::FindKeyExact(const QString& text) {
    Ready();
    Post();
    const qsizetype position = Active().FindExact(text);
    if (position < 0) {
        return false;
    }
    Go(position);
    return true;
}

void PaymentTable::FindNearest(const QString& text) {
    Ready();
    Post();
    if (Active().Size() == 0) {
        return;
    }
    Go(std::min(Active().LowerBound(SortKey(text)), Active().Size() - 1));
}

std::vector<JournalEntry> PaymentTable::Prints(bool of_current_record_only) {
    Ready();
    if (of_current_record_only) {
        if (current_rowid_ == 0) {
            return {};
        }
        return store_->JournalEntries(current_rowid_);
    }
    return store_->JournalEntries(std::nullopt);
}
