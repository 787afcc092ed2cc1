#include "ListExport.h"

#include <vector>

#include "PaymentRecord.h"
#include "PaymentTable.h"
#include "PrinterCharset.h"
#include "Text.h"
#include "WholeFile.h"

namespace {

const QByteArray kSeparator(" | ");

// Appends text in printer bytes, cut or padded to width columns; in printer
// bytes from the start, one byte a character, so the widths hold.
void AppendColumn(QByteArray& out, QStringView text, qsizetype width) {
    const qsizetype start = out.size();
    AppendPrinterCharset(out, text);
    const qsizetype length = out.size() - start;
    if (length > width) {
        out.truncate(start + width);
    } else {
        out.append(width - length, ' ');
    }
}

void AppendListLine(QByteArray& out, QStringView name, QStringView bank_code, QStringView account,
                    QStringView ident) {
    AppendColumn(out, name, 56);
    out += kSeparator;
    AppendColumn(out, bank_code, 10);
    out += kSeparator;
    AppendColumn(out, account, 13);
    out += kSeparator;
    AppendPrinterCharset(out, ident);
}

}  // namespace

QByteArray ListLine(const PaymentRecord& record) {
    QByteArray line;
    line.reserve(96 + record[PaymentField::Ident].size());
    AppendListLine(line, record[PaymentField::Emp_Name], record[PaymentField::Emp_Bankleitz],
                   record[PaymentField::Emp_Konto], record[PaymentField::Ident]);
    return line;
}

void ListExport(PaymentTable& table, const QString& path) {
    // The table is asked first, so that a closed table leaves no file behind.
    table.First();
    const qsizetype count = table.RecordCount();
    const QByteArray empty_line = ListLine(PaymentRecord()) + "\r\n";
    if (count == 0) {
        // Like the walk that writes its line before it looks for the end.
        WriteFileWhole(path, empty_line, FileErrorWording::Numbered);
        return;
    }
    // The lines are made in one buffer as the store hands the rows over, in
    // its own order, and then written in the table's order.
    QByteArray lines;
    lines.reserve(count * 100);
    std::vector<std::pair<qsizetype, qsizetype>> spans(count, {-1, 0});
    table.ScanWithPlaces({PaymentField::Emp_Name, PaymentField::Emp_Bankleitz,
                          PaymentField::Emp_Konto, PaymentField::Ident},
                         [&](qsizetype place, const QString* values) {
                             const qsizetype start = lines.size();
                             AppendListLine(lines, values[0], values[1], values[2], values[3]);
                             lines.append("\r\n", 2);
                             spans[place] = {start, lines.size() - start};
                         });
    QByteArray file;
    file.reserve(lines.size());
    for (const auto& [start, length] : spans) {
        // A row another program deleted meanwhile reads as empty.
        file.append(start < 0 ? QByteArrayView(empty_line)
                              : QByteArrayView(lines.constData() + start, length));
    }
    WriteFileWhole(path, file, FileErrorWording::Numbered);
}
