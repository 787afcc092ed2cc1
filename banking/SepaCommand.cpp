/*
 * Writes payment orders to one or more SEPA files and words the outcome for the user. Run maps the
 * orders, lets the user decide about refused and repeated ones, groups the rest into blocks, and
 * builds and checks every document before it writes any. Each file is then framed by journal
 * calls: begin, write, finish, or forget when writing fails. What was written is gathered in a
 * SepaResult, which SepaResultText turns into the message.
 */
#include "SepaCommand.h"

#include <QDir>
#include <QFileInfo>

#include "AppError.h"
#include "CountText.h"
#include "PrintJournal.h"
#include "SepaAmount.h"
#include "SepaSchema.h"
#include "WholeFile.h"

namespace {

// "Ident 17 (Müller GmbH)", as the lists of orders name one.
QString OrderName(const PaymentRecord& record) {
    return QStringLiteral("Ident %1 (%2)")
        .arg(record[PaymentField::Ident].trimmed(), record[PaymentField::Emp_Name].trimmed());
}

// The files to write: one, or one per block numbered after path.
QStringList FilePaths(const QString& path, size_t blocks, bool file_per_block) {
    // A single block keeps the path as it was asked for, even when a file per block is wanted.
    if (!file_per_block || blocks < 2) {
        return {path};
    }
    // With two blocks "lohn.mai.xml" gives "lohn.mai-1.xml" and "lohn.mai-2.xml": completeBaseName
    // cuts only at the last point. The numbers follow the order of the blocks, on which Run relies
    // when it pairs paths with documents.
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("xml") : info.suffix();
    QStringList paths;
    for (size_t i = 1; i <= blocks; ++i) {
        paths << info.dir().filePath(
            QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(i).arg(suffix));
    }
    return paths;
}

}  // namespace

// Returns nothing when the user stops, and raises AppError when no order can be used, a document
// fails the schema or a file cannot be written. A journal that fails around the writing is only
// reported in the result.
std::optional<SepaResult> SepaCommand::Run(const SepaRequest& request, const QDateTime& now) {
    std::vector<SepaTransfer> transfers;
    QStringList refused;
    for (const auto& [record, rowid] : request.orders) {
        SepaOrder order = MapSepaOrder(record, rowid, now.date(), request.execution);
        if (order.transfer) {
            transfers.push_back(std::move(*order.transfer));
        } else {
            refused << QStringLiteral("%1: %2").arg(OrderName(record), order.refusal);
        }
    }
    // With nothing left to write there is nothing to ask, so this is an error and not a question.
    // An empty request gets its own text, as it has no refusals to list.
    if (transfers.empty()) {
        throw AppError((request.orders.empty()
                            ? QStringLiteral("Keine Anordnung für die SEPA-Datei.")
                            : QStringLiteral("Keine Anordnung kann in eine SEPA-Datei:\n") +
                                  refused.join(u'\n')));
    }
    // One question covers all refused orders. A "no" ends the command before the journal or a file
    // has been touched.
    if (!refused.isEmpty() &&
        !dialogs_.AskYesNo(
            kSepaLeaveOutCaption,
            QStringLiteral("Diese Anordnungen können nicht in die SEPA-Datei:\n%1\n\n"
                           "Die Datei ohne sie schreiben?")
                .arg(refused.join(u'\n')))) {
        return std::nullopt;
    }
    // An order that went out before goes again only when the user says so.
    std::vector<SepaTransfer> agreed;
    for (SepaTransfer& transfer : transfers) {
        // Asked for each order on its own: a "no" drops this transfer only, and the others still
        // go out.
        const std::optional<JournalEntry> last = LastOutputOf(journal_, transfer.record);
        if (!last ||
            dialogs_.AskYesNo(
                AlreadyOutCaption(*last),
                AlreadyOutQuestion(transfer.record, *last,
                                   QStringLiteral("Nochmals in eine SEPA-Datei aufnehmen?")))) {
            agreed.push_back(std::move(transfer));
        }
    }
    // The user has declined every order, which counts as stopping and not as a failure.
    if (agreed.empty()) {
        return std::nullopt;
    }

    // Every file is made and checked before the first is written.
    const std::vector<SepaBlock> blocks = SepaBlocks(agreed);
    const QStringList paths = FilePaths(request.path, blocks.size(), request.file_per_block);
    std::vector<std::vector<SepaBlock>> files;
    // One path takes all blocks together, whether there is only one block or they share a file.
    // Otherwise each block becomes a file of its own, and paths, files and documents match by
    // index from here on.
    if (paths.size() == 1) {
        files.push_back(blocks);
    } else {
        for (const SepaBlock& block : blocks) {
            files.push_back({block});
        }
    }
    std::vector<QByteArray> documents;
    for (const auto& file_blocks : files) {
        // Each file gets a message id of its own, so the bank can tell the files of one export
        // apart. A schema problem in the last document still prevents the first from being
        // written.
        documents.push_back(SepaDocument(file_blocks, request.options, now, NewSepaMessageId(now)));
        const QString problem = SepaSchemaProblem(documents.back());
        if (!problem.isEmpty()) {
            throw AppError(QStringLiteral("Die SEPA-Datei wurde nicht geschrieben: sie entspricht "
                                          "nicht dem Schema pain.001.001.09. %1")
                               .arg(problem));
        }
    }

    SepaResult result;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString destination = SepaDestination(paths[i]);
        // One moment, user and fingerprint for all orders of the file.
        const JournalEntry output = OutputEntry(destination, Sha256Hex(documents[i]));
        std::vector<JournalEntry> entries;
        for (const SepaBlock& block : files[i]) {
            for (const SepaTransfer& transfer : block) {
                entries.push_back(EntryFor(transfer.record, transfer.rowid, output));
            }
        }
        // The entries go in together, before the file is there: a file that
        // appears is never missing from the journal.
        std::vector<qint64> numbers;
        // When the entries cannot be made, numbers stays empty and the file is written all the
        // same; the trouble is told to the user at the end.
        try {
            numbers = journal_.BeginPrints(entries);
        } catch (const AppError& error) {
            result.journal_trouble = error.Message();
        }
        // Without a file the entries would claim an output that never happened, so they are taken
        // back. The bare throw passes on the write error even if taking them back failed too.
        // Files finished earlier in this loop stay on disk, with their entries.
        try {
            WriteFileWhole(paths[i], documents[i]);
        } catch (const AppError&) {
            try {
                journal_.ForgetPrints(numbers);
            } catch (const AppError&) {
                // They stay "begonnen": the next export asks once more than needed.
            }
            throw;
        }
        // The file exists by now, so a failure here is noted and the export goes on.
        try {
            journal_.FinishPrints(numbers);
        } catch (const AppError& error) {
            result.journal_trouble = error.Message();
        }
        result.files << QFileInfo(paths[i]).absoluteFilePath();
    }
    // The totals are taken from the blocks, so they leave out refused and declined orders.
    for (const SepaBlock& block : blocks) {
        const QString date = block.front().execution.toString(QStringLiteral("dd.MM.yyyy"));
        // Blocks of different debtors may share a day; each date is listed once, in the order of
        // the blocks.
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
    const QString amount = AmountText(BetragFromCents(result.cents));
    // All four texts go in with a single arg call, so a "%2" in a file name is not mistaken for a
    // place to fill.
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
    if (!result.journal_trouble.isEmpty()) {
        text += QStringLiteral("\n\nDas Druckprotokoll ließ sich nicht schreiben: %1")
                    .arg(result.journal_trouble);
    }
    text += QStringLiteral(
        "\n\nDie Datei im Online-Banking der Bank unter „SEPA-Datei hochladen“ (oder "
        "„Sammelauftrag/Datei-Upload“) einreichen und dort freigeben.");
    return text;
}
