/*
 * Turns what the bank reports (booked entries, status reports, payee name checks) into notes on
 * journal entries, or into lines for the user to check. The constructor indexes the journal and
 * replays earlier notes, so a matcher starts from what is already known. Match then sends a status
 * report to MatchStatuses and account statements to MatchStatement, which splits entries into
 * debits, batches and returns. Add records a certain match both in the outcome and in booked_,
 * rejected_, returned_ and settled_on_, which later matches read, so the order of messages
 * matters. MatchDeferred belongs after the last Match, when the refusals that change a batch's
 * total have been read.
 */
#include "StatementMatch.h"

#include <QDateTime>

#include <algorithm>

#include "AccountCheck.h"
#include "BankCalendar.h"
#include "Clock.h"
#include "Money.h"

namespace {

// The constructor files entries under this key and the lookups build it the same way, so the two
// must not drift apart. 1250 cents gives "1250|" followed by the compacted IBAN; the separator
// keeps the digits of the amount apart from the account.
QString AmountKey(qint64 cents, const QString& iban) {
    return QString::number(cents) + u'|' + CompactAccount(iban);
}

// Only these two codes, which report a completed settlement, count as carried out. MatchStatuses
// skips any other code except RJCT, so a merely accepted transfer never becomes settled.
bool IsExecuted(const QString& status) {
    return status == QStringLiteral("ACSC") || status == QStringLiteral("ACCC");
}

// The local day of a journal entry's UTC time; the entries of one output
// share it, so it is worked out once for each.
QDate OutDay(const JournalEntry& entry, QHash<QString, QDate>& days) {
    const auto found = days.constFind(entry.time_utc);
    if (found != days.cend()) {
        return *found;
    }
    const QDate day = OutputDay(entry);
    days.insert(entry.time_utc, day);
    return day;
}

}  // namespace

QDate LastPaperBookingDay(QDate printed) {
    return BankWorkingDaysAfter(printed, 10);
}

// Builds the lookups from the journal first and replays the notes second, because a note names its
// entry by number and has to be turned into a position in journal_. Those positions are what the
// hashes and sets hold, so journal_ must not be reordered or shortened once this has run.
StatementMatcher::StatementMatcher(std::vector<JournalEntry> journal,
                                   const std::vector<BankNote>& notes, QSet<QString> accounts)
    : journal_(std::move(journal)), accounts_(std::move(accounts)) {
    // Oldest first: of two equal candidates, the older output is booked first.
    std::sort(journal_.begin(), journal_.end(),
              [](const JournalEntry& a, const JournalEntry& b) { return a.number < b.number; });
    QHash<qint64, int> by_number;
    QHash<QString, QDate> days;
    for (int i = 0; i < static_cast<int>(journal_.size()); ++i) {
        const JournalEntry& entry = journal_[static_cast<size_t>(i)];
        by_number.insert(entry.number, i);
        // Both vectors get a placeholder before any continue, so that cents_[i] and out_dates_[i]
        // belong to journal_[i] for non-outputs too. -1 stands for no usable amount.
        cents_.push_back(-1);
        out_dates_.push_back({});
        if (!IsOutput(entry.kind)) {
            continue;  // a note on the release switch: nothing went out
        }
        QString reason;
        const std::optional<Money> amount = OrderAmount(entry.betrag, &reason);
        cents_.back() = amount ? amount->cents : -1;
        out_dates_.back() = OutDay(entry, days);
        if (!entry.instruction_id.isEmpty()) {
            // insert replaces an earlier value, so if two entries carried the same id, the one
            // with the higher number would be found.
            by_instruction_.insert(entry.instruction_id, i);
        }
        if (!entry.payment_info_id.isEmpty()) {
            by_block_[entry.payment_info_id].push_back(i);
        }
        // Without an amount or a payee IBAN there is no key to file the entry under. It can still
        // be found by its InstrId or its block, which were stored above.
        if (!amount || entry.creditor_iban.isEmpty()) {
            continue;
        }
        if (entry.kind == OutputKind::SepaFile && !entry.end_to_end_id.isEmpty()) {
            by_end_to_end_[entry.end_to_end_id + u'|' +
                           AmountKey(amount->cents, entry.creditor_iban)]
                .push_back(i);
        } else if (entry.kind == OutputKind::Print || entry.kind == OutputKind::GiroCode) {
            // A form, or a code paid in the payer's banking app: no ids of ours.
            by_paper_[AmountKey(amount->cents, entry.creditor_iban)].push_back(i);
        }
    }
    for (const BankNote& note : notes) {
        // One bank event can yield several notes whose keys differ only after the '#', such as
        // "#1", "#2" or "#Block1". Cutting there restores the event's own key, which is what the
        // matching methods look up. This happens even when the note's number is not in the
        // journal, so the event still counts as read.
        known_.insert(note.key.section(u'#', 0, 0));
        const auto found = by_number.find(note.number);
        if (found == by_number.end()) {
            continue;
        }
        switch (note.kind) {
            case FateKind::Booked:
                // A booked output is also a settled one, hence the fall through to the date below;
                // an executed one gets the date without counting as booked, so its debit can still
                // be matched.
                booked_.insert(*found);
                [[fallthrough]];
            case FateKind::Executed:
                // Keeps the earliest day whatever order the notes come in: executed on 2026-12-15
                // and booked on 2026-12-17 leaves 2026-12-15. Comparing the text works because ISO
                // dates sort as strings in date order.
                if (!settled_on_.contains(*found) || note.date < settled_on_.value(*found)) {
                    settled_on_.insert(*found, note.date);
                }
                break;
            case FateKind::Rejected:
                rejected_.insert(*found);
                break;
            case FateKind::Returned:
                returned_.insert(*found);
                break;
            case FateKind::NameChecked:
                break;  // the name, not the money
        }
    }
}

// An output without a settlement, or with an empty date, is not settled. The day itself counts:
// settled on 2026-12-17 passes for "2026-12-17" and fails for "2026-12-16".
bool StatementMatcher::SettledBy(int index, const QString& day) const {
    const auto found = settled_on_.constFind(index);
    return found != settled_on_.cend() && !found->isEmpty() && *found <= day;
}

MessageOutcome StatementMatcher::Match(const QString& name, const BankMessage& message) {
    MessageOutcome outcome;
    outcome.name = name;
    if (message.status_report) {
        MatchStatuses(outcome, name, message);
        return outcome;
    }
    // A message without statements is not refused, as there is no foreign account to name.
    // Otherwise one statement for an account in accounts_ is enough to avoid the refusal; entries
    // of the others are still counted in other_accounts.
    bool any_of_ours = message.statements.empty();
    QString foreign;
    for (const BankStatement& statement : message.statements) {
        if (!accounts_.contains(CompactAccount(statement.account_iban))) {
            outcome.other_accounts += static_cast<int>(statement.entries.size());
            foreign = statement.account_iban;
            continue;
        }
        any_of_ours = true;
        MatchStatement(outcome, name, statement);
    }
    if (!any_of_ours) {
        outcome.refusal =
            QStringLiteral("Sie gilt für das Konto %1, von dem keine Anordnung der Tabelle zahlt.")
                .arg(foreign.isEmpty() ? QStringLiteral("(ohne IBAN)") : foreign);
    }
    return outcome;
}

void StatementMatcher::MatchStatement(MessageOutcome& outcome, const QString& name,
                                      const BankStatement& statement) {
    const QString account = CompactAccount(statement.account_iban);
    const QString prefix = QStringLiteral("camt|") + account + u'|';
    // Short enough for a column: the file (within its ZIP file) and the
    // bank's reference, which the statement itself shows too.
    const QString source_start = name.section(QStringLiteral(": "), -1) + QStringLiteral(", ");
    QHash<QString, int> occurrences;  // of each event in this statement
    for (const BankEntry& entry : statement.entries) {
        // Nothing is put into known_ here. The key below does not contain the status, so
        // remembering an entry that is still pending would make its later booking look already
        // read.
        if (entry.status != QStringLiteral("BOOK")) {
            ++outcome.left_aside;  // booked later, and read then
            continue;
        }
        // One event is one event, in whichever statement it comes: known by
        // what it is (account, day, amount, ids, reason), the n-th of its
        // kind in this statement. Keys of earlier versions (by the bank's
        // reference, or by the statement's id and place) count as known too.
        QString what = entry.booking_date + u'|' + (entry.debit ? u'-' : u'+') +
                       QString::number(entry.cents) + u'|' + entry.batch_payment_info_id;
        for (const BankTransaction& t : entry.transactions) {
            what += u'|' + t.instruction_id + u'/' + t.end_to_end_id + u'/' +
                    QString::number(t.cents) + u'/' + t.return_reason;
        }
        // The counter starts at zero for a new text, so the first such event ends in "|n1". Two
        // equal debits on one day become n1 and n2, and a second statement listing both yields the
        // same two keys again. It has to count before the known_ check, or a known first event
        // would hand its number to the second.
        const QString key =
            prefix + what + QStringLiteral("|n") + QString::number(++occurrences[what]);
        const QString earlier_key =
            prefix + (!entry.servicer_ref.isEmpty()
                          ? QStringLiteral("ref|") + entry.servicer_ref
                          : entry.booking_date + u'|' + (entry.debit ? u'-' : u'+') +
                                QString::number(entry.cents) + u'|' + statement.id + u'|' +
                                QString::number(entry.position));
        if (known_.contains(key) || known_.contains(earlier_key)) {
            ++outcome.known;
            continue;
        }
        // Remembered before matching, so a repeat in a later message counts as known even if this
        // entry ends up unmatched or deferred.
        known_.insert(key);
        Booking booking;
        booking.key = key;
        booking.date = entry.booking_date;
        booking.source =
            source_start + (entry.servicer_ref.isEmpty()
                                ? QStringLiteral("Buchung ") + QString::number(entry.position)
                                : QStringLiteral("Ref. ") + entry.servicer_ref);

        // A copy, because an entry without details gets an empty transfer added, which lets the
        // code below treat both cases alike.
        std::vector<BankTransaction> transfers = entry.transactions;
        if (transfers.empty()) {
            transfers.emplace_back();  // the entry alone: its amount, no ids
        }
        const bool returned = std::any_of(transfers.begin(), transfers.end(),
                                          [](const BankTransaction& t) { return t.returned; });
        // Each transfer with a key of its own, and its own amount (the
        // entry's when it is the only one).
        const auto each_transfer = [&](const auto& match) {
            for (size_t i = 0; i < transfers.size(); ++i) {
                Booking one = booking;
                one.key += u'#' + QString::number(i + 1);
                // A transfer without its own amount may take the entry's only when it is alone.
                // With an entry of 5000 cents and two transfers without amounts, both get -1,
                // since the split is unknown; the matching methods read a negative amount as not
                // given.
                const qint64 cents = transfers[i].cents >= 0 ? transfers[i].cents
                                     : transfers.size() == 1 ? entry.cents
                                                             : -1;
                match(one, transfers[i], cents);
            }
        };
        // A single returned transfer sends the entire credit this way. A reversal without return
        // details is passed on as such, and MatchReturn then notes a rejection instead of a
        // return.
        if (!entry.debit && (returned || entry.reversal)) {
            each_transfer([&](const Booking& one, const BankTransaction& t, qint64 cents) {
                MatchReturn(outcome, one, t, cents, entry.reversal && !returned);
            });
            continue;
        }
        if (!entry.debit || entry.reversal) {
            ++outcome.left_aside;  // money in, or a debit taken back
            continue;
        }
        const bool with_ids =
            std::any_of(transfers.begin(), transfers.end(), [](const BankTransaction& t) {
                return !t.instruction_id.isEmpty() || !t.end_to_end_id.isEmpty();
            });
        // A batch is matched as a block only if none of its transfers has an id; with ids, each
        // transfer is matched by itself further down. MatchBatch stands last in the condition
        // because it adds notes when it succeeds.
        if (!entry.batch_payment_info_id.isEmpty() && !with_ids &&
            MatchBatch(outcome, booking, entry)) {
            continue;
        }
        if (!entry.batch_payment_info_id.isEmpty() && !with_ids) {
            // Tried again once every message is read: a status report later
            // in the same reading may name a transfer the bank left out.
            deferred_batches_.push_back({booking, entry});
            continue;
        }
        each_transfer([&](const Booking& one, const BankTransaction& t, qint64 cents) {
            MatchDebit(outcome, one, t, cents);
        });
    }
}

std::vector<int> StatementMatcher::Candidates(const BankTransaction& tx, qint64 cents,
                                              const QStringList& ibans, bool strict,
                                              bool* by_instruction) {
    *by_instruction = false;
    QStringList given;
    for (const QString& iban : ibans) {
        if (!iban.isEmpty()) {
            given << CompactAccount(iban);
        }
    }
    // For returns: without both an amount and an account to compare, not even a known InstrId is
    // enough.
    if (strict && (given.isEmpty() || cents < 0)) {
        return {};
    }
    if (!tx.instruction_id.isEmpty()) {
        // An InstrId that the journal does not hold falls through to the EndToEndId. One that it
        // does hold ends the search here, even if amount or account disagree, and by_instruction
        // is then true although the result is empty.
        const auto found = by_instruction_.find(tx.instruction_id);
        if (found != by_instruction_.end()) {
            // Our own id, one transfer of one file: it names that one or none.
            *by_instruction = true;
            const size_t index = static_cast<size_t>(*found);
            // A value the bank left out is not held against the transfer: -1 cents or an empty
            // list of IBANs counts as agreeing. With 1250 given, cents_ must be exactly 1250.
            const bool amount_agrees = cents < 0 || cents_[index] == cents;
            const bool account_agrees =
                given.isEmpty() || given.contains(CompactAccount(journal_[index].creditor_iban));
            if (amount_agrees && account_agrees) {
                return {*found};
            }
            return {};
        }
    }
    // An EndToEndId can be shared by several outputs, so unlike the InstrId it is looked up only
    // together with an amount and an account.
    if (tx.end_to_end_id.isEmpty() || cents < 0 || given.isEmpty()) {
        return {};
    }
    std::vector<int> found_all;
    for (const QString& iban : given) {
        const auto found = by_end_to_end_.find(tx.end_to_end_id + u'|' + AmountKey(cents, iban));
        if (found != by_end_to_end_.end()) {
            for (int index : *found) {
                // If two of the given IBANs are the same account, the same list is read twice.
                // Without this check one output would count as two candidates and be reported as
                // ambiguous.
                if (std::find(found_all.begin(), found_all.end(), index) == found_all.end()) {
                    found_all.push_back(index);
                }
            }
        }
    }
    return found_all;
}

// Writes the note and updates the sets in one step, so that the next match already sees this one.
// index must be a valid position in journal_. A name check leaves the sets alone, as it says
// nothing about the money.
void StatementMatcher::Add(MessageOutcome& outcome, const Booking& booking, int index,
                           FateKind kind, const QString& reason) {
    BankNote note;
    note.key = booking.key;
    note.number = journal_[static_cast<size_t>(index)].number;
    note.kind = kind;
    note.date = booking.date;
    note.reason = reason;
    note.source = booking.source;
    outcome.notes.push_back(note);
    switch (kind) {
        case FateKind::Booked:
            booked_.insert(index);
            [[fallthrough]];
        case FateKind::Executed:
            if (!settled_on_.contains(index)) {
                settled_on_.insert(index, booking.date);
            }
            break;
        case FateKind::Rejected:
            rejected_.insert(index);
            break;
        case FateKind::Returned:
            returned_.insert(index);
            break;
        case FateKind::NameChecked:
            break;
    }
}

void StatementMatcher::MatchDebit(MessageOutcome& outcome, const Booking& booking,
                                  const BankTransaction& tx, qint64 cents) {
    const bool with_ids = !tx.instruction_id.isEmpty() || !tx.end_to_end_id.isEmpty();
    bool ambiguous = false;
    if (with_ids) {
        bool by_instruction = false;
        const std::vector<int> candidates =
            Candidates(tx, cents, {tx.creditor_iban}, false, &by_instruction);
        // By its InstrId a transfer is known for sure, even when its block
        // was booked as one already (the details of a batch booking); by
        // EndToEndId only a transfer not booked yet, put out by that day,
        // and only one: a second booking may be a second payment.
        if (by_instruction && candidates.size() == 1) {
            Add(outcome, booking, candidates.front(), FateKind::Booked, {});
            return;
        }
        const QDate last_day = QDate::fromString(booking.date, Qt::ISODate);
        std::vector<int> open;
        // Drops outputs that already have a fate or were put out after the booking day. For
        // example, of two outputs with the same EndToEndId, amount and IBAN, one already booked
        // leaves a single open one, which is then certain. A booking date that cannot be read
        // switches off only the date test.
        for (int index : candidates) {
            const size_t i = static_cast<size_t>(index);
            if (!booked_.contains(index) && !rejected_.contains(index) &&
                !returned_.contains(index) && (!last_day.isValid() || out_dates_[i] <= last_day)) {
                open.push_back(index);
            }
        }
        if (!by_instruction && open.size() == 1) {
            Add(outcome, booking, open.front(), FateKind::Booked, {});
            return;
        }
        ambiguous = open.size() > 1;
    }
    // A printed form, or a GiroCode: amount and payee IBAN, put out at most
    // ten bank working days before; the oldest not yet booked. A form's
    // customer reference may come back as the booking's EndToEndId: a debit
    // no transfer of ours fits is tried as a form too.
    if (!ambiguous && cents >= 0 && !tx.creditor_iban.isEmpty()) {
        const QDate booked_on = QDate::fromString(booking.date, Qt::ISODate);
        const auto found = by_paper_.find(AmountKey(cents, tx.creditor_iban));
        if (found != by_paper_.end()) {
            for (int index : *found) {
                const QDate printed = out_dates_[static_cast<size_t>(index)];
                // The window includes both ends: the day of printing and the last day allowed.
                // Unlike the search by id above, a booking date that cannot be read rules out
                // every form, because the date is part of the evidence here.
                if (booked_.contains(index) || !booked_on.isValid() || printed > booked_on ||
                    booked_on > LastPaperBookingDay(printed)) {
                    continue;
                }
                BankNote note;
                note.key = booking.key;
                note.number = journal_[static_cast<size_t>(index)].number;
                note.kind = FateKind::Booked;
                note.date = booking.date;
                note.source = booking.source;
                // Goes into paper and not into notes, because the user has yet to confirm it.
                // booked_ is set all the same, so a second equal debit takes the next form;
                // settled_on_ is left alone, so this proposal does not count as settled for a
                // return.
                outcome.paper.push_back(
                    {note, journal_[static_cast<size_t>(index)], booking.source});
                booked_.insert(index);
                return;
            }
        }
    }
    QString what = QStringLiteral("Abbuchung");
    if (!tx.instruction_id.isEmpty()) {
        what += QStringLiteral(", InstrId ") + tx.instruction_id;
    }
    if (!tx.end_to_end_id.isEmpty()) {
        what += QStringLiteral(", EndToEndId ") + tx.end_to_end_id;
    }
    if (ambiguous) {
        what += QStringLiteral(", ") + kNotAssigned;
    }
    outcome.unmatched.push_back(
        {booking.date, cents, tx.creditor_iban, what + QStringLiteral(" – ") + booking.source});
}

// Books a whole block or nothing. The checks come before the first Add, so a false result leaves
// no trace and MatchDeferred can safely repeat the call.
bool StatementMatcher::MatchBatch(MessageOutcome& outcome, const Booking& booking,
                                  const BankEntry& entry) {
    const auto found = by_block_.find(entry.batch_payment_info_id);
    if (found == by_block_.end()) {
        return false;
    }
    // The transfers the bank refused are not in the sum it books.
    std::vector<int> booked;
    qint64 total = 0;
    for (int index : *found) {
        if (!rejected_.contains(index)) {
            booked.push_back(index);
            // An amount of -1 adds nothing instead of taking a cent off the total. With transfers
            // of 1000, 2000 and 500 cents and the second refused, the entry must be 1500 and its
            // count, if given, 2.
            total += std::max<qint64>(cents_[static_cast<size_t>(index)], 0);
        }
    }
    if (booked.empty() || total != entry.cents ||
        (entry.batch_count >= 0 && entry.batch_count != static_cast<int>(booked.size()))) {
        return false;
    }
    for (size_t i = 0; i < booked.size(); ++i) {
        Booking one = booking;
        // Gives each transfer its own key; the constructor cuts off everything from the '#', so
        // all of them lead back to the one batch entry.
        one.key += QStringLiteral("#Block") + QString::number(i + 1);
        Add(outcome, one, booked[i], FateKind::Booked, {});
    }
    return true;
}

void StatementMatcher::MatchReturn(MessageOutcome& outcome, const Booking& booking,
                                   const BankTransaction& tx, qint64 cents, bool reversal) {
    // Money back is certain only for an output of that amount to that
    // account which was booked (or carried out) by that day and has not
    // come back already: a newer output of the same order still on its way
    // is never the one returned.
    bool by_instruction = false;
    std::vector<int> fitting;
    // Both accounts are offered because the payee of our transfer may stand on either side of the
    // returned one. The strict search yields nothing without an amount and at least one IBAN.
    for (int index :
         Candidates(tx, cents, {tx.creditor_iban, tx.debtor_iban}, true, &by_instruction)) {
        if (SettledBy(index, booking.date) && !returned_.contains(index) &&
            !rejected_.contains(index)) {
            fitting.push_back(index);
        }
    }
    if (fitting.size() == 1) {
        Add(outcome, booking, fitting.front(), reversal ? FateKind::Rejected : FateKind::Returned,
            tx.return_reason);
        return;
    }
    QString ids;
    if (!tx.instruction_id.isEmpty()) {
        ids += QStringLiteral(", InstrId ") + tx.instruction_id;
    }
    if (!tx.end_to_end_id.isEmpty()) {
        ids += QStringLiteral(", EndToEndId ") + tx.end_to_end_id;
    }
    if (fitting.size() > 1) {
        ids += QStringLiteral(", ") + kNotAssigned;
    }
    outcome.unmatched.push_back({booking.date, cents,
                                 !tx.creditor_iban.isEmpty() ? tx.creditor_iban : tx.debtor_iban,
                                 QStringLiteral("Rückbuchung%1 – %2").arg(ids, booking.source)});
}

void StatementMatcher::MatchStatuses(MessageOutcome& outcome, const QString& name,
                                     const BankMessage& message) {
    // The file's own blocks: their PmtInfIds start with its MsgId.
    std::vector<int> file_entries;
    // The dash ends the id: with MsgId "M1" the block "M1-2" belongs to the file and "M12-1" does
    // not. An empty MsgId is excluded below, as it would leave a prefix of just "-".
    const QString block_prefix = message.original_message_id + u'-';
    for (auto it = by_block_.cbegin(); it != by_block_.cend(); ++it) {
        if (!message.original_message_id.isEmpty() && it.key().startsWith(block_prefix)) {
            file_entries.insert(file_entries.end(), it->begin(), it->end());
        }
    }
    if (file_entries.empty()) {
        outcome.refusal = QStringLiteral(
                              "Der Statusbericht gilt für die SEPA-Datei „%1“, die das "
                              "Druckprotokoll dieser Tabelle nicht kennt.")
                              .arg(message.original_message_id);
        return;
    }
    // The report's own date is preferred, since it becomes the settlement day that SettledBy
    // compares with later returns. Today's local date stands in when there is none.
    const QString date = !message.created_date.isEmpty()
                             ? message.created_date
                             : Clock::Current().Now().date().toString(Qt::ISODate);
    for (const BankStatus& status : message.statuses) {
        // Must come before the test of the status code, which would otherwise skip a name check
        // whose code is neither a rejection nor an execution.
        if (!status.name_check.isEmpty()) {
            MatchNameCheck(outcome, name, message, status, date, file_entries);
            continue;
        }
        const bool rejected = status.status == QStringLiteral("RJCT");
        if (!rejected && !IsExecuted(status.status)) {
            continue;  // received or accepted: nothing decided yet
        }
        QString id;
        std::vector<int> targets;
        bool ambiguous = false;
        switch (status.level) {
            case BankStatus::Level::File:
                id = message.original_message_id;
                targets = file_entries;
                break;
            case BankStatus::Level::Block: {
                id = status.payment_info_id;
                const auto found = by_block_.find(status.payment_info_id);
                if (found != by_block_.end()) {
                    targets = *found;
                }
                break;
            }
            case BankStatus::Level::Transfer: {
                id =
                    !status.instruction_id.isEmpty() ? status.instruction_id : status.end_to_end_id;
                // More than one target is cleared to none, so the branch for empty targets lists
                // the line, with the remark that it was not assigned.
                targets = TransferTargets(status, file_entries);
                if (targets.size() > 1) {
                    ambiguous = true;
                    targets.clear();
                }
                break;
            }
        }
        // Two statuses may share an EndToEndId: amount and account tell them apart.
        QString key = QStringLiteral("pain|%1|%2|%3").arg(message.message_id, id, status.status);
        if (status.level == BankStatus::Level::Transfer && status.instruction_id.isEmpty()) {
            key += QStringLiteral("|%1|%2")
                       .arg(status.cents)
                       .arg(CompactAccount(status.creditor_iban));
        }
        if (known_.contains(key)) {
            ++outcome.known;
            continue;
        }
        // An unmatched status is listed without entering known_, unlike a statement entry, which
        // is remembered before it is matched.
        if (targets.empty()) {
            outcome.unmatched.push_back(
                {date, status.cents, status.creditor_iban,
                 QStringLiteral("Status %1 für %2%3 – %4")
                     .arg(status.status, id,
                          ambiguous ? QStringLiteral(", ") + kNotAssigned : QString(), name)});
            continue;
        }
        known_.insert(key);
        Booking booking;
        booking.key = key;
        booking.date = date;
        booking.source = name.section(QStringLiteral(": "), -1) + QStringLiteral(", Bericht ") +
                         message.message_id;
        // A status for the file or a block becomes one note per output: a rejected file with three
        // outputs gives "#1" to "#3", all with the same reason.
        for (size_t i = 0; i < targets.size(); ++i) {
            Booking one = booking;
            one.key += u'#' + QString::number(i + 1);
            Add(outcome, one, targets[i], rejected ? FateKind::Rejected : FateKind::Executed,
                status.reason);
        }
    }
}

std::vector<int> StatementMatcher::TransferTargets(const BankStatus& status,
                                                   const std::vector<int>& file_entries) {
    // Dresses the status up as a transaction so that Candidates applies the same rules as for
    // debits. The search is not strict, so an InstrId alone is enough if the report gives neither
    // amount nor account.
    BankTransaction tx;
    tx.instruction_id = status.instruction_id;
    tx.end_to_end_id = status.end_to_end_id;
    bool by_instruction = false;
    // Within the block (or file) it belongs to.
    const std::vector<int> among = by_block_.value(status.payment_info_id);
    const std::vector<int>& in_file = among.empty() ? file_entries : among;
    std::vector<int> targets;
    for (int index : Candidates(tx, status.cents, {status.creditor_iban}, false, &by_instruction)) {
        if (std::find(in_file.begin(), in_file.end(), index) != in_file.end()) {
            targets.push_back(index);
        }
    }
    return targets;
}

void StatementMatcher::MatchNameCheck(MessageOutcome& outcome, const QString& name,
                                      const BankMessage& message, const BankStatus& status,
                                      const QString& date, const std::vector<int>& file_entries) {
    const QString id =
        !status.instruction_id.isEmpty() ? status.instruction_id : status.end_to_end_id;
    // Starts with "vop" where a status starts with "pain", so a name check and a status for the
    // same transfer never hide each other. Without an InstrId, amount and account are added, as
    // for a status.
    QString key = QStringLiteral("vop|%1|%2|%3").arg(message.message_id, id, status.name_check);
    if (status.instruction_id.isEmpty()) {
        key += QStringLiteral("|%1|%2").arg(status.cents).arg(CompactAccount(status.creditor_iban));
    }
    if (known_.contains(key)) {
        ++outcome.known;
        return;
    }
    // The transfer it names, as for a status.
    const std::vector<int> targets = TransferTargets(status, file_entries);
    if (targets.size() != 1) {
        outcome.unmatched.push_back(
            {date, status.cents, status.creditor_iban,
             QStringLiteral("Namensprüfung %1 für %2%3 – %4")
                 .arg(status.name_check, id,
                      targets.empty() ? QString() : QStringLiteral(", ") + kNotAssigned, name)});
        return;
    }
    known_.insert(key);
    // The name the bank holds: its own words, else the transfer's name as
    // the report gives it back, where that differs from the one sent.
    QString bank_name = status.bank_name;
    const JournalEntry& entry = journal_[static_cast<size_t>(targets.front())];
    // simplified trims the ends and reduces runs of white space to one space, so names that differ
    // only in spacing do not count as different.
    if (bank_name.isEmpty() && !status.creditor_name.isEmpty() &&
        status.creditor_name.simplified() != entry.name.simplified()) {
        bank_name = status.creditor_name;
    }
    // The bank's name is passed on only for a close match; for any other result it is dropped,
    // even if the report contains one.
    if (NameCheckOfCode(status.name_check) != NameCheck::CloseMatch) {
        bank_name.clear();
    }
    Booking booking;
    booking.key = key;
    booking.date = date;
    booking.source = name.section(QStringLiteral(": "), -1) + QStringLiteral(", Namensprüfung ") +
                     message.message_id;
    Add(outcome, booking, targets.front(), FateKind::NameChecked,
        NameCheckReason(status.name_check, bank_name));
}

// Tries each batch set aside once more, now with the refusals from all messages read. For example,
// a batch of 1500 cents that failed against a block of 3500 fits once the transfer of 2000 is
// known to be rejected. What still fails is listed, and the list is emptied, so a second call
// returns nothing new.
MessageOutcome StatementMatcher::MatchDeferred() {
    MessageOutcome outcome;
    for (const auto& [booking, entry] : deferred_batches_) {
        if (!MatchBatch(outcome, booking, entry)) {
            outcome.unmatched.push_back(
                {entry.booking_date,
                 entry.cents,
                 {},
                 QStringLiteral("Sammelbuchung PmtInfId %1 (%2), passt zu keinem Block")
                     .arg(entry.batch_payment_info_id, booking.source)});
        }
    }
    deferred_batches_.clear();
    return outcome;
}
