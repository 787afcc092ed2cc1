#include "JournalEntry.h"

std::vector<JournalEntry> Begun(std::vector<JournalEntry> entries) {
    for (JournalEntry& entry : entries) {
        entry.finished = false;
    }
    return entries;
}

QString ShownPrintTime(const JournalEntry& e) {
    return e.finished ? e.time_local : e.time_local + QStringLiteral(" (nicht zu Ende gemeldet)");
}
