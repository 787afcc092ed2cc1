#include "PaymentForm.h"

#include <QString>

#include "PrinterCharset.h"
#include "Text.h"
#include "Windows1252.h"

namespace {

const QByteArray kMargin(Links + 1, ' ');
const QByteArray kBlankLine(" \r\n");
const QByteArray kLineEnd("\r\n");

QByteArray FieldLine(const QByteArray& ansi) {
    return kMargin + ToPrinterCharset(ansi) + kLineEnd;
}

// The amount in words: each character of the digit window as a 7-column word.
QString WordFor(char c) {
    switch (c) {
        case '-':
            return QStringLiteral("--     ");
        case '0':
            return QStringLiteral("null   ");
        case '1':
            return QStringLiteral("ein    ");
        case '2':
            return QStringLiteral("zwei   ");
        case '3':
            return QStringLiteral("drei   ");
        case '4':
            return QStringLiteral("vier   ");
        case '5':
            return QStringLiteral("fünf   ");
        case '6':
            return QStringLiteral("sechs  ");
        case '7':
            return QStringLiteral("sieben ");
        case '8':
            return QStringLiteral("acht   ");
        case '9':
            return QStringLiteral("neun   ");
        default:
            return {};
    }
}

}  // namespace

QByteArray PaymentFormBytes(const PaymentRecord& record) {
    auto ansi = [&record](PaymentField field) { return ToWindows1252(record[field]); };
    QByteArray out;
    out.reserve(1024);

    for (int i = 0; i < Oben; ++i) {
        out += kBlankLine;
    }
    out += QByteArray("\x1b\x33\x02", 3);  // ESC "3" 2: line spacing 2/180 inch
    for (int i = 0; i < Obenm; ++i) {
        out += kBlankLine;
    }
    out += QByteArray("\x1b\x40", 2);  // ESC "@": reset, back to normal spacing

    out += FieldLine(ansi(PaymentField::Emp_Name)) + kBlankLine;
    out +=
        FieldLine(PadCut(ansi(PaymentField::Emp_Konto), 38) + ansi(PaymentField::Emp_Bankleitz)) +
        kBlankLine;
    out += FieldLine(ansi(PaymentField::Emp_Inst)) + kBlankLine;
    const QByteArray betrag = ansi(PaymentField::Betrag);
    out += FieldLine(QByteArray(22, ' ') + "EUR" + QByteArray(4, ' ') + betrag) + kBlankLine;
    out += FieldLine(ansi(PaymentField::Kunden_Ref)) + kBlankLine;
    out += FieldLine(ansi(PaymentField::Zweck)) + kBlankLine;
    out += FieldLine(ansi(PaymentField::Inhaber)) + kBlankLine;
    out += FieldLine(ansi(PaymentField::Konto));

    if (!betrag.isEmpty()) {
        for (int i = 0; i < AbstandZ1; ++i) {
            out += kBlankLine;
        }
        out +=
            QByteArray(62, ' ') + kMargin + ToPrinterCharset(ansi(PaymentField::Leer)) + kLineEnd;

        const int n = static_cast<int>(betrag.size());
        const QByteArray euro = Substring(betrag, 1, n - 3);
        const QByteArray cent = Substring(betrag, n - 1, n);
        const QByteArray amount = Substring(QByteArray(59, ' '), 1, 24 - n) + "*" + euro +
                                  QByteArray(5, ' ') + (cent == "00" ? QByteArray("--") : cent);
        out += FieldLine(amount) + kBlankLine;

        // The last five characters of six hyphens followed by the euro part.
        const QByteArray padded = QByteArray("------") + betrag;
        const QByteArray window = Substring(padded, static_cast<int>(padded.size()) - 7, 5);
        QString words;
        for (char c : window) {
            words += WordFor(c);
        }
        out += kMargin + QByteArray(10, ' ') + ToPrinterCharset(words);
    }
    out += '\f';
    return out;
}
