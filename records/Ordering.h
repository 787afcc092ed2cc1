#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <utility>
#include <vector>

#include "KeyEntry.h"

// The three orderings of the table: the opening one over "Ident;Emp_Name",
// the index IIdent (by Ident) and the index IName (by Emp_Name). Ties are
// broken by the exact text and finally by the row id, so every ordering is
// total and stable.
enum class OrderingKind { IdentName, IIdent, IName };

// One ordering of all rows, kept sorted in memory so that moving, seeking and
// switching orderings never touch the disk.
class Ordering {
  public:
    explicit Ordering(OrderingKind kind) : kind_(kind) {}

    OrderingKind Kind() const { return kind_; }
    void Assign(const std::vector<const KeyEntry*>& entries);
    // Assign, and in the same pass refined, an ordering by the same first
    // key that breaks its ties otherwise (IIdent beside IdentName): only the
    // runs of equal keys are sorted again for it.
    void AssignWithRefined(const std::vector<const KeyEntry*>& entries, Ordering& refined);
    // The same rows as an ordering that is already sorted by Ident's key:
    // only each run of equal keys still needs sorting.
    void AssignRefining(const Ordering& by_ident);
    void Insert(const KeyEntry* entry);
    // Where Insert would put entry, counted among the rows there are now.
    qsizetype InsertPosition(const KeyEntry* entry) const;
    void Remove(const KeyEntry* entry);
    // The row at position has new keys: moves it to where they sort.
    void Reposition(qsizetype position);

    qsizetype Size() const { return static_cast<qsizetype>(rows_.size()); }
    const KeyEntry* At(qsizetype position) const { return rows_[position]; }
    // Position of an entry that is in this ordering, or -1.
    qsizetype PositionOf(const KeyEntry* entry) const;

    // The first field of the ordering, UTF-8: Ident, or Emp_Name for IName.
    QByteArrayView KeyText(const KeyEntry* entry) const;
    // First position whose first field's key is at or after the given key.
    qsizetype LowerBound(const QByteArray& key) const;
    // Position of the first row whose first field equals text exactly, or -1.
    qsizetype FindExact(const QString& text) const;

  private:
    // Sorts entries into rows_; ties, if given, learns where the runs of
    // equal first keys lie.
    void Sort(const std::vector<const KeyEntry*>& entries,
              std::vector<std::pair<qsizetype, qsizetype>>* ties);
    QByteArrayView FirstKey(const KeyEntry* entry) const;
    bool Less(const KeyEntry* a, const KeyEntry* b) const;
    // Less as a comparison for the standard algorithms.
    auto RowLess() const {
        return [this](const KeyEntry* a, const KeyEntry* b) { return Less(a, b); };
    }

    OrderingKind kind_;
    std::vector<const KeyEntry*> rows_;
};

// One ordering of each kind, indexed by OrderingKind.
using Orderings = std::array<Ordering, 3>;
inline Orderings OneOfEachKind() {
    return {Ordering(OrderingKind::IdentName), Ordering(OrderingKind::IIdent),
            Ordering(OrderingKind::IName)};
}
