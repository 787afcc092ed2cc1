/*
 * Keeps the rows read at opening in sorted parts that do not overlap, and later ones in a hash
 * map; a lookup tries the parts first, then the map. Pointers to entries are handed out, so after
 * Assign nothing within the parts is shifted: a removed row stays there with null bytes, and size_
 * no longer counts it.
 */
#include "KeyEntries.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool ByRowId(const KeyEntry& a, const KeyEntry& b) {
    return a.rowid < b.rowid;
}

}  // namespace

void KeyEntries::Assign(std::vector<std::vector<KeyEntry>> parts, ByteArena bytes) {
    Clear();
    // back() and front() below need at least one row.
    std::erase_if(parts, [](const std::vector<KeyEntry>& part) { return part.empty(); });
    for (auto& part : parts) {
        if (!std::is_sorted(part.begin(), part.end(), ByRowId)) {
            std::stable_sort(part.begin(), part.end(), ByRowId);
        }
    }
    // Parts that overlap (never those of row id ranges) are made one.
    for (size_t i = 1; i < parts.size();) {
        std::vector<KeyEntry>& before = parts[i - 1];
        std::vector<KeyEntry>& part = parts[i];
        if (before.back().rowid < part.front().rowid) {
            ++i;
            continue;
        }
        const auto middle = before.insert(before.end(), part.begin(), part.end());
        // The merge is stable, so of equal row ids the one from the later part stays behind, which
        // the removal of duplicates below relies on.
        std::inplace_merge(before.begin(), middle, before.end(), ByRowId);
        parts.erase(parts.begin() + static_cast<qsizetype>(i));
        // With parts {10, 20}, {30}, {15} the last two join to {15, 30}; back at i = 1, 15 is
        // found below 20 and all become one.
        i = std::max<size_t>(i - 1, 1);  // the joined part may now reach back further
    }
    for (auto& part : parts) {
        // Of equal row ids, the last one read is kept.
        auto kept = part.begin();
        for (auto row = part.begin(); row != part.end(); ++row) {
            if (row + 1 == part.end() || (row + 1)->rowid != row->rowid) {
                *kept++ = *row;
            }
        }
        part.erase(kept, part.end());
        size_ += part.size();
    }
    read_ = std::move(parts);
    bytes_ = std::move(bytes);
}

void KeyEntries::Clear() {
    read_ = {};
    added_.clear();
    size_ = 0;
    bytes_ = ByteArena();
}

KeyEntry* KeyEntries::FindRead(qint64 rowid) {
    for (auto& part : read_) {
        if (part.empty() || part.back().rowid < rowid) {
            continue;
        }
        // The parts ascend, so only the first one ending at or after rowid can hold it, and the
        // search cannot run past its end.
        auto at = std::lower_bound(part.begin(), part.end(), KeyEntry{rowid}, ByRowId);
        return at->rowid == rowid && at->bytes != nullptr ? &*at : nullptr;
    }
    return nullptr;
}

KeyEntry* KeyEntries::Find(qint64 rowid) {
    if (KeyEntry* read = FindRead(rowid)) {
        return read;
    }
    auto added = added_.find(rowid);
    return added != added_.end() ? &added->second : nullptr;
}

KeyEntry& KeyEntries::At(qint64 rowid) {
    if (KeyEntry* entry = Find(rowid)) {
        return *entry;
    }
    throw std::out_of_range("no key entry for this row id");
}

std::vector<const KeyEntry*> KeyEntries::All() const {
    std::vector<const KeyEntry*> all;
    all.reserve(size_);
    for (const auto& part : read_) {
        for (const KeyEntry& entry : part) {
            if (entry.bytes != nullptr) {
                all.push_back(&entry);
            }
        }
    }
    for (const auto& [rowid, entry] : added_) {
        all.push_back(&entry);
    }
    return all;
}

KeyEntry KeyEntries::Make(qint64 rowid, const QString& ident, const QString& name) {
    return MakeKeyEntry(bytes_, rowid, ident, name);
}

KeyEntry& KeyEntries::Put(const KeyEntry& entry) {
    // A removed row of the parts is not found here, so putting it back adds it to the map and its
    // old place stays dead.
    if (KeyEntry* stored = Find(entry.rowid)) {
        *stored = entry;
        return *stored;
    }
    ++size_;
    return added_.insert_or_assign(entry.rowid, entry).first->second;
}

void KeyEntries::Remove(qint64 rowid) {
    if (KeyEntry* read = FindRead(rowid)) {
        read->bytes = nullptr;
        --size_;
    } else if (added_.erase(rowid) > 0) {
        --size_;
    }
}
