/*
 * Shows which orders of a day would go into a SEPA file, then has the file written.
 * ExportOrdersOfDay opens the dialog with SepaDayPreview as a callback, so the rows can be worked
 * out for whatever dates the user tries. The preview maps each order with MapSepaOrder and adds
 * what the journal says about it. Once a choice is made, the orders are read afresh and go to
 * WriteSepaFileFromWindow; the preview's rows are not passed on.
 */
#include "SepaDayCommand.h"

#include <QDir>

#include "AppError.h"
#include "Clock.h"
#include "JournalTexts.h"
#include "KnownAccounts.h"
#include "Money.h"
#include "PaymentTable.h"
#include "RecordJournal.h"
#include "SepaCurrentOrder.h"
#include "SepaOrder.h"
#include "SepaOrdersOfDay.h"

std::vector<SepaDayRow> SepaDayPreview(PaymentTable& table, QDate date,
                                       std::optional<QDate> execution) {
    std::vector<std::pair<PaymentRecord, qint64>> orders;
    try {
        orders = SepaOrdersOfDay(table.TableStore(), date);
    } catch (const AppError&) {
        return {};  // none of that date
    }
    // The lists for the journal are filled in the order of orders, and its answers are read by the
    // same index: unreleased[i] and earlier[i] belong to orders[i]. Skipping an order in one list
    // alone would pin answers to the wrong rows.
    std::vector<qint64> rowids;
    QStringList idents;
    for (const auto& [record, rowid] : orders) {
        rowids.push_back(rowid);
        idents << record[PaymentField::Ident];
    }
    Journal& journal = table.OutputJournal();
    const std::vector<QString> unreleased = journal.ReleaseRefusals(rowids, idents);
    std::vector<JournalOrder> journal_orders;
    for (const auto& [record, rowid] : orders) {
        journal_orders.push_back(OrderOf(record, rowid));
    }
    const std::vector<std::optional<JournalEntry>> earlier = journal.LastPrintsOf(journal_orders);
    std::vector<SepaDayRow> rows;
    const QDate today = Clock::Current().Today();
    for (size_t i = 0; i < orders.size(); ++i) {
        const PaymentRecord& record = orders[i].first;
        // Without an execution date, an order dated before today is moved to today, or to the next
        // working day if the banks are closed.
        const SepaOrder order = MapSepaOrder(record, orders[i].second, today, execution);
        SepaDayRow row;
        row.name = record[PaymentField::Emp_Name].trimmed();
        row.amount = ShownAmount(record[PaymentField::Betrag]);
        row.ident = record[PaymentField::Ident].trimmed();
        // A missing release hides the other reasons: an unreleased order without an amount shows
        // only "nicht freigegeben".
        row.refusal = !unreleased[i].isEmpty() ? QStringLiteral("nicht freigegeben")
                                               : (order.transfer ? QString() : order.refusal);
        // Said before "Schreiben", so that the count is honest: these go in
        // only when the question after it is answered "Ja".
        QStringList questions;
        if (earlier[i]) {
            questions << QStringLiteral("%1 am %2")
                             .arg(AlreadyOutCaption(*earlier[i]), earlier[i]->time_local.left(10));
        }
        // The payee's account is looked up by its checked IBAN, which exists only when the mapping
        // succeeded.
        if (order.transfer) {
            const AccountNews news = AccountNewsOf(journal, record[PaymentField::Emp_Name],
                                                   order.transfer->creditor_iban);
            if (news.NewForKnownPayee()) {
                questions << NewAccountReason(news);
            }
        }
        row.question = questions.join(QStringLiteral("; "));
        rows.push_back(row);
    }
    return rows;
}

std::optional<QString> ExportOrdersOfDay(Dialogs& dialogs, PaymentTable& table,
                                         const Settings& settings) {
    table.CommitAndReload();
    SepaDayRequest ask;
    ask.date = Clock::Current().Today();
    ask.folder = QDir::currentPath();
    // Holds the table by reference, so the callback must not outlive it.
    ask.preview = [&table](QDate date, std::optional<QDate> execution) {
        return SepaDayPreview(table, date, execution);
    };
    const std::optional<SepaDayChoice> choice = dialogs.AskSepaDay(ask);
    if (!choice) {
        return std::nullopt;
    }
    // An AppError for a date without orders is not caught here, unlike in the preview, and reaches
    // the caller.
    return WriteSepaFileFromWindow(dialogs, table,
                                   SepaOrdersOfDay(table.TableStore(), choice->date), choice->path,
                                   choice->execution, settings);
}
