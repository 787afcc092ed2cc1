#pragma once

#include <QDate>

#include <vector>

#include "JournalEntry.h"

// The entries that went out and that no statement shows booked (nor the
// bank refused or sent back) bank_days bank working days later, before today;
// with no days to wait, what went out today is open already.
std::vector<JournalEntry> OpenEntries(const std::vector<JournalEntry>& entries, QDate today,
                                      int bank_days);
