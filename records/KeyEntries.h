#pragma once

#include <unordered_map>
#include <vector>

#include "ByteArena.h"
#include "KeyEntry.h"

// The key entries of a table by row id. The rows read at opening lie in a
// few arrays (one for each share of the store read at once) in row id order
// and are found by halving them; rows added later each get a node of their
// own. Either way an entry stays where it is while the table is open, so the
// orderings can point at it; moving the whole keeps them where they are too.
class KeyEntries {
  public:
    // The rows read from the store, in parts in any order, and the arena
    // their bytes lie in. Of a row read twice the last reading counts.
    void Assign(std::vector<std::vector<KeyEntry>> parts, ByteArena bytes);
    void Clear();

    bool Empty() const { return size_ == 0; }
    size_t Size() const { return size_; }
    // Null when there is no such row.
    KeyEntry* Find(qint64 rowid);
    // The entry of a row that is there; std::out_of_range when it is not.
    KeyEntry& At(qint64 rowid);
    // Every entry, in no particular order.
    std::vector<const KeyEntry*> All() const;

    // An entry whose bytes live as long as these entries; not yet one of them.
    KeyEntry Make(qint64 rowid, const QString& ident, const QString& name);
    // Adds entry, or puts it in place of the entry of its row id (same address).
    KeyEntry& Put(const KeyEntry& entry);
    void Remove(qint64 rowid);

  private:
    KeyEntry* FindRead(qint64 rowid);

    // Those read at opening, each part by row id and before the next one;
    // removed ones keep their place with no bytes.
    std::vector<std::vector<KeyEntry>> read_;
    std::unordered_map<qint64, KeyEntry> added_;
    size_t size_ = 0;
    ByteArena bytes_;
};
