#include "ListExport.h"

#include "PaymentRecord.h"
#include "PaymentTable.h"
#include "PrinterCharset.h"
#include "Text.h"
#include "TextSink.h"

namespace {
const QByteArray kSeparator(" | ");
}

QByteArray ListLine(const PaymentRecord& record) {
    // In printer bytes from the start: one byte a character, so the widths hold.
    auto printer = [&record](PaymentField field) { return ToPrinterCharset(record[field]); };
    QByteArray line = PadCut(printer(PaymentField::Emp_Name), 56);
    line.reserve(96 + record[PaymentField::Ident].size());
    line += kSeparator;
    line += PadCut(printer(PaymentField::Emp_Bankleitz), 10);
    line += kSeparator;
    line += PadCut(printer(PaymentField::Emp_Konto), 13);
    line += kSeparator;
    line += printer(PaymentField::Ident);
    return line;
}

void ListExport(PaymentTable& table, const QString& path) {
    // The table is asked first, so that a closed table leaves no file behind.
    table.First();
    TextSink sink(path);
    if (table.RecordCount() == 0) {
        // Like the walk that writes its line before it looks for the end.
        sink.WriteLine(ListLine(PaymentRecord()));
    } else {
        table.ScanInOrder(
            {PaymentField::Emp_Name, PaymentField::Emp_Bankleitz, PaymentField::Emp_Konto,
             PaymentField::Ident},
            [&sink](const PaymentRecord& record) { sink.WriteLine(ListLine(record)); });
    }
    sink.Close();
}
