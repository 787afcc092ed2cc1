/*
 * Works out which entries of the print journal the bank has booked, executed, rejected or
 * returned, from its account statements and status reports. The constructor indexes the journal by
 * InstrId, block, EndToEndId and paper form, and replays earlier notes into known_, booked_ and
 * rejected_. Match takes one message at a time and hands it to MatchStatuses or MatchStatement;
 * results gather in a MessageOutcome, while the three sets carry over to the next message.
 * MatchDeferred belongs after the last Match, since a batch booking that did not fit its block may
 * fit once a later report has refused one of the transfers.
 */
#include "StatementMatch.h"

#include <QDateTime>

#include <algorithm>

#include "AccountCheck.h"
#include "BankCalendar.h"
#include "Money.h"

namespace {

// The key of the paper index and the tail of the EndToEndId key: 1250 cents give "1250|" and the
// account. Indexing and lookup must both build it here, or equal amounts and IBANs would miss each
// other.
QString AmountKey(qint64 cents, const QString& iban) {
    return QString::number(cents) + u'|' + CompactAccount(iban);
}

// The two ISO 20022 codes for a completed settlement: ACSC on the payer's account, ACCC on the
// payee's.
bool IsExecuted(const QString& status) {
    return status == QStringLiteral("ACSC") || status == QStringLiteral("ACCC");
}

// The local day of a journal entry's UTC time; the entries of one output
// share it, so it is worked out once for each.
QDate OutDay(const QString& time_utc, QHash<QString, QDate>& days) {
    const auto found = days.constFind(time_utc);
    if (found != days.cend()) {
        return *found;
    }
    // The day has to be local because the bank's booking dates are compared with it: 23:30 UTC on
    // 1 March is already 2 March in Germany.
    const QDate day = QDateTime::fromString(time_utc, Qt::ISODate).toLocalTime().date();
    days.insert(time_utc, day);
    return day;
}

}  // namespace

// Counting starts on the day after printing. A form printed on Monday 2 March 2026 can be booked
// up to Monday 16 March.
QDate LastPaperBookingDay(QDate printed) {
    QDate day = printed;
    for (int counted = 0; counted < 10;) {
        day = day.addDays(1);
        if (IsBankWorkingDay(day)) {
            ++counted;
        }
    }
    return day;
}

// The indexes hold positions in the sorted journal_, so its order must not change afterwards.
// cents_ and out_dates_ run parallel to it, one element for each entry.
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
        QString reason;
        const std::optional<Money> amount = OrderAmount(entry.betrag, &reason);
        // -1 stands for an amount that could not be read; it is pushed all the same, to keep the
        // positions in step.
        cents_.push_back(amount ? amount->cents : -1);
        out_dates_.push_back(OutDay(entry.time_utc, days));
        // On a repeated InstrId the entry with the higher number replaces the earlier one.
        if (!entry.instruction_id.isEmpty()) {
            by_instruction_.insert(entry.instruction_id, i);
        }
        if (!entry.payment_info_id.isEmpty()) {
            by_block_[entry.payment_info_id].push_back(i);
        }
        // Without an amount or a payee IBAN there is no key for the two indexes below; the entry
        // can still be found by InstrId or block.
        if (!amount || entry.creditor_iban.isEmpty()) {
            continue;
        }
        if (entry.kind == OutputKind::SepaFile && !entry.end_to_end_id.isEmpty()) {
            by_end_to_end_[entry.end_to_end_id + u'|' +
                           AmountKey(amount->cents, entry.creditor_iban)]
                .push_back(i);
        } else if (entry.kind == OutputKind::Print) {
            by_paper_[AmountKey(amount->cents, entry.creditor_iban)].push_back(i);
        }
    }
    for (const BankNote& note : notes) {
        // A note's key names one transfer, ending in "#2" or "#Block2" for example. The part
        // before "#" is the key of the whole booking or status, which is what known_ is asked for.
        known_.insert(note.key.section(u'#', 0, 0));
        const auto found = by_number.find(note.number);
        // Executed and returned notes make their key known but touch neither set.
        if (found != by_number.end() && note.kind == FateKind::Booked) {
            booked_.insert(*found);
        } else if (found != by_number.end() && note.kind == FateKind::Rejected) {
            rejected_.insert(*found);
        }
    }
}

MessageOutcome StatementMatcher::Match(const QString& name, const BankMessage& message) {
    MessageOutcome outcome;
    outcome.name = name;
    if (message.status_report) {
        MatchStatuses(outcome, name, message);
        return outcome;
    }
    // A message without statements is not refused; otherwise one statement for an account of ours
    // is enough to accept it.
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
    for (const BankEntry& entry : statement.entries) {
        if (entry.status != QStringLiteral("BOOK")) {
            ++outcome.left_aside;  // booked later, and read then
            continue;
        }
        // Known by the bank's reference, else by account, date, amount and place.
        const QString key =
            prefix + (!entry.servicer_ref.isEmpty()
                          ? QStringLiteral("ref|") + entry.servicer_ref
                          : entry.booking_date + u'|' + (entry.debit ? u'-' : u'+') +
                                QString::number(entry.cents) + u'|' + statement.id + u'|' +
                                QString::number(entry.position));
        // Without a bank reference the key looks like "camt|account|2026-03-02|-1250|S1|3", so the
        // entry is recognised again only at the same place in a statement of the same id.
        if (known_.contains(key)) {
            ++outcome.known;
            continue;
        }
        // Entered before matching, so a second copy of the entry in this reading counts as known,
        // whatever became of the first.
        known_.insert(key);
        Booking booking;
        booking.key = key;
        booking.date = entry.booking_date;
        booking.source =
            source_start + (entry.servicer_ref.isEmpty()
                                ? QStringLiteral("Buchung ") + QString::number(entry.position)
                                : QStringLiteral("Ref. ") + entry.servicer_ref);

        std::vector<BankTransaction> transfers = entry.transactions;
        if (transfers.empty()) {
            transfers.emplace_back();  // the entry alone: its amount, no ids
        }
        const bool returned = std::any_of(transfers.begin(), transfers.end(),
                                          [](const BankTransaction& t) { return t.returned; });
        // Each transfer with a key of its own, and its own amount (the
        // entry's when it is the only one).
        const auto each_transfer = [&](const auto& match) {
            // Numbers start at 1. With several transfers the entry's sum belongs to none of them,
            // so one without its own amount gets -1, which rules out a match by EndToEndId or
            // paper form.
            for (size_t i = 0; i < transfers.size(); ++i) {
                Booking one = booking;
                one.key += u'#' + QString::number(i + 1);
                const qint64 cents = transfers[i].cents >= 0 ? transfers[i].cents
                                     : transfers.size() == 1 ? entry.cents
                                                             : -1;
                match(one, transfers[i], cents);
            }
        };
        // Money coming back. A returned transfer leads to a Returned note; a reversal with no
        // returned transfer leads to a Rejected one.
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
        // Ids on a single transfer are enough to match one by one; a block is tried as a whole
        // when there are none.
        const bool with_ids =
            std::any_of(transfers.begin(), transfers.end(), [](const BankTransaction& t) {
                return !t.instruction_id.isEmpty() || !t.end_to_end_id.isEmpty();
            });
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

// Gives a position in journal_, or -1. A known InstrId decides alone, without a look at amount,
// IBAN or date; failing that, EndToEndId counts together with the amount and one of ibans.
int StatementMatcher::FindTransfer(const BankTransaction& tx, qint64 cents,
                                   const QStringList& ibans, const QString& before) {
    if (!tx.instruction_id.isEmpty()) {
        const auto found = by_instruction_.find(tx.instruction_id);
        if (found != by_instruction_.end()) {
            return *found;
        }
    }
    if (tx.end_to_end_id.isEmpty() || cents < 0) {
        return -1;
    }
    // An empty before gives an invalid date and so sets no limit, which is how MatchReturn calls
    // it.
    const QDate last_day = QDate::fromString(before, Qt::ISODate);
    int fallback = -1;
    for (const QString& iban : ibans) {
        if (iban.isEmpty()) {
            continue;
        }
        const auto found = by_end_to_end_.find(tx.end_to_end_id + u'|' + AmountKey(cents, iban));
        if (found == by_end_to_end_.end()) {
            continue;
        }
        for (int index : *found) {
            if (last_day.isValid() && out_dates_[static_cast<size_t>(index)] > last_day) {
                continue;
            }
            if (!booked_.contains(index)) {
                return index;
            }
            // Remembers the first booked candidate, handed back when no unbooked one turns up.
            // MatchReturn relies on it, as the transfer coming back may well be booked already.
            if (fallback < 0) {
                fallback = index;
            }
        }
    }
    return fallback;
}

// Writes the note and updates the sets together, so the next booking in the same reading sees the
// new state. Executed and Returned change neither set: an executed transfer can still be matched
// to its booking, and a booked one that is returned stays booked.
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
    if (kind == FateKind::Booked) {
        booked_.insert(index);
    } else if (kind == FateKind::Rejected) {
        rejected_.insert(index);
    }
}

// Ends in one of three places: a note found by id, a printed form in outcome.paper, or a line in
// outcome.unmatched. A transfer with ids is not tried against the printed forms.
void StatementMatcher::MatchDebit(MessageOutcome& outcome, const Booking& booking,
                                  const BankTransaction& tx, qint64 cents) {
    const bool with_ids = !tx.instruction_id.isEmpty() || !tx.end_to_end_id.isEmpty();
    if (with_ids) {
        const int index = FindTransfer(tx, cents, {tx.creditor_iban}, booking.date);
        // By its InstrId a transfer is known for sure, even when its block
        // was booked as one already (the details of a batch booking); by
        // EndToEndId a second booking is listed instead: it may be paid twice.
        const bool by_instruction =
            index >= 0 && journal_[static_cast<size_t>(index)].instruction_id == tx.instruction_id;
        if (index >= 0 && (by_instruction || !booked_.contains(index))) {
            Add(outcome, booking, index, FateKind::Booked, {});
            return;
        }
    } else if (cents >= 0 && !tx.creditor_iban.isEmpty()) {
        // A printed form: amount and payee IBAN, printed at most ten bank
        // working days before; the oldest form not yet booked.
        const QDate booked_on = QDate::fromString(booking.date, Qt::ISODate);
        const auto found = by_paper_.find(AmountKey(cents, tx.creditor_iban));
        if (found != by_paper_.end()) {
            for (int index : *found) {
                const QDate printed = out_dates_[static_cast<size_t>(index)];
                // Both ends of the window count: a form printed on 2 March 2026 takes bookings
                // from that day through 16 March.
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
                outcome.paper.push_back(
                    {note, journal_[static_cast<size_t>(index)], booking.source});
                // Marked at once, so a second equal booking goes to the next oldest form.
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
    outcome.unmatched.push_back(
        {booking.date, cents, tx.creditor_iban, what + QStringLiteral(" – ") + booking.source});
}

// All or nothing: on false neither the outcome nor the sets have changed, so the same batch can be
// tried again in MatchDeferred.
bool StatementMatcher::MatchBatch(MessageOutcome& outcome, const Booking& booking,
                                  const BankEntry& entry) {
    const auto found = by_block_.find(entry.batch_payment_info_id);
    if (found == by_block_.end()) {
        return false;
    }
    // The transfers the bank refused are not in the sum it books.
    std::vector<int> booked;
    // Transfers of 10.00, 20.00 and 5.00 with the last one refused make 3000 cents and a count of
    // 2.
    qint64 total = 0;
    for (int index : *found) {
        if (!rejected_.contains(index)) {
            booked.push_back(index);
            // The maximum keeps the -1 of an unreadable amount from lowering the sum.
            total += std::max<qint64>(cents_[static_cast<size_t>(index)], 0);
        }
    }
    // A negative batch_count is taken as not given, and the sum then decides alone.
    if (booked.empty() || total != entry.cents ||
        (entry.batch_count >= 0 && entry.batch_count != static_cast<int>(booked.size()))) {
        return false;
    }
    for (size_t i = 0; i < booked.size(); ++i) {
        Booking one = booking;
        one.key += QStringLiteral("#Block") + QString::number(i + 1);
        Add(outcome, one, booked[i], FateKind::Booked, {});
    }
    return true;
}

void StatementMatcher::MatchReturn(MessageOutcome& outcome, const Booking& booking,
                                   const BankTransaction& tx, qint64 cents, bool reversal) {
    // The journal knows the payee's IBAN, and either party of a booking that runs backwards may
    // carry it, so both are tried.
    const int index = FindTransfer(tx, cents, {tx.creditor_iban, tx.debtor_iban}, {});
    if (index >= 0) {
        // Rejected also takes the transfer out of the sum MatchBatch expects for its block.
        Add(outcome, booking, index, reversal ? FateKind::Rejected : FateKind::Returned,
            tx.return_reason);
        return;
    }
    outcome.unmatched.push_back(
        {booking.date, cents, !tx.creditor_iban.isEmpty() ? tx.creditor_iban : tx.debtor_iban,
         QStringLiteral("Rückbuchung%1 – %2")
             .arg(tx.end_to_end_id.isEmpty() ? QString()
                                             : QStringLiteral(", EndToEndId ") + tx.end_to_end_id,
                  booking.source)});
}

// A report is refused as a whole unless the journal knows blocks of the file it names. A status
// that decides something is then resolved to journal entries by its level, and those entries get
// the notes.
void StatementMatcher::MatchStatuses(MessageOutcome& outcome, const QString& name,
                                     const BankMessage& message) {
    // The file's own blocks: their PmtInfIds start with its MsgId.
    std::vector<int> file_entries;
    // The dash keeps the file "M1" from taking in the blocks of "M12".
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
    const QString date = !message.created_date.isEmpty()
                             ? message.created_date
                             : QDate::currentDate().toString(Qt::ISODate);
    for (const BankStatus& status : message.statuses) {
        const bool rejected = status.status == QStringLiteral("RJCT");
        if (!rejected && !IsExecuted(status.status)) {
            continue;  // received or accepted: nothing decided yet
        }
        QString id;
        std::vector<int> targets;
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
                int index = -1;
                if (!status.instruction_id.isEmpty()) {
                    index = by_instruction_.value(status.instruction_id, -1);
                }
                if (index < 0 && !status.end_to_end_id.isEmpty()) {
                    // By EndToEndId within the block (or file) it belongs to.
                    const std::vector<int> among = by_block_.value(status.payment_info_id);
                    // A block id the journal lacks gives an empty list, which widens the search to
                    // the whole file; the first hit wins.
                    for (int candidate : among.empty() ? file_entries : among) {
                        if (journal_[static_cast<size_t>(candidate)].end_to_end_id ==
                            status.end_to_end_id) {
                            index = candidate;
                            break;
                        }
                    }
                }
                if (index >= 0) {
                    targets.push_back(index);
                }
                break;
            }
        }
        // The status is part of the key, so ACSC and RJCT for the same id in one report count as
        // two separate facts.
        const QString key =
            QStringLiteral("pain|%1|%2|%3").arg(message.message_id, id, status.status);
        if (known_.contains(key)) {
            ++outcome.known;
            continue;
        }
        // Not entered in known_, so a further copy of this status is listed again.
        if (targets.empty()) {
            outcome.unmatched.push_back(
                {date, status.cents, status.creditor_iban,
                 QStringLiteral("Status %1 für %2 – %3").arg(status.status, id, name)});
            continue;
        }
        known_.insert(key);
        Booking booking;
        booking.key = key;
        booking.date = date;
        booking.source = name.section(QStringLiteral(": "), -1) + QStringLiteral(", Bericht ") +
                         message.message_id;
        for (size_t i = 0; i < targets.size(); ++i) {
            Booking one = booking;
            one.key += u'#' + QString::number(i + 1);
            Add(outcome, one, targets[i], rejected ? FateKind::Rejected : FateKind::Executed,
                status.reason);
        }
    }
}

// Sees rejected_ as the reports read so far have left it: a block of 35.00 booked as 30.00 fits
// once a report has refused its transfer of 5.00.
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
    // Emptied so that a second call does not list the same batches again.
    deferred_batches_.clear();
    return outcome;
}
