/*
 * Turns journal entries into one text, either semicolon-separated for other programs or as aligned
 * columns for reading. Entries are first filtered by day and made into rows in the order given,
 * then the headings are put above them. Rows and headings are built in different places, so a
 * column added to one has to be added to the other at the same position.
 */
#include "JournalListing.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

#include "CsvField.h"
#include "JournalTexts.h"
#include "Money.h"

QString JournalListing(const std::vector<JournalEntry>& entries, std::optional<QDate> von,
                       std::optional<QDate> bis, bool csv) {
    // Who released each order, where the table demands it.
    const bool released = std::any_of(entries.begin(), entries.end(), [](const JournalEntry& e) {
        return !e.released_by.isEmpty();
    });
    std::vector<QStringList> rows;
    for (const JournalEntry& entry : entries) {
        const QDate date = OutputDay(entry);
        // Both bounds belong to the period, and a missing one leaves that side open: with von and
        // bis on the same date, just that day is listed.
        if ((von && date < *von) || (bis && date > *bis)) {
            continue;
        }
        if (csv) {
            // The payee's key is the journal's own look-up aid, not news.
            rows.push_back(JournalValues(entry, {kPayeeKeyColumn})
                           << ShownState(entry) << (entry.fate ? entry.fate->source : QString()));
        } else {
            // Amounts one way, whatever way they were typed: "1.234,56 EUR".
            rows.push_back({ShownPrintTime(entry), entry.ident, ShownAmount(entry.betrag),
                            entry.leer, entry.name, entry.destination,
                            entry.user + u'@' + entry.host});
            // released looks at all entries, also those outside the period, so this column can be
            // blank throughout. Row and heading depend on the same flag and stay in step.
            if (released) {
                rows.back() << entry.released_by;
            }
            rows.back() << (entry.fate ? ShownFate(*entry.fate) : QString());
        }
    }
    QString out;
    if (csv) {
        QStringList columns = kJournalColumns;
        // The rows were made without this column, so its name has to go as well, or the values
        // after it would stand under the wrong headings.
        columns.removeAll(kPayeeKeyColumn);
        out += columns.join(u';') + QStringLiteral(";Bank;Meldung der Bank\n");
        for (const QStringList& row : rows) {
            QStringList fields;
            for (const QString& field : row) {
                fields << CsvField(field);
            }
            out += fields.join(u';') + u'\n';
        }
        // With no rows the result is the heading line alone; the sentence about missing prints
        // belongs to the readable form.
        return out;
    }
    QStringList headers = {QStringLiteral("Gedruckt am"), QStringLiteral("Ident"),
                           QStringLiteral("Betrag"),      QStringLiteral("Datum"),
                           QStringLiteral("Empfänger"),   QStringLiteral("Ziel"),
                           QStringLiteral("Benutzer")};
    if (released) {
        headers << QStringLiteral("Freigegeben von");
    }
    headers << QStringLiteral("Bank");
    std::vector<qsizetype> widths;
    for (const QString& header : headers) {
        // Starting from the headings keeps a column at least as wide as its title.
        widths.push_back(header.size());
    }
    for (QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            // A line break inside a field would tear the row apart. This has to be done before the
            // rows are written, and as one character replaces one, the width stays right.
            row[c].replace(u'\n', u' ');
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    auto line = [&widths](const QStringList& fields) {
        QString text;
        for (qsizetype c = 0; c < fields.size(); ++c) {
            // Two blanks part the columns: "Gedruckt am" has 11 characters, so that column is
            // filled up to at least 13. The last field is not padded.
            text += c + 1 < fields.size() ? fields[c].leftJustified(widths[c] + 2) : fields[c];
        }
        // A line whose last columns are empty ends with its last word.
        while (text.endsWith(u' ')) {
            text.chop(1);
        }
        return text + u'\n';
    };
    out += line(headers);
    for (const QStringList& row : rows) {
        out += line(row);
    }
    if (rows.empty()) {
        out += von || bis ? QStringLiteral("(keine Drucke im gewählten Zeitraum)\n")
                          : QStringLiteral("(noch keine Drucke)\n");
    }
    return out;
}
