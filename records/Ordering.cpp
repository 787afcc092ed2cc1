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

// Keys compare byte by byte, a shorter key first: so do their first eight
// bytes read as a big-endian number with zeros after the end.
quint64 Prefix(const QByteArray& key, int from = 0) {
    quint64 prefix = 0;
    for (int i = from; i < from + 8; ++i) {
        prefix = (prefix << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    }
    return prefix;
}

// A row for sorting: the first eight bytes of its first key beside it, and
// where the whole key is, so that most comparisons touch neither the row nor
// the key's own object.
struct SortItem {
    quint64 head;
    const char* key;
    qsizetype size;
    const KeyEntry* entry;
};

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

void Ordering::Assign(std::vector<const KeyEntry*> entries) {
    std::vector<SortItem> items;
    items.reserve(entries.size());
    for (const KeyEntry* entry : entries) {
        const QByteArray& key = FirstKey(entry);
        items.push_back({Prefix(key), key.constData(), key.size(), entry});
    }
    std::sort(items.begin(), items.end(), [this](const SortItem& a, const SortItem& b) {
        if (a.head != b.head) {
            return a.head < b.head;
        }
        // The same first eight bytes: the rest of the keys decides, as
        // QByteArray's order does (a shorter key first when one begins the other).
        const qsizetype common = std::min(a.size, b.size);
        if (common > 8) {
            const int c = std::memcmp(a.key + 8, b.key + 8, common - 8);
            if (c != 0) {
                return c < 0;
            }
        }
        if (a.size != b.size) {
            return a.size < b.size;
        }
        return Less(a.entry, b.entry);
    });
    rows_.resize(items.size());
    std::transform(items.begin(), items.end(), rows_.begin(),
                   [](const SortItem& item) { return item.entry; });
}

void Ordering::AssignRefining(const Ordering& by_ident) {
    rows_ = by_ident.rows_;
    auto less = [this](const KeyEntry* a, const KeyEntry* b) { return Less(a, b); };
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
    auto at = std::lower_bound(rows_.begin(), rows_.end(), entry,
                               [this](const KeyEntry* a, const KeyEntry* b) { return Less(a, b); });
    return at - rows_.begin();
}

void Ordering::Remove(const KeyEntry* entry) {
    const qsizetype position = PositionOf(entry);
    if (position >= 0) {
        rows_.erase(rows_.begin() + position);
    }
}

qsizetype Ordering::PositionOf(const KeyEntry* entry) const {
    auto at = std::lower_bound(rows_.begin(), rows_.end(), entry,
                               [this](const KeyEntry* a, const KeyEntry* b) { return Less(a, b); });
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
