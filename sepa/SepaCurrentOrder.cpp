/*
 * Builds a SepaRequest from the window's table and settings and runs SepaCommand on it.
 * ExportCurrentOrder works out a file name for the current row and passes on a list of one order;
 * WriteSepaFileFromWindow takes a list of any length, so other callers can share the path from
 * request to result text. An empty optional is handed up unchanged when the user stops.
 */
#include "SepaCurrentOrder.h"

#include <QDir>

#include "Clock.h"
#include "PaymentTable.h"
#include "SepaCommand.h"
#include "SepaText.h"

// The values are matched to the members of SepaFileOptions by position, so their order here must
// follow the struct's.
SepaFileOptions SepaOptionsFrom(const Settings& settings) {
    return {settings.SepaAuftraggeber,
            settings.SepaSammelbuchung,
            settings.SepaNurGrundzeichen ? SepaCharset::Basic : SepaCharset::German,
            {settings.SepaStrasse, settings.SepaHausnummer, settings.SepaPlz, settings.SepaOrt,
             settings.SepaLand}};
}

std::optional<QString> ExportCurrentOrder(Dialogs& dialogs, PaymentTable& table,
                                          const Settings& settings) {
    // Comes first because the ident, the record and the row id below must be those of the reloaded
    // table.
    table.CommitAndReload();
    // The name is only a suggestion: an ident that comes out empty gives
    // "Ueberweisung-ohne-Ident.xml".
    const QString ident =
        SepaText(table.Field(PaymentField::Ident), SepaCharset::Basic).replace(u' ', u'-');
    const std::optional<QString> path = dialogs.AskSaveFileName(
        QStringLiteral("Als SEPA-Datei speichern"),
        QDir::current().filePath(QStringLiteral("Ueberweisung-%1.xml")
                                     .arg(ident.isEmpty() ? QStringLiteral("ohne-Ident") : ident)),
        QStringLiteral("SEPA-Dateien (*.xml)"));
    if (!path) {
        return std::nullopt;
    }
    return WriteSepaFileFromWindow(dialogs, table, {{table.Current(), table.CurrentRowId()}}, *path,
                                   std::nullopt, settings);
}

std::optional<QString> WriteSepaFileFromWindow(Dialogs& dialogs, PaymentTable& table,
                                               std::vector<std::pair<PaymentRecord, qint64>> orders,
                                               const QString& path, std::optional<QDate> execution,
                                               const Settings& settings) {
    SepaRequest request;
    request.orders = std::move(orders);
    request.execution = execution;
    // The test ignores case, so "a.XML" stays as it is and "a" becomes "a.xml".
    request.path = path.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)
                       ? path
                       : path + QStringLiteral(".xml");
    request.options = SepaOptionsFrom(settings);
    request.file_per_block = settings.SepaDateiJeBlock;
    SepaCommand command(dialogs, table.OutputJournal());
    const std::optional<SepaResult> result = command.Run(request, Clock::Current().Now());
    if (!result) {
        return std::nullopt;
    }
    return SepaResultText(*result);
}
