#include "PaymentTable.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "AppError.h"
#include "Collation.h"
#include "SaveConflict.h"
#include "Store.h"

// Editing, inserting, deleting and saving, and the keys kept in step.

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
