#include "Ordering.h"

#include <algorithm>
#include <cstring>

#include <QtEndian>

#include "Collation.h"

namespace {

// Keys and texts alike compare byte by byte, a shorter one first; for the
// UTF-8 texts that is the order of their code points.
int Compare(QByteArrayView a, QByteArrayView b) {
    return a.compare(b);
}

// Keys compare byte by byte, a shorter key first: so do their bytes read in
// blocks as big-endian numbers with zeros after the end.
template <typename Number>
Number Prefix(const char* key, qsizetype size, qsizetype from) {
    if (from + qsizetype(sizeof(Number)) <= size) {
        return qFromBigEndian<Number>(key + from);
    }
    Number prefix = 0;
    for (qsizetype i = from; i < from + qsizetype(sizeof(Number)); ++i) {
        prefix = Number(prefix << 8) | (i < size ? static_cast<unsigned char>(key[i]) : 0u);
    }
    return prefix;
}

// How many bytes of a key a sort item holds.
constexpr qsizetype kBlock = 24;

// A row for sorting: 24 bytes of its first key beside it (most keys whole),
// the key's length and the row's place in the list being sorted, so that
// comparisons touch neither the row nor the key. 32 bytes: a million of
// them are sorted, and memory that is touched first costs time as well.
struct SortItem {
    quint64 head;
    quint64 next;
    quint64 third;
    quint32 size;
    quint32 index;

    void Load(QByteArrayView key, qsizetype from) {
        head = Prefix<quint64>(key.constData(), size, from);
        next = Prefix<quint64>(key.constData(), size, from + 8);
        third = Prefix<quint64>(key.constData(), size, from + 16);
    }
    bool operator<(const SortItem& other) const {
        if (head != other.head) {
            return head < other.head;
        }
        return next != other.next ? next < other.next : third < other.third;
    }
    bool SameBlock(const SortItem& other) const {
        return head == other.head && next == other.next && third == other.third;
    }
};

using SortItems = std::vector<SortItem>::iterator;

// Sorts items whose keys agree before byte from: by the block of bytes from
// there, then each run that agrees on them as well by the next block, so
// that a key is read once for each block, not once for each comparison.
// Keys that agree to their end go by length, then by less, the whole ordering;
// each run of them is told to on_ties, with any other keys of its length.
template <typename KeyOf, typename Less, typename OnTies>
void SortByKeys(SortItems begin, SortItems end, qsizetype from, const KeyOf& key_of,
                const Less& less, const OnTies& on_ties) {
    for (auto item = begin; item != end; ++item) {
        item->Load(key_of(item->index), from);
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
                SortByKeys(run, run_end, from + kBlock, key_of, less, on_ties);
            } else {
                std::sort(run, run_end, [&less](const SortItem& a, const SortItem& b) {
                    return a.size != b.size ? a.size < b.size : less(a.index, b.index);
                });
                on_ties(run, run_end);
            }
        }
        run = run_end;
    }
}

}  // namespace

QByteArrayView Ordering::FirstKey(const KeyEntry* entry) const {
    return kind_ == OrderingKind::IName ? entry->NameKey() : entry->IdentKey();
}

QByteArrayView Ordering::KeyText(const KeyEntry* entry) const {
    return kind_ == OrderingKind::IName ? entry->Name() : entry->Ident();
}

bool Ordering::Less(const KeyEntry* a, const KeyEntry* b) const {
    int c = 0;
    switch (kind_) {
        case OrderingKind::IdentName:
            c = Compare(a->IdentKey(), b->IdentKey());
            if (c == 0)
                c = Compare(a->NameKey(), b->NameKey());
            if (c == 0)
                c = Compare(a->Ident(), b->Ident());
            if (c == 0)
                c = Compare(a->Name(), b->Name());
            break;
        case OrderingKind::IIdent:
            c = Compare(a->IdentKey(), b->IdentKey());
            if (c == 0)
                c = Compare(a->Ident(), b->Ident());
            break;
        case OrderingKind::IName:
            c = Compare(a->NameKey(), b->NameKey());
            if (c == 0)
                c = Compare(a->Name(), b->Name());
            if (c == 0)
                c = Compare(a->IdentKey(), b->IdentKey());
            if (c == 0)
                c = Compare(a->Ident(), b->Ident());
            break;
    }
    return c != 0 ? c < 0 : a->rowid < b->rowid;
}

void Ordering::Assign(const std::vector<const KeyEntry*>& entries) {
    Sort(entries, nullptr);
}

void Ordering::AssignWithRefined(const std::vector<const KeyEntry*>& entries, Ordering& refined) {
    std::vector<std::pair<qsizetype, qsizetype>> ties;
    Sort(entries, &ties);
    refined.rows_ = rows_;
    for (const auto& [begin, end] : ties) {
        std::sort(refined.rows_.begin() + begin, refined.rows_.begin() + end, refined.RowLess());
    }
}

void Ordering::Sort(const std::vector<const KeyEntry*>& entries,
                    std::vector<std::pair<qsizetype, qsizetype>>* ties) {
    std::vector<SortItem> items(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        items[i].size = static_cast<quint32>(FirstKey(entries[i]).size());
        items[i].index = static_cast<quint32>(i);
    }
    const auto less = [&entries, row_less = RowLess()](quint32 a, quint32 b) {
        return row_less(entries[a], entries[b]);
    };
    const auto on_ties = [&](SortItems begin, SortItems end) {
        if (ties != nullptr) {
            ties->emplace_back(begin - items.begin(), end - items.begin());
        }
    };
    // Which key comes first is settled here, once, not for every byte read.
    if (kind_ == OrderingKind::IName) {
        SortByKeys(
            items.begin(), items.end(), 0, [&entries](quint32 i) { return entries[i]->NameKey(); },
            less, on_ties);
    } else {
        SortByKeys(
            items.begin(), items.end(), 0, [&entries](quint32 i) { return entries[i]->IdentKey(); },
            less, on_ties);
    }
    rows_.resize(items.size());
    std::transform(items.begin(), items.end(), rows_.begin(),
                   [&entries](const SortItem& item) { return entries[item.index]; });
}

void Ordering::AssignRefining(const Ordering& by_ident) {
    rows_ = by_ident.rows_;
    const auto less = RowLess();
    for (auto run = rows_.begin(); run != rows_.end();) {
        auto end = run + 1;
        while (end != rows_.end() && (*end)->IdentKey() == (*run)->IdentKey()) {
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
        [this](const KeyEntry* a, const QByteArray& k) { return Compare(FirstKey(a), k) < 0; });
    return at - rows_.begin();
}

qsizetype Ordering::FindExact(const QString& text) const {
    const QByteArray key = SortKey(text);
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = LowerBound(key); i < Size() && FirstKey(rows_[i]) == key; ++i) {
        if (KeyText(rows_[i]) == utf8) {
            return i;
        }
    }
    return -1;
}
