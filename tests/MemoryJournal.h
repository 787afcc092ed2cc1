#pragma once

#include <algorithm>
#include <optional>
#include <vector>

#include "AppError.h"
#include "Journal.h"

// The journal kept in memory; each step can be made to fail as a store
// that refuses it would.
class MemoryJournal : public Journal {
  public:
    size_t IndexOf(qint64 number) const {
        return static_cast<size_t>(std::find(numbers.begin(), numbers.end(), number) -
                                   numbers.begin());
    }
    qint64 BeginPrint(const JournalEntry& entry) override {
        if (refuse_begin) {
            throw AppError(QStringLiteral("Protokoll voll"));
        }
        JournalEntry begun = entry;
        begun.finished = false;
        entries.push_back(begun);
        numbers.push_back(++last_number);
        return last_number;
    }
    void FinishPrint(qint64 number) override {
        if (refuse_finish) {
            throw AppError(QStringLiteral("Protokoll gesperrt"));
        }
        entries.at(IndexOf(number)).finished = true;
    }
    void ForgetPrint(qint64 number) override {
        const size_t at = IndexOf(number);
        entries.erase(entries.begin() + at);
        numbers.erase(numbers.begin() + at);
    }
    std::optional<JournalEntry> LastPrintOf(const PaymentRecord& record) override {
        if (refuse_reading) {
            throw AppError(QStringLiteral("Protokoll unlesbar"));
        }
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->ident == record[PaymentField::Ident] &&
                it->betrag == record[PaymentField::Betrag] &&
                it->leer == record[PaymentField::Leer]) {
                return *it;
            }
        }
        return std::nullopt;
    }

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
};
