#include "PaymentForm.h"

#include <QString>

#include <algorithm>

#include "PrinterCharset.h"
#include "Text.h"

namespace {

const QByteArray kMargin(Links + 1, ' ');
const QByteArray kBlankLine(" \r\n");
const QByteArray kLineEnd("\r\n");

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

int TenthsToSteps(int tenths_of_mm, int steps_per_inch) {
    // An inch is 254 tenths of a millimetre; rounded half away from zero.
    const int scaled = tenths_of_mm * steps_per_inch;
    return (scaled >= 0 ? scaled + 127 : scaled - 127) / 254;
}

QByteArray FeedCodes(int steps) {
    QByteArray codes;
    for (; steps > 0; steps -= 255) {
        codes += "\x1bJ";
        codes += static_cast<char>(std::min(steps, 255));
    }
    return codes;
}

QByteArray MoveCode(int steps) {
    if (steps == 0) {
        return {};
    }
    const auto value = static_cast<quint16>(static_cast<qint16>(steps));
    QByteArray code("\x1b\\");
    code += static_cast<char>(value & 0xFF);
    code += static_cast<char>(value >> 8);
    return code;
}

std::optional<QString> FormLengthFailure(const PaymentRecord& record, const FormOffset& offset) {
    // Columns a move to the right takes from every line, whole or in part.
    const int moved = TenthsToSteps(offset.right, offset.AcrossSteps());
    const int column = offset.AcrossSteps() / 10;
    int lost = moved > 0 ? (moved + column - 1) / column : 0;
    if (offset.full_line == FullLine::Feed) {
        ++lost;  // a line up to the margin would feed a blank line after it
    }
    struct Limit {
        PaymentField field;
        const char16_t* name;
        int most;
    };
    // What fits between a line's first column and the right margin.
    const int kPayeeStart = Links + 1 + lost;
    const Limit limits[] = {
        {PaymentField::Emp_Name, u"Empfänger", kFormColumns - kPayeeStart},
        {PaymentField::Emp_Bankleitz, u"Bankleitzahl", kFormColumns - kPayeeStart - 38},
        {PaymentField::Emp_Inst, u"Kreditinstitut", kFormColumns - kPayeeStart},
        {PaymentField::Betrag, u"Betrag", kFormColumns - kPayeeStart - 29},
        {PaymentField::Kunden_Ref, u"Kunden-Referenznummer", kFormColumns - kPayeeStart},
        {PaymentField::Zweck, u"Verwendungszweck", kFormColumns - kPayeeStart},
        {PaymentField::Inhaber, u"Kontoinhaber", kFormColumns - kPayeeStart},
        {PaymentField::Konto, u"Konto-Nr. des Kontoinhabers", kFormColumns - kPayeeStart},
        {PaymentField::Leer, u"Datum", kFormColumns - kPayeeStart - 62},
    };
    const bool second_section = !record[PaymentField::Betrag].isEmpty();
    for (const Limit& limit : limits) {
        if (limit.field == PaymentField::Leer && !second_section) {
            continue;  // no date line on this form
        }
        if (ToPrinterCharset(record[limit.field]).size() > limit.most) {
            return QStringLiteral("%1 ist zu lang für das Formular: höchstens %2 Zeichen.")
                .arg(QString::fromUtf16(limit.name))
                .arg(limit.most);
        }
    }
    return std::nullopt;
}

QByteArray PaymentFormBytes(const PaymentRecord& record, const FormOffset& offset) {
    // Every field in printer bytes first: one byte a character, so the
    // column arithmetic below counts characters.
    auto printer = [&record](PaymentField field) { return ToPrinterCharset(record[field]); };
    // Sideways, each line's text moves from behind the margin, which leaves
    // room to move left as well.
    const QByteArray move = MoveCode(TenthsToSteps(offset.right, offset.AcrossSteps()));
    const QByteArray margin = kMargin + move;
    auto FieldLine = [&margin](const QByteArray& printer_bytes) {
        return margin + printer_bytes + kLineEnd;
    };
    QByteArray out;
    out.reserve(1024);

    // Down, the paper is fed further before the top feed; up, the top feed's
    // first lines are spaced closer.
    const int down = TenthsToSteps(offset.down, offset.DownSteps());
    int after_top = 0;
    if (down >= 0) {
        out += FeedCodes(down);
    } else {
        // The normal spacing the top feed starts with is 1/6 inch.
        const int top = std::max(0, Oben * offset.DownSteps() / 6 + down);
        out += QByteArray("\x1b\x33", 2) + static_cast<char>(top / Oben);
        after_top = top % Oben;
    }
    for (int i = 0; i < Oben; ++i) {
        out += kBlankLine;
    }
    out += FeedCodes(after_top);
    out += QByteArray("\x1b\x33\x02", 3);  // ESC "3" 2: line spacing 2/180 inch
    for (int i = 0; i < Obenm; ++i) {
        out += kBlankLine;
    }
    out += QByteArray("\x1b\x40", 2);  // ESC "@": reset, back to normal spacing

    out += FieldLine(printer(PaymentField::Emp_Name)) + kBlankLine;
    out += FieldLine(PadCut(printer(PaymentField::Emp_Konto), 38) +
                     printer(PaymentField::Emp_Bankleitz)) +
           kBlankLine;
    out += FieldLine(printer(PaymentField::Emp_Inst)) + kBlankLine;
    const QByteArray betrag = printer(PaymentField::Betrag);
    out += FieldLine(QByteArray(22, ' ') + "EUR" + QByteArray(4, ' ') + betrag) + kBlankLine;
    out += FieldLine(printer(PaymentField::Kunden_Ref)) + kBlankLine;
    out += FieldLine(printer(PaymentField::Zweck)) + kBlankLine;
    out += FieldLine(printer(PaymentField::Inhaber)) + kBlankLine;
    out += FieldLine(printer(PaymentField::Konto));

    if (!betrag.isEmpty()) {
        for (int i = 0; i < AbstandZ1; ++i) {
            out += kBlankLine;
        }
        out += QByteArray(62, ' ') + margin + printer(PaymentField::Leer) + kLineEnd;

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
        out += margin + QByteArray(10, ' ') + ToPrinterCharset(words);
    }
    out += '\f';
    return out;
}
