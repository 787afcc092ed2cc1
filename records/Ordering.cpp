#include "Ordering.h"

#include <algorithm>
#include <cstring>

#include "Collation.h"

namespace {

int Compare(const QByteArray& a, const QByteArray& b) {
    return a.compare(b);
}
int Compare(const QString& a, const QString& b) {
    return a.compare(b);
}

// Keys compare byte by byte, a shorter key first: so do their bytes read in
// blocks as big-endian numbers with zeros after the end.
template <typename Number>
Number Prefix(const char* key, qsizetype size, qsizetype from) {
    Number prefix = 0;
    for (qsizetype i = from; i < from + qsizetype(sizeof(Number)); ++i) {
        prefix = Number(prefix << 8) | (i < size ? static_cast<unsigned char>(key[i]) : 0u);
    }
    return prefix;
}

// How many bytes of a key a sort item holds.
constexpr qsizetype kBlock = 20;

// A row for sorting: twenty bytes of its first key beside it (most keys
// whole), and the key's length, so that comparisons touch neither the row
// nor the key. 32 bytes.
struct SortItem {
    quint64 head;
    quint64 next;
    quint32 tail;
    quint32 size;
    const KeyEntry* entry;

    void Load(const QByteArray& key, qsizetype from) {
        head = Prefix<quint64>(key.constData(), size, from);
        next = Prefix<quint64>(key.constData(), size, from + 8);
        tail = Prefix<quint32>(key.constData(), size, from + 16);
    }
    bool operator<(const SortItem& other) const {
        if (head != other.head) {
            return head < other.head;
        }
        return next != other.next ? next < other.next : tail < other.tail;
    }
    bool SameBlock(const SortItem& other) const {
        return head == other.head && next == other.next && tail == other.tail;
    }
};

// Sorts items whose keys agree before byte from: by the block of bytes from
// there, then each run that agrees on them as well by the next block, so
// that a key is read once for each block, not once for each comparison.
// Keys that agree to their end go by length, then by less, the whole ordering.
template <typename KeyOf, typename Less>
void SortByKeys(std::vector<SortItem>::iterator begin, std::vector<SortItem>::iterator end,
                qsizetype from, const KeyOf& key_of, const Less& less) {
    for (auto item = begin; item != end; ++item) {
        item->Load(key_of(item->entry), from);
    }
    std::sort(begin, end);
    for (auto run = begin; run != end;) {
        auto run_end = run + 1;
        quint32 longest = run->size;
        while (run_end != end && run_end->SameBlock(*run)) {
            longest = std::max(longest, run_end->size);
            ++run_end;
        }
        if (run_end - run > 1) {
            if (longest > from + kBlock) {
                SortByKeys(run, run_end, from + kBlock, key_of, less);
            } else {
                std::sort(run, run_end, [&less](const SortItem& a, const SortItem& b) {
                    return a.size != b.size ? a.size < b.size : less(a.entry, b.entry);
                });
            }
        }
        run = run_end;
    }
}

}  // namespace

void KeyEntry::MakeKeys() {
    ident_key = SortKey(ident);
    name_key = SortKey(name);
}

const QByteArray& Ordering::FirstKey(const KeyEntry* entry) const {
    return kind_ == OrderingKind::IName ? entry->name_key : entry->ident_key;
}

const QString& Ordering::KeyText(const KeyEntry* entry) const {
    return kind_ == OrderingKind::IName ? entry->name : entry->ident;
}

bool Ordering::Less(const KeyEntry* a, const KeyEntry* b) const {
    int c = 0;
    switch (kind_) {
        case OrderingKind::IdentName:
            c = Compare(a->ident_key, b->ident_key);
            if (c == 0)
                c = Compare(a->name_key, b->name_key);
            if (c == 0)
                c = Compare(a->ident, b->ident);
            if (c == 0)
                c = Compare(a->name, b->name);
            break;
        case OrderingKind::IIdent:
            c = Compare(a->ident_key, b->ident_key);
            if (c == 0)
                c = Compare(a->ident, b->ident);
            break;
        case OrderingKind::IName:
            c = Compare(a->name_key, b->name_key);
            if (c == 0)
                c = Compare(a->name, b->name);
            if (c == 0)
                c = Compare(a->ident_key, b->ident_key);
            if (c == 0)
                c = Compare(a->ident, b->ident);
            break;
    }
    return c != 0 ? c < 0 : a->rowid < b->rowid;
}

void Ordering::Assign(const std::vector<const KeyEntry*>& entries) {
    std::vector<SortItem> items;
    items.reserve(entries.size());
    for (const KeyEntry* entry : entries) {
        items.push_back({0, 0, 0, static_cast<quint32>(FirstKey(entry).size()), entry});
    }
    SortByKeys(
        items.begin(), items.end(), 0,
        [this](const KeyEntry* entry) -> const QByteArray& { return FirstKey(entry); }, RowLess());
    rows_.resize(items.size());
    std::transform(items.begin(), items.end(), rows_.begin(),
                   [](const SortItem& item) { return item.entry; });
}

void Ordering::AssignRefining(const Ordering& by_ident) {
    rows_ = by_ident.rows_;
    const auto less = RowLess();
    for (auto run = rows_.begin(); run != rows_.end();) {
        auto end = run + 1;
        while (end != rows_.end() && (*end)->ident_key == (*run)->ident_key) {
            ++end;
        }
        if (end - run > 1) {
            std::sort(run, end, less);
        }
        run = end;
    }
}

void Ordering::Insert(const KeyEntry* entry) {
    rows_.insert(rows_.begin() + InsertPosition(entry), entry);
}

qsizetype Ordering::InsertPosition(const KeyEntry* entry) const {
    auto at = std::lower_bound(rows_.begin(), rows_.end(), entry, RowLess());
    return at - rows_.begin();
}

void Ordering::Remove(const KeyEntry* entry) {
    const qsizetype position = PositionOf(entry);
    if (position >= 0) {
        rows_.erase(rows_.begin() + position);
    }
}

void Ordering::Reposition(qsizetype position) {
    const auto less = RowLess();
    const auto at = rows_.begin() + position;
    if (at != rows_.begin() && less(*at, *(at - 1))) {
        std::rotate(std::upper_bound(rows_.begin(), at, *at, less), at, at + 1);
    } else if (at + 1 != rows_.end() && less(*(at + 1), *at)) {
        std::rotate(at, at + 1, std::lower_bound(at + 1, rows_.end(), *at, less));
    }
}

qsizetype Ordering::PositionOf(const KeyEntry* entry) const {
    auto at = std::lower_bound(rows_.begin(), rows_.end(), entry, RowLess());
    if (at != rows_.end() && *at == entry) {
        return at - rows_.begin();
    }
    // The entry's keys were changed after it was sorted in: look it up by identity.
    auto found = std::find(rows_.begin(), rows_.end(), entry);
    return found == rows_.end() ? -1 : found - rows_.begin();
}

qsizetype Ordering::LowerBound(const QByteArray& key) const {
    auto at = std::lower_bound(
        rows_.begin(), rows_.end(), key,
        [this](const KeyEntry* a, const QByteArray& k) { return FirstKey(a) < k; });
    return at - rows_.begin();
}

qsizetype Ordering::FindExact(const QString& text) const {
    const QByteArray key = SortKey(text);
    for (qsizetype i = LowerBound(key); i < Size() && FirstKey(rows_[i]) == key; ++i) {
        if (KeyText(rows_[i]) == text) {
            return i;
        }
    }
    return -1;
}
