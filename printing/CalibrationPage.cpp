#include "CalibrationPage.h"

#include <QString>
#include <QStringList>

#include <cmath>

#include "PrinterCharset.h"

namespace {

// The position of millimetre mm in steps of 1/steps_per_inch inch.
int MmToSteps(int mm, int steps_per_inch) {
    return static_cast<int>(std::lround(mm * steps_per_inch / 25.4));
}

// A line of marks, one each millimetre from 0 to length: "|" each
// centimetre, ":" each half, "." in between; under it the centimetres.
QByteArray RulerAcross(int length_mm, int steps_per_inch) {
    const int character = steps_per_inch / 10;
    QByteArray marks;
    QByteArray numbers;
    int marks_at = 0;
    int numbers_at = 0;
    for (int mm = 0; mm <= length_mm; ++mm) {
        const int at = MmToSteps(mm, steps_per_inch);
        marks += MoveCode(at - marks_at);
        marks += mm % 10 == 0 ? '|' : (mm % 5 == 0 ? ':' : '.');
        marks_at = at + character;
        if (mm % 10 == 0) {
            numbers += MoveCode(at - numbers_at);
            const QByteArray number = QByteArray::number(mm / 10);
            numbers += number;
            numbers_at = at + character * static_cast<int>(number.size());
        }
    }
    return marks + "\r\n" + numbers + "\r\n";
}

// Marks down the left edge every five millimetres (a character is taller
// than one), the centimetres written beside.
QByteArray RulerDown(int length_mm, int steps_per_inch) {
    QByteArray out("\x1b\x33", 2);
    out += '\0';  // no line spacing of its own: the feeds below are the steps
    int fed = 0;
    for (int mm = 0; mm <= length_mm; mm += 5) {
        out += FeedCodes(MmToSteps(mm, steps_per_inch) - fed);
        fed = MmToSteps(mm, steps_per_inch);
        out +=
            mm % 10 == 0 ? "--- " + QByteArray::number(mm / 10) + " cm\r\n" : QByteArray("--\r\n");
    }
    out += "\x1b\x40";  // normal spacing again
    return out;
}

// text in lines of at most width characters, each ending in CR LF.
QByteArray Paragraph(const QString& text, int width) {
    QByteArray out;
    QString line;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            out += ToPrinterCharset(line) + "\r\n";
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    return out + ToPrinterCharset(line) + "\r\n";
}

}  // namespace

QByteArray CalibrationPageBytes(const FormOffset& offset) {
    PaymentRecord fields;
    // Rows shorter than the longest field: a form moved to the right must
    // not run into the margin here.
    const int full = kFormColumns - Links - 1 - 12;
    for (const PaymentField field :
         {PaymentField::Emp_Name, PaymentField::Emp_Inst, PaymentField::Kunden_Ref,
          PaymentField::Zweck, PaymentField::Inhaber, PaymentField::Konto}) {
        fields[field] = QString(full, u'X');
    }
    fields[PaymentField::Emp_Konto] = QString(37, u'X');
    fields[PaymentField::Emp_Bankleitz] = QString(full - 38, u'X');
    fields[PaymentField::Betrag] = QStringLiteral("88888888,88");
    fields[PaymentField::Leer] = QString(8, u'X');  // a date as the stamp writes it
    QByteArray page = PaymentFormBytes(fields, offset);
    page.chop(1);  // the form feed: the rulers come on the same sheet
    page += "\r\n\r\n";
    page += RulerAcross(190, offset.AcrossSteps());
    page += "\r\n";
    page += Paragraph(
        QStringLiteral(
            "Justierseite: dieses Blatt auf ein leeres Formular legen und gegen das Licht "
            "halten. Die X stehen dort, wo das Programm die Felder druckt. Stehen sie zu weit "
            "rechts, VersatzRechts um so viele Zehntelmillimeter verkleinern (zu weit links: "
            "vergrößern); stehen sie zu tief, VersatzUnten verkleinern (zu hoch: vergrößern). "
            "Beides steht in Ueberw.Ini im Abschnitt [Drucker]. Jetzt gilt VersatzRechts=%1 "
            "und VersatzUnten=%2.")
            .arg(offset.right)
            .arg(offset.down),
        72);
    page += "\r\n";
    page += RulerDown(50, offset.DownSteps());
    page += '\f';
    return page;
}
