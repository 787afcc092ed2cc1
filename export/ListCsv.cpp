#include "ListCsv.h"

#include <array>
#include <vector>

#include "CsvField.h"
#include "PaymentRecord.h"
#include "PaymentTable.h"
#include "WholeFile.h"

namespace {

void AppendCsvLine(QByteArray& out, const QString* values) {
    for (int i = 0; i < kFieldCount; ++i) {
        if (i > 0) {
            out += ';';
        }
        out += CsvField(values[i]).toUtf8();
    }
}

// The columns as the office reads them; the table view keeps the field names.
const std::array<QString, kFieldCount> kCsvColumns = {QStringLiteral("Empfänger"),
                                                      QStringLiteral("Konto des Empfängers"),
                                                      QStringLiteral("Bankleitzahl"),
                                                      QStringLiteral("Kreditinstitut"),
                                                      QStringLiteral("Betrag"),
                                                      QStringLiteral("Kunden-Referenznummer"),
                                                      QStringLiteral("Verwendungszweck"),
                                                      QStringLiteral("Kontoinhaber"),
                                                      QStringLiteral("Konto des Kontoinhabers"),
                                                      QStringLiteral("Datum"),
                                                      QStringLiteral("Ident-Nr.")};

std::vector<PaymentField> AllFields() {
    std::vector<PaymentField> fields;
    for (int i = 0; i < kFieldCount; ++i) {
        fields.push_back(static_cast<PaymentField>(i));
    }
    return fields;
}

}  // namespace

QByteArray CsvLine(const PaymentRecord& record) {
    QByteArray line;
    AppendCsvLine(line, record.values.data());
    return line;
}

void ListCsvExport(PaymentTable& table, const QString& path) {
    // The table is asked first, so that a closed table leaves no file behind.
    table.First();
    QByteArray file("\xEF\xBB\xBF");
    AppendCsvLine(file, kCsvColumns.data());
    file += "\r\n";
    // Made in one buffer as the store hands the rows over, in its own order,
    // then written in the table's order, as the fixed-width list is.
    QByteArray lines;
    std::vector<std::pair<qsizetype, qsizetype>> spans(table.RecordCount(), {-1, 0});
    table.ScanWithPlaces(AllFields(), [&](qsizetype place, const QString* values) {
        const qsizetype start = lines.size();
        AppendCsvLine(lines, values);
        lines.append("\r\n", 2);
        spans[place] = {start, lines.size() - start};
    });
    for (const auto& [start, length] : spans) {
        if (start >= 0) {  // a row another program deleted meanwhile is left out
            file.append(QByteArrayView(lines.constData() + start, length));
        }
    }
    WriteFileWhole(path, file, FileErrorWording::Numbered);
}
