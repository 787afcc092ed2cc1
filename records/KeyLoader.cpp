#include "KeyLoader.h"

#include <algorithm>
#include <future>
#include <mutex>
#include <vector>

#include "Store.h"

namespace {

void StopWhenCancelled(const std::atomic<bool>& cancel) {
    if (cancel.load(std::memory_order_relaxed)) {
        throw KeyLoadCancelled();
    }
}

// The rows of one share of the store, with the bytes of their texts and keys.
struct Share {
    std::vector<KeyEntry> rows;
    ByteArena bytes;
};

// The most rows a share makes room for before it has read them.
constexpr qint64 kMostRowsReserved = qint64(1) << 21;

// Thrown in a share when another one failed: its error is the one to tell.
struct StoppedByOtherShare {};

// Reads the shares at once, the first on this thread. A failure or a cancel
// in one stops the others.
class ShareReader {
  public:
    ShareReader(const std::vector<KeyScan>& scans, const std::atomic<bool>& cancel)
        : scans_(scans), cancel_(cancel), shares_(scans.size()) {}

    std::vector<Share> ReadAll() {
        if (scans_.empty()) {
            return {};
        }
        std::vector<std::future<void>> others;
        for (size_t i = 1; i < scans_.size(); ++i) {
            others.push_back(std::async(std::launch::async, [this, i] { Read(i); }));
        }
        Read(0);
        for (auto& other : others) {
            other.get();
        }
        if (error_) {
            std::rethrow_exception(error_);
        }
        return std::move(shares_);
    }

  private:
    void Read(size_t i) {
        Share& share = shares_[i];
        try {
            // Room for the rows the store expects, up to a bound: the list
            // is not copied as it grows, and what stays unused is never
            // touched, so it costs no memory.
            share.rows.reserve(
                static_cast<size_t>(std::clamp<qint64>(scans_[i].rows, 0, kMostRowsReserved)));
            scans_[i].read([&](qint64 rowid, QByteArrayView ident, QByteArrayView name) {
                StopWhenCancelled(cancel_);
                if (failed_.load(std::memory_order_relaxed)) {
                    throw StoppedByOtherShare();
                }
                share.rows.push_back(MakeKeyEntry(share.bytes, rowid, ident, name));
            });
        } catch (const StoppedByOtherShare&) {
        } catch (...) {
            const std::lock_guard lock(mutex_);
            if (!error_) {
                error_ = std::current_exception();
            }
            failed_ = true;
        }
    }

    const std::vector<KeyScan>& scans_;
    const std::atomic<bool>& cancel_;
    std::vector<Share> shares_;
    std::atomic<bool> failed_ = false;
    std::mutex mutex_;
    std::exception_ptr error_;
};

// The shares' rows, with all their bytes.
KeyEntries Joined(std::vector<Share> shares) {
    std::vector<std::vector<KeyEntry>> parts;
    ByteArena bytes;
    for (Share& share : shares) {
        parts.push_back(std::move(share.rows));
        bytes.Adopt(std::move(share.bytes));
    }
    KeyEntries entries;
    entries.Assign(std::move(parts), std::move(bytes));
    return entries;
}

}  // namespace

LoadedKeys LoadKeys(Store& store, const std::atomic<bool>& cancel, bool with_indexes,
                    qint64 rows_per_thread) {
    LoadedKeys keys;
    // Taken before reading, so a write that slips in between is seen next time.
    keys.version = store.ChangeToken();
    const std::vector<KeyScan> scans = store.KeyScans(rows_per_thread, 2);
    keys.entries = Joined(ShareReader(scans, cancel).ReadAll());
    StopWhenCancelled(cancel);
    const std::vector<const KeyEntry*> rows = keys.entries.All();
    auto& [by_ident_name, by_ident, by_name] = keys.orderings;
    if (!with_indexes) {
        by_ident_name.Assign(rows);
    } else {
        // The name index is sorted on a thread of its own meanwhile (for a
        // small table after it).
        Ordering& names_ordering = by_name;
        std::future<void> names = std::async(
            qint64(rows.size()) >= rows_per_thread ? std::launch::async : std::launch::deferred,
            [&names_ordering, &rows] { names_ordering.Assign(rows); });
        // Both by Ident's key first: the index differs only where keys tie.
        by_ident_name.AssignWithRefined(rows, by_ident);
        names.get();
        StopWhenCancelled(cancel);
    }
    keys.sorted = {true, with_indexes, with_indexes};
    return keys;
}
