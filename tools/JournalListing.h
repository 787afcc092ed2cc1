#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "JournalEntry.h"
#include "JournalTable.h"

// The print journal as "ueberweis-db protokoll" writes it: the prints made
// from von to bis (local dates, both included, either open), newest first,
// as readable columns or as CSV for a spreadsheet (";" between fields),
// each with what the bank said of it.
QString JournalListing(const std::vector<JournalEntry>& entries, std::optional<QDate> von,
                       std::optional<QDate> bis, bool csv);
