/*
 * Turns a list of payment orders into one or more SEPA files and keeps the output journal in step
 * with them. Orders that are unreleased, cannot be mapped or lack a confirmed account are
 * collected with their reasons, and the user decides whether the rest goes out without them. What
 * remains is checked against earlier output, built and validated in memory, entered in the journal
 * as begun, written to disk and then marked finished. The lists of paths, files, documents and
 * entry numbers run in parallel, one element per file. SepaResultText words the outcome for the
 * user.
 */
#include "SepaCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <map>

#include "AccountConfirmation.h"
#include "AppError.h"
#include "CountText.h"
#include "JournalTexts.h"
#include "KnownAccounts.h"
#include "Money.h"
#include "QuotedText.h"
#include "RecordJournal.h"
#include "SepaSchema.h"
#include "WholeFile.h"

namespace {

// "Ident 17 (Müller GmbH)", as the lists of orders name one.
QString OrderName(const PaymentRecord& record) {
    const QString ident = record[PaymentField::Ident].trimmed();
    return QStringLiteral("%1 (%2)").arg(ident.isEmpty()
                                             ? QStringLiteral("ohne Ident")
                                             : QStringLiteral("Ident ") + QuotedText(ident),
                                         QuotedText(record[PaymentField::Emp_Name].trimmed()));
}

// The files to write: one, or one per block numbered after path.
QStringList FilePaths(const QString& path, size_t blocks, bool file_per_block) {
    // With a single file the path is used exactly as given; a missing suffix is filled in only for
    // numbered files.
    if (!file_per_block || blocks < 2) {
        return {path};
    }
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("xml") : info.suffix();
    QStringList paths;
    for (size_t i = 1; i <= blocks; ++i) {
        // Only the last suffix is split off: "lohn.v2.xml" with two blocks becomes "lohn.v2-1.xml"
        // and "lohn.v2-2.xml", and "lohn" becomes "lohn-1.xml" and "lohn-2.xml", all in the folder
        // of the given path.
        paths << info.dir().filePath(
            QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(i).arg(suffix));
    }
    return paths;
}

}  // namespace

// Returns nothing when the user declines to go on without the refused orders, or declines every
// order that went out before. When no order is fit, a document fails the schema or a file cannot
// be written, it throws AppError.
std::optional<SepaResult> SepaCommand::Run(const SepaRequest& request, const QDateTime& now) {
    const QString not_done = QStringLiteral("Die SEPA-Datei wurde nicht geschrieben");
    std::vector<SepaTransfer> transfers;
    QStringList refused;
    // Where the table demands a second person's release, an order without
    // one is unfit like any other.
    std::vector<qint64> rowids;
    QStringList idents;
    for (const auto& [record, rowid] : request.orders) {
        rowids.push_back(rowid);
        idents << record[PaymentField::Ident];
    }
    // All orders are asked about in one call, and the answers are matched by position: an empty
    // text means the order may go out.
    const std::vector<QString> unreleased =
        JournalStep(not_done, [&] { return journal_.ReleaseRefusals(rowids, idents); });
    size_t index = 0;
    for (const auto& [record, rowid] : request.orders) {
        SepaOrder order = MapSepaOrder(record, rowid, now.date(), request.execution);
        // The index advances inside the condition, so it moves once per order whichever branch
        // follows. A missing release takes precedence over any reason the mapping gave.
        if (!unreleased.at(index++).isEmpty()) {
            order.transfer.reset();
            order.refusal = QStringLiteral("nicht freigegeben");
        } else if (order.transfer &&
                   NeedsDebtorAddress(order.transfer->creditor_iban,
                                      order.transfer->creditor_bic) &&
                   !request.options.debtor_address.Complete()) {
            // Dropping the transfer is what sends the order to the refused list below. An order
            // the mapping already refused has no transfer, skips the address check and keeps its
            // own reason.
            order.transfer.reset();
            order.refusal = QStringLiteral(
                "die Bank des Empfängers liegt außerhalb des EWR; dafür braucht die Datei die "
                "Anschrift des Auftraggebers: in den Einstellungen (Alt+O, SEPA-Dateien) "
                "mindestens Ort und Land eintragen");
        }
        if (order.transfer) {
            transfers.push_back(std::move(*order.transfer));
        } else {
            refused << QStringLiteral("%1: %2").arg(OrderName(record), order.refusal);
        }
    }
    // A new account of a known payee goes in only confirmed.
    QHash<qint64, QString> confirmations;  // by row
    {
        // Runs after the mapping, so no question comes up for an order that is unfit anyway. Only
        // transfers that reach the end of the loop body are kept; each continue leaves one out
        // with its reason noted.
        std::vector<SepaTransfer> confirmed;
        for (SepaTransfer& transfer : transfers) {
            const AccountNews news = JournalStep(not_done, [&] {
                return AccountNewsOf(journal_, transfer.record[PaymentField::Emp_Name],
                                     transfer.creditor_iban);
            });
            if (news.NewForKnownPayee()) {
                std::optional<QString> confirmation;
                try {
                    confirmation = ConfirmAccountBeforeOutput(dialogs_, journal_, transfer.record,
                                                              transfer.rowid);
                } catch (const AppError& error) {
                    // Unconfirmed by the release: this order stays out, named.
                    refused << QStringLiteral("%1: %2").arg(OrderName(transfer.record),
                                                            error.Message());
                    continue;
                }
                if (!confirmation) {
                    refused << QStringLiteral("%1: %2 nicht bestätigt")
                                   .arg(OrderName(transfer.record), NewAccountReason(news));
                    continue;
                }
                // Kept by row until the journal entries are made; orders without a question get an
                // empty confirmation there.
                confirmations.insert(transfer.rowid, *confirmation);
            }
            confirmed.push_back(std::move(transfer));
        }
        transfers = std::move(confirmed);
    }
    // Checked before the question below, so the user is never asked to write a file with no orders
    // in it.
    if (transfers.empty()) {
        throw AppError((request.orders.empty()
                            ? QStringLiteral("Keine Anordnung für die SEPA-Datei.")
                            : QStringLiteral("Keine Anordnung kann in eine SEPA-Datei:\n") +
                                  refused.join(u'\n')));
    }
    if (!refused.isEmpty() &&
        !dialogs_.AskYesNo(
            kSepaLeaveOutCaption,
            QStringLiteral("Diese Anordnungen können nicht in die SEPA-Datei:\n%1\n\n"
                           "Die Datei ohne sie schreiben?")
                .arg(refused.join(u'\n')))) {
        return std::nullopt;
    }
    // An order that went out before goes again only when the user says so.
    // The check and the entries are one step: when another workstation put
    // one of the orders out in between, it is asked about afresh. A journal
    // that cannot be read or written lets no file out.
    std::map<std::pair<size_t, qint64>, bool> answers;  // by order and newest entry asked about
    // These outlive the loop because the writing and the totals below use what the last round
    // produced.
    std::vector<SepaBlock> blocks;
    QStringList paths;
    std::vector<std::vector<SepaBlock>> files;
    std::vector<QByteArray> documents;
    std::vector<std::vector<qint64>> numbers;  // each file's entries
    // Each round reads the newest entries again and rebuilds everything from transfers, which
    // stays unchanged so that the index in the answer keys keeps meaning the same order.
    for (;;) {
        std::vector<SepaTransfer> agreed;
        QHash<qint64, qint64> newest_seen;  // by row
        std::vector<JournalOrder> orders;
        for (const SepaTransfer& transfer : transfers) {
            orders.push_back(OrderOf(transfer.record, transfer.rowid));
        }
        const std::vector<std::optional<JournalEntry>> newest =
            JournalStep(not_done, [&] { return journal_.LastPrintsOf(orders); });
        for (size_t i = 0; i < transfers.size(); ++i) {
            const SepaTransfer& transfer = transfers[i];
            const std::optional<JournalEntry>& last = newest[i];
            if (last) {
                // A yes for order 0 about entry 41 still holds in the next round while 41 is its
                // newest entry; if that has become 57, the key is new and the question comes
                // again.
                const auto key = std::make_pair(i, last->number);
                if (!answers.count(key)) {
                    answers[key] =
                        AskOutAgain(dialogs_, *last,
                                    AlreadyOutQuestion(
                                        OrderOf(transfer.record, transfer.rowid), *last,
                                        QStringLiteral("Nochmals in eine SEPA-Datei aufnehmen?")));
                }
                if (!answers[key]) {
                    continue;
                }
            }
            agreed.push_back(transfer);
            // Remembers the entry number the decision was based on, 0 for an order with no earlier
            // output. BeginPrintsIfNewest gets it to detect entries added since.
            newest_seen.insert(transfer.rowid, last ? last->number : 0);
        }
        if (agreed.empty()) {
            return std::nullopt;
        }

        // Every file is made and checked before the first is written.
        blocks = SepaBlocks(agreed);
        paths = FilePaths(request.path, blocks.size(), request.file_per_block);
        files.clear();
        // One path takes all blocks together; otherwise there is one path per block, so files[i]
        // belongs to paths[i].
        if (paths.size() == 1) {
            files.push_back(blocks);
        } else {
            for (const SepaBlock& block : blocks) {
                files.push_back({block});
            }
        }
        documents.clear();
        std::vector<QString> message_ids;
        for (const auto& file_blocks : files) {
            // Each file has its own message id, kept because the ids in the journal entries are
            // derived from it.
            message_ids.push_back(NewSepaMessageId(now));
            documents.push_back(
                SepaDocument(file_blocks, request.options, now, message_ids.back()));
            const QString problem = SepaSchemaProblem(documents.back());
            // Nothing is in the journal or on disk yet in this round, so throwing here needs no
            // cleanup.
            if (!problem.isEmpty()) {
                throw AppError(QStringLiteral("Die SEPA-Datei wurde nicht geschrieben: sie "
                                              "entspricht nicht dem Schema pain.001.001.09. %1")
                                   .arg(problem));
            }
        }

        // The entries of every file go in together, before the first file is
        // there: a file that appears is never missing from the journal.
        std::vector<JournalEntry> entries;
        std::vector<qint64> seen;
        std::vector<size_t> per_file;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            // One moment, user and fingerprint for all orders of the file.
            const JournalEntry output = OutputEntry(OutputKind::SepaFile, SepaDestination(paths[i]),
                                                    Sha256Hex(documents[i]));
            // The order count runs through the whole file while the block number steps per block:
            // with blocks of two and three orders, the third order gets instruction 3 in payment
            // block 2. Both start again with the next file.
            size_t count = 0;
            qsizetype block_number = 0;
            for (const SepaBlock& block : files[i]) {
                ++block_number;
                for (const SepaTransfer& transfer : block) {
                    JournalEntry entry = EntryFor(transfer.record, transfer.rowid, output);
                    // The ids the file gives it, by which the bank answers.
                    entry.instruction_id = SepaInstructionId(message_ids[i], qsizetype(count) + 1);
                    entry.payment_info_id = SepaPaymentInfoId(message_ids[i], block_number);
                    entry.creditor_iban = transfer.creditor_iban;
                    entry.end_to_end_id = transfer.end_to_end_id;
                    entry.account_confirmation = confirmations.value(transfer.rowid);
                    entries.push_back(entry);
                    seen.push_back(newest_seen.value(transfer.rowid));
                    ++count;
                }
            }
            per_file.push_back(count);
        }
        const std::optional<std::vector<qint64>> begun =
            JournalStep(not_done, [&] { return journal_.BeginPrintsIfNewest(entries, seen); });
        // No numbers came back, so the newest entries no longer match those seen. No file has been
        // written, and the next round can simply start over.
        if (!begun) {
            continue;
        }
        numbers.clear();
        // Cuts the flat list of numbers back into files: with counts 2 and 3, the numbers 51 to 55
        // become {51, 52} and {53, 54, 55}. This relies on the numbers coming back in the order of
        // the entries.
        auto next = begun->begin();
        for (size_t count : per_file) {
            numbers.emplace_back(next, next + static_cast<std::ptrdiff_t>(count));
            next += static_cast<std::ptrdiff_t>(count);
        }
        break;
    }

    SepaResult result;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        try {
            WriteFileWhole(paths[i], documents[i]);
        } catch (const AppError&) {
            // This file and those after it never appeared.
            try {
                // If the second of three files fails, the entries of the second and third are
                // dropped, while the first file stays on disk with its own entries.
                for (size_t rest = static_cast<size_t>(i); rest < numbers.size(); ++rest) {
                    journal_.ForgetPrints(numbers[rest]);
                }
            } catch (const AppError&) {
                // They stay "begonnen": the next export asks once more than needed.
            }
            // Rethrows the write error, even if dropping the entries failed as well, since that
            // inner error has been handled by now.
            throw;
        }
        try {
            journal_.FinishPrints(numbers[static_cast<size_t>(i)]);
        } catch (const AppError& error) {
            // The file is already there, so this does not stop the export. The message is carried
            // in the result, and a later failure replaces an earlier one.
            result.journal_trouble = error.Message();
        }
        result.files << QFileInfo(paths[i]).absoluteFilePath();
    }
    // Totals come from the blocks of the last round, so orders the user declined are not counted.
    for (const SepaBlock& block : blocks) {
        // The first transfer's date stands for its whole block, and blocks sharing a date list it
        // once.
        const QString date = block.front().execution.toString(QStringLiteral("dd.MM.yyyy"));
        if (!result.executions.contains(date)) {
            result.executions << date;
        }
        for (const SepaTransfer& transfer : block) {
            ++result.transfers;
            result.cents += transfer.cents;
            for (const QString& change : SepaTextChanges(transfer)) {
                result.changes << QStringLiteral("%1, %2").arg(OrderName(transfer.record), change);
            }
        }
    }
    return result;
}

QString SepaResultText(const SepaResult& result) {
    QStringList files;
    for (const QString& file : result.files) {
        files << QDir::toNativeSeparators(file);
    }
    const QString amount = Money{result.cents}.Shown();
    // One arg() call fills all places, so a file name containing something like "%2" is shown
    // unchanged.
    QString text = QStringLiteral("%1 geschrieben: %2 über zusammen %3, Ausführung am %4.")
                       .arg(files.size() == 1 ? QStringLiteral("SEPA-Datei ") + files[0]
                                              : QStringLiteral("SEPA-Dateien ") +
                                                    files.join(QStringLiteral(", ")),
                            CountText(result.transfers, QStringLiteral("Überweisung"),
                                      QStringLiteral("Überweisungen")),
                            amount, result.executions.join(QStringLiteral(", ")));
    if (!result.changes.isEmpty()) {
        text +=
            QStringLiteral("\n\nSo kommt der Text bei der Bank an:\n") + result.changes.join(u'\n');
    }
    // The files count as written even here; only the note about the journal is added.
    if (!result.journal_trouble.isEmpty()) {
        text += QStringLiteral(
                    "\n\nIm Druckprotokoll ließen sich die Anordnungen nicht als fertig "
                    "vermerken; die nächste Ausgabe fragt deshalb nach: %1")
                    .arg(result.journal_trouble);
    }
    text += QStringLiteral(
        "\n\nDie Datei im Online-Banking der Bank unter „SEPA-Datei hochladen“ (oder "
        "„Sammelauftrag/Datei-Upload“) einreichen und dort freigeben.");
    return text;
}
