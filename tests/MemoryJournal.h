/*
 * Stands in for a stored journal with two parallel vectors: entries[i] has the number numbers[i],
 * and both are always changed together. Printing goes from BeginPrints, which hands out the
 * numbers, to FinishPrints or ForgetPrints, which look them up again. The public flags and the
 * before_begin hook let a test make a step throw or slip something in between.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "AppError.h"
#include "Clock.h"
#include "Journal.h"

// The journal kept in memory; each step can be made to fail as a store
// that refuses it would.
class MemoryJournal : public Journal {
  public:
    // Gives numbers.size() for a number that is not kept.
    size_t IndexOf(qint64 number) const {
        return static_cast<size_t>(std::find(numbers.begin(), numbers.end(), number) -
                                   numbers.begin());
    }
    // Refuses before it stores anything, so a failed call leaves the journal as it was.
    std::vector<qint64> BeginPrints(const std::vector<JournalEntry>& begun) override {
        if (refuse_begin) {
            throw AppError(QStringLiteral("Protokoll voll"));
        }
        std::vector<qint64> made;
        for (const JournalEntry& entry : Begun(begun)) {
            entries.push_back(entry);
            // Counted up first, so numbers start at 1 and 0 is free to mean "no entry".
            numbers.push_back(++last_number);
            made.push_back(last_number);
        }
        return made;
    }
    void FinishPrints(const std::vector<qint64>& finished) override {
        if (refuse_finish) {
            throw AppError(QStringLiteral("Protokoll gesperrt"));
        }
        for (qint64 number : finished) {
            // at() throws std::out_of_range for an unknown number.
            entries.at(IndexOf(number)).finished = true;
        }
    }
    void ForgetPrints(const std::vector<qint64>& forgotten) override {
        for (qint64 number : forgotten) {
            const size_t at = IndexOf(number);
            entries.erase(entries.begin() + at);
            numbers.erase(numbers.begin() + at);
        }
    }
    std::vector<std::optional<JournalEntry>> LastPrintsOf(
        const std::vector<JournalOrder>& orders) override {
        if (refuse_reading) {
            throw AppError(QStringLiteral("Protokoll unlesbar"));
        }
        std::vector<std::optional<JournalEntry>> found;
        for (const JournalOrder& order : orders) {
            found.push_back(Newest(order));
        }
        return found;
    }
    // Checks all orders before it stores any, so either all of them are begun or none. A
    // refuse_begin takes effect here too, through BeginPrints.
    std::optional<std::vector<qint64>> BeginPrintsIfNewest(
        const std::vector<JournalEntry>& begun, const std::vector<qint64>& newest_seen) override {
        if (before_begin) {
            before_begin();  // another workstation, between the question and the entry
        }
        for (size_t i = 0; i < begun.size(); ++i) {
            const std::optional<JournalEntry> newest = Newest(begun[i].Order());
            // If the caller saw number 4 and 5 has come since, or saw 0 and there is an entry now,
            // the answer is nullopt.
            if ((newest ? newest->number : 0) != newest_seen.at(i)) {
                return std::nullopt;
            }
        }
        return BeginPrints(begun);
    }

    std::optional<JournalEntry> Newest(const JournalOrder& order) const {
        const QString today = JournalDay(Clock::Current().Now());
        // Goes backwards, as new entries are appended at the end: the first match is the newest.
        for (size_t i = entries.size(); i-- > 0;) {
            const JournalEntry& e = entries[i];
            if (IsOutputOf(e, order, today)) {
                JournalEntry found = e;
                // The stored entry was never given its number, so the copy gets it here.
                found.number = numbers[i];
                return found;
            }
        }
        return std::nullopt;
    }

    // Keeps last_number, so after entries 1 and 2 the next one is 3 and no old number comes back.
    // The refuse flags stay as well.
    void Clear() {
        entries.clear();
        numbers.clear();
    }

    std::vector<JournalEntry> entries;
    std::vector<qint64> numbers;  // each entry's number, as BeginPrint returned it
    qint64 last_number = 0;
    bool refuse_begin = false;
    bool refuse_finish = false;
    bool refuse_reading = false;
    std::function<void()> before_begin;
};
