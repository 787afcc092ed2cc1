/*
 * Keeps, in journal order, the outputs with no fate noted or merely an executed one, once their
 * waiting time in bank working days is over.
 */
#include "OpenEntries.h"

#include <QDateTime>

#include "BankCalendar.h"

std::vector<JournalEntry> OpenEntries(const std::vector<JournalEntry>& entries, QDate today,
                                      int bank_days) {
    std::vector<JournalEntry> open;
    for (const JournalEntry& entry : entries) {
        if (!IsOutput(entry.kind) || (entry.fate && entry.fate->kind != FateKind::Executed)) {
            continue;  // a note on the release switch; booked, or known to have failed
        }
        const QDate due = BankWorkingDaysAfter(OutputDay(entry), bank_days);
        // With bank_days above 0, an entry due today still waits until tomorrow.
        if (due < today || (bank_days == 0 && due <= today)) {
            open.push_back(entry);
        }
    }
    return open;
}
