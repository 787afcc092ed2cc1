#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "KeyEntries.h"
#include "KeyLoader.h"
#include "Ordering.h"
#include "Store.h"
#include "StoreJournal.h"

#include "PaymentRecord.h"

enum class RecordState { Browsing, Editing, Inserting };

// The payment table: the store DATEN.DB seen through one current record and
// one current ordering. Every failure raises AppError with a German message.
//
// The key fields of all rows and the three orderings are held in memory, so
// moving and seeking cost no disk access; the other fields are read from the
// store in small windows around the current record.
class PaymentTable : public QObject {
    Q_OBJECT

  public:
    explicit PaymentTable(QObject* parent = nullptr);
    ~PaymentTable() override;

    // Opens DATEN.DB in directory (or the table on the server that directory
    // names by a "postgresql://" address) in the ordering "Ident;Emp_Name" and makes
    // the first record current. Never creates or changes a file.
    void Open(const QString& directory);
    // Opens as Open does, but only checks the store before it returns; the
    // keys are read later. ReadKeysInBackground starts reading them on another
    // thread, and KeysArrived says when they are there. Until FinishOpening
    // the table shows no rows; every command finishes the opening first,
    // reading or waiting for the keys if need be.
    void BeginOpen(const QString& directory);
    void ReadKeysInBackground();
    void FinishOpening();
    bool IsLoading() const { return keys_pending_; }
    // Closes the store; a pending change is dropped.
    void Close();
    // Raises the closed table's error unless the table is open.
    void RequireOpen() const;
    bool IsOpen() const { return open_; }

    // Saves a pending change (or drops it when nothing was changed), then
    // reads the table again; the current record stays current.
    void CommitAndReload();

    QString Field(const QString& name) const;
    const QString& Field(PaymentField field) const;
    const PaymentRecord& Current() const;
    // Only valid while editing or inserting.
    void SetField(const QString& name, const QString& text);
    void SetField(PaymentField field, const QString& text);

    RecordState State() const { return state_; }
    bool IsModified() const { return state_ != RecordState::Browsing && current_ != original_; }

    // Puts the current record into editing; on an empty table starts a new one.
    void Edit();
    // A new empty record at the current position, in editing.
    void Insert();
    // Deletes the current record (an inserted one is just dropped).
    void Delete();

    void First();
    void Next();
    void Prior();
    void Last();
    void MoveTo(qsizetype position);
    // True once Next was called on the last record, and at once on an empty table.
    bool AtEnd() const;

    // Number of stored records, and the current one's place in the ordering.
    qsizetype RecordCount() const;
    qsizetype Position() const;
    // A stored record by its place in the current ordering.
    PaymentRecord RecordAt(qsizetype position);

    // Hands every stored record to visit with its place in the current
    // ordering and the given fields' values, in the store's own order: one
    // pass over the file, far quicker than seeking every row. Saves a
    // pending change first and ends with the last record current, as a walk
    // with First and Next does. A row that another program added since the
    // last reload has no place and is left out.
    void ScanWithPlaces(const std::vector<PaymentField>& fields,
                        const std::function<void(qsizetype place, const QString* values)>& visit);

    // "IIdent" or "IName". Saves a pending change first.
    void SelectIndex(const QString& name);
    OrderingKind CurrentOrdering() const;
    // The record whose key equals text exactly becomes current; false and no
    // move when there is none.
    bool FindKeyExact(const QString& text);
    // The first record whose key is at or after text becomes current, or the
    // last one when all keys come before it.
    void FindNearest(const QString& text);

    // The current record's row id in the store; 0 for none or a new one.
    qint64 CurrentRowId() const { return current_rowid_; }

    // Whom the table asks while it waits for a server's answer or for
    // another program's lock (the window's note with "Abbrechen"), and how
    // long a server may stay silent before a command gives up. For this
    // thread's commands only.
    void SetServerWait(ServerWait wait, int silence_limit_ms = 30000);

    // After a SaveConflict: saves what was typed over what the other
    // workstation saved (asking the store again, so a later change elsewhere
    // is caught once more), or drops the typing and shows what is stored.
    void KeepMine(const class SaveConflict& conflict);
    void DiscardEdit();

    // The journal of the outputs, in the same store; each step opens the
    // table first where it is still opening.
    Journal& OutputJournal() { return journal_; }
    // The store itself, open and read, for commands that work on the
    // journal as a whole (the bank's statements).
    Store& TableStore();
    // Newest first: every output, or those of the current record.
    std::vector<JournalEntry> Prints(bool of_current_record_only);

  signals:
    // The keys read since BeginOpen are there (sent from the reading thread,
    // delivered in this object's own); FinishOpening takes them in.
    void KeysArrived();
    // Another record became current, or the current one's values or state changed.
    void CurrentChanged();
    // The rows in the current ordering change: each change is announced
    // before it happens, with positions as they are then, and reported after.
    // A moved row goes before the row at position to (counted before the move).
    void AboutToInsertRow(qsizetype position);
    void RowInserted();
    void AboutToRemoveRow(qsizetype position);
    void RowRemoved();
    void AboutToMoveRow(qsizetype from, qsizetype to);
    void RowMoved();
    // The values of the row at position changed (saved, or typed into it).
    void RowValuesChanged(qsizetype position);
    // The rows as a whole change: another ordering, or another program wrote.
    void AboutToResetRows();
    void RowsReset();

  private:
    // RequireOpen, and the opening finished.
    void Ready();
    void StopLoading();
    void ReleaseLock();
    void TakeKeys(LoadedKeys keys);
    // The ordering of this kind, sorted now if nobody needed it before.
    Ordering& Built(OrderingKind kind);
    qint64 DataVersion();
    void Post();
    // Ends an edit or insert without saving; the record shows as it was.
    void DropEdit();
    void SaveEdit();
    void SaveInsert();
    void AddRow(qint64 rowid, const PaymentRecord& record);
    void DropRow(qint64 rowid);
    void ReplaceRow(qint64 rowid, const PaymentRecord& record);
    // An entry for the record's keys, its bytes kept with the table's entries.
    KeyEntry MakeEntry(qint64 rowid, const PaymentRecord& record);
    void StoreKeys(const KeyEntry& entry);
    void ForgetKeys(qint64 rowid);
    void Go(qsizetype position);
    void LoadCurrent();
    void FetchWindow(qsizetype position);
    void ForgetWindow();
    const PaymentRecord* FromWindow(qsizetype position) const;
    Ordering& Active() { return orderings_[static_cast<int>(ordering_)]; }
    const Ordering& Active() const { return orderings_[static_cast<int>(ordering_)]; }
    Ordering& OrderingOf(OrderingKind kind) { return orderings_[static_cast<int>(kind)]; }

    bool open_ = false;
    QString path_;
    qint64 data_version_ = -1;

    KeyEntries entries_;
    Orderings orderings_ = OneOfEachKind();
    // Opening sorts all three; reading again after another workstation wrote
    // sorts the indexes not in use when they are next selected.
    std::array<bool, 3> built_ = {false, false, false};
    OrderingKind ordering_ = OrderingKind::IdentName;

    // The keys are not taken in yet; loading_ is valid once they are being read.
    bool keys_pending_ = false;
    std::future<LoadedKeys> loading_;
    std::atomic<bool> cancel_loading_ = false;

    // The current record: its row id (0 for none or a new one), its place
    // in the active ordering, its values, and while editing the values it had
    // when editing began.
    qint64 current_rowid_ = 0;
    qsizetype position_ = 0;
    PaymentRecord current_;
    PaymentRecord original_;
    RecordState state_ = RecordState::Browsing;
    // The record locked against editing elsewhere while it is edited here.
    qint64 locked_rowid_ = 0;
    bool at_end_ = false;

    std::unique_ptr<Store> store_;
    StoreJournal journal_;
    ServerWait server_wait_;
    int server_silence_limit_ms_ = 30000;
    // Rows read ahead around the current record: those at the positions
    // [window_begin_, window_end_) of the active ordering. Forgotten whenever
    // rows move.
    std::vector<PaymentRecord> window_;
    qsizetype window_begin_ = 0;
    qsizetype window_end_ = 0;
};
