/*
 * Turns bank files into notes on journal entries. Worker threads read and parse the files, while
 * Run takes the results in the order of the paths and feeds them to a single StatementMatcher, so
 * matching stays on the calling thread. Possible printed forms are put before the user, then
 * matched and confirmed notes are stored in one call and counted. OfferBankNames works afterwards
 * on the close matches Run left in its result, and StatementResultText turns that result into
 * German text.
 */
#include "StatementCommand.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "AccountCheck.h"
#include "AppError.h"
#include "BankFiles.h"
#include "BankMessage.h"
#include "Clock.h"
#include "CountText.h"
#include "JournalTexts.h"
#include "Money.h"
#include "QuotedText.h"

namespace {

// A negative amount means that none was given, so it shows as a question mark instead of a sum.
QString ShownCents(qint64 cents) {
    return cents < 0 ? QStringLiteral("?") : ShownAmount(Money{cents}.FormText());
}

// The debtor accounts of the table's orders: statements of other accounts
// are none of its business.
QSet<QString> DebtorAccounts(Store& store) {
    QSet<QString> accounts;
    // Konto is the one field asked for, so it arrives as values[0]. Orders without an account add
    // nothing, and many orders of one account leave a single element.
    store.ScanFields({PaymentField::Konto}, [&accounts](qint64, const QString* values) {
        const QString iban = CompactAccount(values[0]);
        if (!iban.isEmpty()) {
            accounts.insert(iban);
        }
    });
    return accounts;
}

// A message of the bank as read: parsed, or why not.
struct ParsedDocument {
    QString name;
    std::optional<BankMessage> message;
    // Run looks at this first and dereferences message only when it is empty, so a failure has to
    // carry a text here.
    QString refusal;  // with the file's name
};

// Runs on a worker thread, where an exception leaving the thread's function would end the program,
// so an AppError becomes a refusal in the list. One bad document does not cost the others: a ZIP
// file whose second of three documents is damaged gives message, refusal, message, in that order.
std::vector<ParsedDocument> ParseFile(const QString& path) {
    std::vector<ParsedDocument> parsed;
    std::vector<BankDocument> documents;
    try {
        documents = ReadBankDocuments(path);
    } catch (const AppError& error) {
        // The file could not be opened up into documents, so its own name stands in for a
        // document's.
        parsed.push_back({QFileInfo(path).fileName(), std::nullopt, error.Message()});
        return parsed;
    }
    for (BankDocument& document : documents) {
        if (!document.refusal.isEmpty()) {
            parsed.push_back({document.name, std::nullopt,
                              QStringLiteral("%1: Sie %2.").arg(document.name, document.refusal)});
            continue;
        }
        try {
            parsed.push_back({document.name, ParseBankMessage(document.bytes), {}});
        } catch (const AppError& error) {
            parsed.push_back({document.name, std::nullopt,
                              document.name + QStringLiteral(": ") + error.Message()});
        }
        // The raw XML is no longer needed once parsed; dropping it here keeps a large ZIP file
        // from being held twice over.
        document.bytes.clear();
    }
    return parsed;
}

// The files parsed by a few threads, handed out in their order.
class ParsedFiles {
  public:
    explicit ParsedFiles(const QStringList& paths) : paths_(paths), done_(paths.size()) {
        // Has to come before the first thread starts, as parsing on several threads relies on it.
        // If it raises, no thread exists yet that would need joining.
        PrepareBankMessageParsing();
        // hardware_concurrency may return 0 when the number is unknown, which the clamp lifts to
        // 1. With 16 cores, ten files get four threads and two files get two.
        const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
        for (int t = 0; t < std::min<int>(threads, static_cast<int>(paths.size())); ++t) {
            threads_.emplace_back([this] { Work(); });
        }
    }
    // Also reached when Run is left by an exception: each thread finishes the file in hand and
    // claims no other. The join is required, since destroying a std::thread that is still joinable
    // ends the program.
    ~ParsedFiles() {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    // File i's messages, once they are parsed.
    std::vector<ParsedDocument> Take(size_t i) {
        std::unique_lock lock(mutex_);
        // The condition is tested before waiting, so a file parsed ahead of its turn is handed out
        // at once.
        ready_.wait(lock, [&] { return done_[i].has_value(); });
        std::vector<ParsedDocument> parsed = std::move(*done_[i]);
        // The slot is empty again after this, so each index may be taken only once: a second Take
        // of it would wait forever.
        done_[i].reset();
        return parsed;
    }

  private:
    void Work() {
        // The atomic increment gives each index to exactly one thread. Parsing happens outside the
        // lock, so that the threads hold each other up only while storing a result.
        for (size_t i = next_++; i < static_cast<size_t>(paths_.size()) && !stop_; i = next_++) {
            std::vector<ParsedDocument> parsed = ParseFile(paths_[static_cast<qsizetype>(i)]);
            const std::lock_guard lock(mutex_);
            done_[i] = std::move(parsed);
            ready_.notify_all();
        }
    }

    const QStringList paths_;
    // Slot i is filled while file i is parsed but not yet taken. Guarded by mutex_; the size is
    // fixed before the threads start.
    std::vector<std::optional<std::vector<ParsedDocument>>> done_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::thread> threads_;
};

// The rows must keep the order of matches, because the user's ticks come back by position.
ListRequest PaperList(const std::vector<const PaperMatch*>& matches) {
    ListRequest list;
    list.caption = QStringLiteral("Gedruckte Formulare im Kontoauszug");
    list.note = QStringLiteral(
        "Diese Abbuchungen passen nach Betrag und IBAN zu gedruckten Formularen (gebucht "
        "höchstens zehn Bankarbeitstage nach dem Druck). Gedruckte Formulare tragen keine "
        "Kennung: bitte jede Zuordnung prüfen und nur die richtigen ankreuzen.");
    list.headers = {QStringLiteral("Gebucht"),   QStringLiteral("Betrag"),
                    QStringLiteral("IBAN"),      QStringLiteral("Ident"),
                    QStringLiteral("Empfänger"), QStringLiteral("Gedruckt am"),
                    QStringLiteral("Auszug")};
    for (const PaperMatch* match : matches) {
        list.rows.push_back({ShownIsoDay(match->note.date), ShownAmount(match->entry.betrag),
                             match->entry.creditor_iban, match->entry.ident, match->entry.name,
                             ShownPrintTime(match->entry), match->booking});
    }
    return list;
}

}  // namespace

StatementResult StatementCommand::Run(const QStringList& paths) {
    StatementResult result;
    const std::vector<BankNote> before = store_.BankNotes(std::nullopt);
    const std::vector<JournalEntry> journal = store_.JournalEntries(std::nullopt);
    StatementMatcher matcher(journal, before, DebtorAccounts(store_));

    // The files are read and parsed on every core at once, and matched in
    // their order as they come: parsing takes most of the time.
    std::vector<MessageOutcome> outcomes;
    ParsedFiles files(paths);
    for (size_t i = 0; i < static_cast<size_t>(paths.size()); ++i) {
        for (ParsedDocument& document : files.Take(i)) {
            if (!document.refusal.isEmpty()) {
                result.refusals << document.refusal;
                continue;
            }
            outcomes.push_back(matcher.Match(document.name, *document.message));
            // Frees the parsed message early, since only its outcome is needed from here on.
            document.message.reset();
            if (!outcomes.back().refusal.isEmpty()) {
                // The matcher's refusal lacks the document's name, unlike those from ParseFile, so
                // it is added here.
                result.refusals << document.name + QStringLiteral(": ") + outcomes.back().refusal;
                outcomes.pop_back();
            }
        }
    }

    // Counted before the deferred outcome is added, which is no message of its own: two messages
    // taken give 2 here but three outcomes.
    const int messages = static_cast<int>(outcomes.size());
    outcomes.push_back(matcher.MatchDeferred());

    // Printed forms count only as the user confirms each one.
    std::vector<std::pair<size_t, const PaperMatch*>> offered;
    // offered points into outcomes, so outcomes must not grow or shrink from here on. The index
    // beside each pointer leads a confirmed note back to its outcome.
    for (size_t o = 0; o < outcomes.size(); ++o) {
        for (const PaperMatch& match : outcomes[o].paper) {
            offered.emplace_back(o, &match);
        }
    }
    std::vector<std::vector<BankNote>> confirmed(outcomes.size());
    if (!offered.empty()) {
        std::vector<const PaperMatch*> matches;
        for (const auto& [o, match] : offered) {
            matches.push_back(match);
        }
        const std::optional<std::vector<bool>> ticks =
            dialogs_.AskChecks(PaperList(matches), QStringLiteral("&Übernehmen"),
                               std::vector<bool>(matches.size(), false));
        result.paper_offered = static_cast<int>(matches.size());
        // Without an answer nothing is confirmed, though the forms still count as offered. Five
        // offered with the first and third ticked give paper_offered 5 and paper_taken 2.
        for (size_t i = 0; ticks && i < ticks->size() && i < offered.size(); ++i) {
            if ((*ticks)[i]) {
                confirmed[offered[i].first].push_back(offered[i].second->note);
                ++result.paper_taken;
            }
        }
    }

    // Taken once, so that all notes of this run carry the same time and user.
    const QString now = Clock::Current().Now().toUTC().toString(Qt::ISODate);
    const QString user = JournalUserName();
    std::vector<BankNote> notes;
    for (size_t o = 0; o < outcomes.size(); ++o) {
        const MessageOutcome& outcome = outcomes[o];
        // The cast makes both pointers the same type, which the braced list needs; outcome is
        // const, confirmed is not.
        for (const std::vector<BankNote>* taken :
             {&outcome.notes, static_cast<const std::vector<BankNote>*>(&confirmed[o])}) {
            for (BankNote note : *taken) {
                note.read_utc = now;
                note.user = user;
                notes.push_back(std::move(note));
            }
        }
        result.known += outcome.known;
        result.other_accounts += outcome.other_accounts;
        result.left_aside += outcome.left_aside;
        result.unmatched.insert(result.unmatched.end(), outcome.unmatched.begin(),
                                outcome.unmatched.end());
    }
    result.messages = messages;
    // Every message refused was left out whole above; what the others say
    // goes in as one transaction: all of it, or nothing.
    store_.AddBankNotes(notes);
    // Counting follows the storing, so a failure there leaves by exception with no result. A
    // confirmed printed form counts under its note's kind as well as in paper_taken.
    for (const BankNote& note : notes) {
        switch (note.kind) {
            case FateKind::Booked:
                ++result.booked;
                break;
            case FateKind::Rejected:
                ++result.rejected;
                break;
            case FateKind::Returned:
                ++result.returned;
                break;
            case FateKind::Executed:
                ++result.executed;
                break;
            case FateKind::NameChecked: {
                ++result.name_checks;
                const std::optional<NameCheckNote> check = NameCheckOf(note);
                if (check && check->result == NameCheck::CloseMatch &&
                    !check->bank_name.isEmpty()) {
                    // A close match yields an offer only for journal entries with the note's
                    // number and a row in the table; rowid 0 means there is none to change.
                    for (const JournalEntry& entry : journal) {
                        if (entry.number == note.number && entry.rowid != 0) {
                            result.bank_names.push_back(
                                {entry.rowid, entry.ident, entry.name, check->bank_name});
                        }
                    }
                }
                break;
            }
        }
    }
    return result;
}

int OfferBankNames(Dialogs& dialogs, Store& store, const StatementResult& result) {
    int taken = 0;
    for (const StatementResult::BankName& offer : result.bank_names) {
        const std::vector<PaymentRecord> rows = store.ReadRows({offer.rowid});
        // Compares the stored name with the one that went out. This also settles two offers for
        // one row: after a "Ja" to the first, the name differs and the second is passed over.
        if (rows.empty() || rows.front()[PaymentField::Emp_Name] != offer.name) {
            continue;  // gone, or changed since: the user decides anew
        }
        if (!dialogs.AskYesNo(
                QStringLiteral("Name des Empfängers"),
                QStringLiteral("Die Bank kennt den Empfänger der Anordnung Ident %1 unter dem "
                               "Namen „%2“, nicht „%3“ (Namensprüfung: Name passt fast). Den Namen "
                               "der Bank in die Anordnung übernehmen? Wo eine Freigabe verlangt "
                               "wird, muss die Anordnung danach neu freigegeben werden.")
                    .arg(offer.ident.trimmed(), QuotedText(offer.bank_name),
                         QuotedText(offer.name)))) {
            continue;
        }
        PaymentRecord changed = rows.front();
        changed[PaymentField::Emp_Name] = offer.bank_name;
        // The row as just read goes along as the old state, and only the name field is listed as
        // changed. Any result but Saved is not counted as taken.
        if (store.Update(offer.rowid, changed, rows.front(),
                         {static_cast<int>(PaymentField::Emp_Name)}) ==
            Store::UpdateResult::Saved) {
            ++taken;
        }
    }
    return taken;
}

// The first two lines always appear, even with zeros; the later ones only where there is something
// to tell.
QString StatementResultText(const StatementResult& result) {
    QString text =
        QStringLiteral("Gelesen: %1 der Bank.\n")
            .arg(result.messages == 1 ? QStringLiteral("1 Meldung")
                                      : QStringLiteral("%1 Meldungen").arg(result.messages));
    text += QStringLiteral(
                "Neu zugeordnet: %1 gebucht, %2 abgelehnt, %3 zurückgekommen, %4 "
                "ausgeführt.\n")
                .arg(result.booked)
                .arg(result.rejected)
                .arg(result.returned)
                .arg(result.executed);
    if (result.name_checks > 0) {
        text += QStringLiteral("Namensprüfungen der Bank: %1 (im Druckprotokoll, Alt+P).\n")
                    .arg(result.name_checks);
    }
    if (result.known > 0) {
        text += QStringLiteral("Schon früher gelesen: %1.\n").arg(result.known);
    }
    if (result.other_accounts > 0) {
        text += QStringLiteral(
                    "Buchungen auf Konten, von denen keine Anordnung zahlt, "
                    "übergangen: %1.\n")
                    .arg(result.other_accounts);
    }
    if (result.left_aside > 0) {
        text += QStringLiteral(
                    "Gutschriften und noch nicht gebuchte Umsätze, die keine Ausgabe "
                    "betreffen: %1.\n")
                    .arg(result.left_aside);
    }
    if (result.paper_offered > 0) {
        text += QStringLiteral("Gedruckte Formulare: %1 vorgeschlagen, %2 bestätigt.\n")
                    .arg(result.paper_offered)
                    .arg(result.paper_taken);
    }
    if (!result.unmatched.empty()) {
        text += QStringLiteral("Nicht zugeordnet (bitte selbst prüfen):\n");
        for (const UnmatchedItem& item : result.unmatched) {
            // All four texts go into one arg call, which replaces the places in a single pass, so
            // a "%1" within an item's text stays as it is.
            text += QStringLiteral("  %1  %2  %3  %4\n")
                        .arg(ShownIsoDay(item.date), ShownCents(item.cents),
                             item.iban.isEmpty() ? QStringLiteral("(ohne IBAN)") : item.iban,
                             item.what);
        }
    }
    if (!result.refusals.isEmpty()) {
        text += QStringLiteral("Nicht gelesen, nichts daraus übernommen:\n");
        for (const QString& refusal : result.refusals) {
            text += QStringLiteral("  ") + refusal + u'\n';
        }
    }
    return text.trimmed();
}
