// The empty window with nothing but the form's texts on it, in the form's
// three fonts: what showing the form's text costs by itself. A second floor
// of the start-up benchmark, beside the empty window.

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "FirstPaint.h"

// Places child labels at fixed pixel positions, with no layout, so the only work beyond the bare
// window is creating, styling and drawing texts. The window goes to ReportFirstPaint before it is
// shown, and the event loop then runs, since painting happens only there.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(485, 406);

    QFont caption;
    // Qt tries the families in order, so a system without Arial falls to the next name.
    caption.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                         QStringLiteral("DejaVu Sans")});
    caption.setPixelSize(12);
    // Copies the caption font, so the family list carries over and only size and weight differ.
    QFont field = caption;
    field.setPixelSize(13);
    field.setBold(true);
    QFont credit;
    credit.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                        QStringLiteral("DejaVu Serif")});
    credit.setPixelSize(12);

    const char16_t* const captions[] = {u"Empfänger: Name, Vorname/Firma",
                                        u"Konto-Nr. des Empfängers",
                                        u"Bankleitzahl",
                                        u"bei (Kreditinstitut)",
                                        u"Betrag: Euro, Cent",
                                        u"Kunden-Referenznummer",
                                        u"noch Verwendungszweck",
                                        u"Kontoinhaber: Name, Vorname/Firma",
                                        u"Konto-Nr. des Kontoinhabers",
                                        u"Datum",
                                        u"Ident-Nr."};
    int y = 16;
    for (const char16_t* text : captions) {
        // The window as parent owns the label and deletes it; being a child before show(), the
        // label appears with the window.
        auto* label = new QLabel(QString::fromUtf16(text), &window);
        label->setFont(caption);
        label->move(16, y);
        // Eleven captions run from y = 16 to 16 + 10 * 32 = 336, inside the height of 406.
        y += 32;
    }
    auto* value = new QLabel(QStringLiteral("Müller, Anna"), &window);
    value->setFont(field);
    value->move(240, 16);
    auto* version = new QLabel(QStringLiteral("Ueberw, Ver.: 1.03 NT"), &window);
    version->setFont(credit);
    version->move(360, 0);

    ReportFirstPaint(window);
    window.show();
    return app.exec();
}
