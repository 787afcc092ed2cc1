#include "KeyLoader.h"

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Store.h"

namespace {

// Below this many rows a second thread costs more than it saves.
constexpr size_t kRowsForTwoThreads = 50000;

void StopWhenCancelled(const std::atomic<bool>& cancel) {
    if (cancel.load(std::memory_order_relaxed)) {
        throw KeyLoadCancelled();
    }
}

// Makes the entries' collation keys on a thread of its own while the store
// is still being read: the two take about as long. It works on the rows
// published so far; the list must not grow past its capacity until Finish.
class KeyMaker {
  public:
    explicit KeyMaker(const std::vector<const KeyEntry*>& rows) : rows_(rows) {}
    ~KeyMaker() { Finish(); }
    KeyMaker(const KeyMaker&) = delete;
    KeyMaker& operator=(const KeyMaker&) = delete;

    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    bool Running() const { return thread_.joinable(); }
    void Publish(size_t count) {
        {
            const std::lock_guard lock(mutex_);
            published_ = count;
        }
        wake_.notify_one();
    }
    // Waits until every published row has its keys.
    void Finish() {
        if (thread_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                finished_ = true;
            }
            wake_.notify_one();
            thread_.join();
        }
    }

  private:
    void Run() {
        for (size_t next = 0;;) {
            size_t until = 0;
            bool finished = false;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return published_ > next || finished_; });
                until = published_;
                finished = finished_;
            }
            for (; next < until; ++next) {
                // The entries are the loader's own; the list holds them as the
                // orderings take them.
                const_cast<KeyEntry*>(rows_[next])->MakeKeys();
            }
            if (finished) {
                return;
            }
        }
    }

    const std::vector<const KeyEntry*>& rows_;
    std::mutex mutex_;
    std::condition_variable wake_;
    size_t published_ = 0;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace

LoadedKeys LoadKeys(Store& store, const std::atomic<bool>& cancel, bool with_indexes) {
    LoadedKeys keys;
    // Taken before reading, so a write that slips in between is seen next time.
    keys.version = store.ChangeToken();
    std::vector<const KeyEntry*> rows;
    KeyMaker maker(rows);
    // Sized once, before the first row: every entry is made in its place,
    // and neither the map nor the list is copied while it grows.
    const auto expect = [&](size_t count) {
        keys.entries.reserve(count);
        rows.reserve(count);
        if (count >= kRowsForTwoThreads) {
            maker.Start();
        }
    };
    const auto keys_made_here_from_now = [&] {
        maker.Publish(rows.size());
        maker.Finish();
    };
    store.ScanKeys(expect, [&](qint64 rowid, QString ident, QString name) {
        StopWhenCancelled(cancel);
        auto [at, inserted] = keys.entries.try_emplace(rowid);
        if (maker.Running() && (!inserted || rows.size() == rows.capacity())) {
            // A row read twice, or more rows than counted: the rest is done
            // here, so that nothing changes under the other thread.
            keys_made_here_from_now();
        }
        KeyEntry& entry = at->second;
        entry.rowid = rowid;
        entry.ident = std::move(ident);
        entry.name = std::move(name);
        if (!maker.Running()) {
            entry.MakeKeys();
        }
        if (inserted) {
            rows.push_back(&entry);
            if (maker.Running() && rows.size() % 1024 == 0) {
                maker.Publish(rows.size());
            }
        }
    });
    if (maker.Running()) {
        keys_made_here_from_now();
    }
    StopWhenCancelled(cancel);
    auto& [by_ident_name, by_ident, by_name] = keys.orderings;
    // The name index is sorted on a thread of its own meanwhile (for a
    // small table after it).
    std::future<void> names;
    if (with_indexes) {
        Ordering& names_ordering = by_name;
        names = std::async(
            rows.size() >= kRowsForTwoThreads ? std::launch::async : std::launch::deferred,
            [&names_ordering, &rows] { names_ordering.Assign(rows); });
    }
    by_ident_name.Assign(rows);
    if (with_indexes) {
        // Already sorted by Ident's key: only ties need sorting. Done while
        // the names are still being sorted.
        by_ident.AssignRefining(by_ident_name);
        names.get();
        StopWhenCancelled(cancel);
    }
    keys.sorted = {true, with_indexes, with_indexes};
    return keys;
}
