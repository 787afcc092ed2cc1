#include "PrintJob.h"

#include "AmountCheck.h"
#include "PaymentForm.h"
#include "PaymentTable.h"
#include "TextSink.h"
#include "Windows1252.h"

std::optional<PrintWarning> PrintJob(PaymentTable& table, const QString& device) {
    table.CommitAndReload();
    const PaymentRecord& record = table.Current();
    // Checked before the output is opened, so a form is printed whole or not at all.
    if (auto failure = AmountFailure(ToWindows1252(record[PaymentField::Betrag]))) {
        return PrintWarning{*failure};
    }
    const QByteArray bytes = PaymentFormBytes(record);
    TextSink sink(device);
    sink.Write(bytes);
    sink.Close();
    return std::nullopt;
}
