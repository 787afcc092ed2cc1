#include "PaymentTable.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "AppError.h"
#include "Collation.h"
#include "SaveConflict.h"
#include "Store.h"
#include "StoreFile.h"

// The table's life (opening, the keys read, closing), its current record
// and its journal. Editing, moving and the rows read ahead have files of
// their own: PaymentTableEdit, PaymentTableNavigation, PaymentTableWindow.

namespace {

const QString kClosedMessage =
    QStringLiteral("Operation bei geschlossener Datenmenge nicht ausführbar");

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

void PaymentTable::SetServerWait(ServerWait wait, int silence_limit_ms) {
    server_wait_ = std::move(wait);
    server_silence_limit_ms_ = silence_limit_ms;
    if (store_) {
        store_->SetWait(server_wait_, server_silence_limit_ms_);
    }
}

std::vector<JournalEntry> PaymentTable::Prints(bool of_current_record_only) {
    Ready();
    if (of_current_record_only) {
        if (current_rowid_ == 0) {
            return {};
        }
        std::vector<JournalEntry> entries = store_->JournalEntries(current_rowid_);
        store_->AddFates(entries);
        return entries;
    }
    std::vector<JournalEntry> entries = store_->JournalEntries(std::nullopt);
    store_->AddFates(entries);
    return entries;
}

Store& PaymentTable::TableStore() {
    Ready();
    return *store_;
}
