/*
 * Builds the child controls of the payment form at fixed pixel positions and wires them up.
 * CreateControls fills the member pointers that NameEditsAfterTheirCaptions and SetTabOrder
 * dereference, so it has to run first. Each edit is tied to one field of Table1 and bound to
 * DataSource1; its typing, the button clicks and the navigator are routed to methods of the form.
 * The order of creation decides which control lies on top, while the tab order is set separately.
 */
#include "TForm1.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "AccountCheck.h"
#include "CaptionLabel.h"
#include "CommandButton.h"
#include "DataSource.h"
#include "DbEdit.h"
#include "DbNavigator.h"
#include "Money.h"
#include "TForm1Fonts.h"
#include "WindowKeys.h"

// The controls of the form, placed and coloured as on the old window.

void TForm1::CreateControls() {
    // The face of the old form: button-coloured, in its system font.
    setAutoFillBackground(true);
    // Window is the role the automatic background fill paints with, so copying the Button colour
    // into it colours the whole face.
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setFont(SystemFont(false));

    // One row per caption; label points at the form's member that receives the new control, so a
    // single loop can fill them all.
    struct LabelPlace {
        QLabel** label;
        const char* name;
        int x, y;
        const char16_t* caption;
    };
    // Each caption sits 16 pixels above its edit: Label2 at y 16 belongs to DBEdit1 at y 32. Move
    // the two together.
    const LabelPlace labels[] = {
        {&Label2, "Label2", 16, 16, u"Empfänger: Name, Vorname/Firma"},
        {&Label3, "Label3", 16, 56, u"Konto-Nr. des Empfängers"},
        {&Label4, "Label4", 336, 56, u"Bankleitzahl"},
        {&Label5, "Label5", 16, 96, u"bei (Kreditinstitut)"},
        {&Label6, "Label6", 312, 136, u"&Betrag: Euro, Cent"},
        {&Label7, "Label7", 16, 176, u"Kunden-Referenznummer"},
        {&Label8, "Label8", 16, 216, u"noch Verwendungszweck"},
        {&Label1, "Label1", 16, 256, u"Kontoinhaber: Name, Vorname/Firma"},
        {&Label9, "Label9", 16, 296, u"Konto-Nr. des Kontoinhabers"},
        {&Label11, "Label11", 240, 296, u"D&atum"},
        {&Label10, "Label10", 360, 296, u"Ident-Nr."},
    };
    // Labels first: they lie beneath every other control.
    for (const LabelPlace& place : labels) {
        auto* label = new CaptionLabel(QString::fromUtf16(place.caption), this);
        label->setObjectName(QString::fromLatin1(place.name));
        label->setFont(LabelFont());
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
        label->move(place.x, place.y);
        // Comes after setFont and the caption, because the size is worked out from both.
        label->adjustSize();
        *place.label = label;
    }
    Label12 = new QLabel(QStringLiteral("Ueberw, Ver.: 1.03 NT"), this);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->setFont(CreditFont());
    QPalette grey = Label12->palette();
    grey.setColor(QPalette::WindowText, Qt::gray);
    Label12->setPalette(grey);
    Label12->move(360, 0);
    Label12->adjustSize();

    auto button = [this](QPushButton** slot, const char* name, const char16_t* caption, int x,
                         int y, int w, int h) {
        auto* b = new CommandButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, y, w, h);
        b->setAutoDefault(false);
        *slot = b;
    };
    // Creates an edit for one field of Table1, 24 pixels high, and stores it through slot. Binding
    // it to DataSource1 is part of the job, so a new field needs just one more call.
    auto edit = [this](DbEdit** slot, const char* name, PaymentField field, int x, int y, int w,
                       const QColor& colour) {
        auto* e = new DbEdit(Table1, field, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, y, w, 24);
        e->setFont(SystemFont(true));
        QPalette p = e->palette();
        // An invalid colour writes the palette's own Base back and changes nothing; a valid one,
        // such as kYellow for DBEdit5, replaces it.
        p.setColor(QPalette::Base, colour.isValid() ? colour : p.color(QPalette::Base));
        p.setColor(QPalette::Text, Qt::black);
        e->setPalette(p);
        connect(e, &DbEdit::Typed, this, &TForm1::EditTyped);
        DataSource1->Bind(e);
        *slot = e;
    };
    const QColor window;  // left invalid: the edit keeps the system's window colour

    // In the old form's order of creation: later controls lie on top.
    button(&Button9, "Button9", u"&Name suchen", 344, 344, 129, 25);
    // Button6 spans x 376 to 417 and y 152 to 169, inside DBEdit5 (312 to 473, 152 to 176), which
    // is created later and so covers it. Button5 lies under DBEdit10 in the same way. Both are
    // there for their letters, Alt+B and Alt+A; creating them after the edits would bring them
    // into view.
    button(&Button6, "Button6", u"&B", 376, 152, 41, 17);
    button(&Button5, "Button5", u"&A", 288, 312, 33, 17);
    button(&Button1, "Button1", u"&Drucken", 16, 372, 136, 25);
    button(&Button2, "Button2", u"&Ende", 286, 372, 46, 25);
    edit(&DBEdit1, "DBEdit1", PaymentField::Emp_Name, 16, 32, 457, window);
    DBNavigator1 = new DbNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(16, 344, 308, 25);
    connect(DBNavigator1, &DbNavigator::Clicked, this,
            [this](DbNavigator::Action action) { NavigatorClick(action); });
    edit(&DBEdit2, "DBEdit2", PaymentField::Emp_Konto, 16, 72, 177, window);
    edit(&DBEdit3, "DBEdit3", PaymentField::Emp_Bankleitz, 336, 72, 137, window);
    edit(&DBEdit4, "DBEdit4", PaymentField::Emp_Inst, 16, 112, 457, window);
    edit(&DBEdit5, "DBEdit5", PaymentField::Betrag, 312, 152, 161, kYellow);
    edit(&DBEdit6, "DBEdit6", PaymentField::Kunden_Ref, 16, 192, 457, window);
    edit(&DBEdit7, "DBEdit7", PaymentField::Zweck, 16, 232, 457, window);
    edit(&DBEdit8, "DBEdit8", PaymentField::Inhaber, 16, 272, 457, window);
    edit(&DBEdit9, "DBEdit9", PaymentField::Konto, 16, 312, 193, window);
    edit(&DBEdit10, "DBEdit10", PaymentField::Leer, 240, 312, 92, kYellow);
    DBEdit10->SetAutoSelect(false);
    edit(&DBEdit11, "DBEdit11", PaymentField::Ident, 344, 312, 129, kAqua);
    button(&Button3, "Button3", u"&Ident suchen", 344, 372, 129, 25);
    button(&Button7, "Button7", u"Liste", 241, 372, 46, 25);
    button(&Button8, "Button8", u"&Tabelle", 151, 372, 91, 25);

    // The focus watch can be installed this early because its handler acts only while table_mode_
    // is set.
    KeepFocusInTableView();

    Connect(Button1, &TForm1::Button1Click);
    Connect(Button2, &TForm1::Button2Click);
    Connect(Button3, &TForm1::Button3Click);
    Connect(Button5, &TForm1::Button5Click);
    Connect(Button6, &TForm1::Button6Click);
    Connect(Button7, &TForm1::Button7Click);
    Connect(Button8, &TForm1::Button8Click);
    Connect(Button9, &TForm1::Button9Click);

    // The preview, the print journal, the SEPA file, the GiroCodes and the
    // calibration page have keys but no buttons: the form keeps its old face.
    AddWindowShortcuts(*this);

    // Account texts that look like an IBAN or a BIC are checked as typed.
    DBEdit2->SetCheck(IbanProblem);
    DBEdit9->SetCheck(IbanProblem);
    DBEdit3->SetCheck(BicProblem);
    // So is the amount: the form prints only euros, a comma and two cents.
    DBEdit5->SetCheck(AmountProblem);
}

// Copies each caption's accessible name to its edit, so that a screen reader can announce the
// field. The names are copied once: the labels must carry them by now, and a later change to a
// label does not reach the edit.
void TForm1::NameEditsAfterTheirCaptions() {
    const std::pair<DbEdit*, QLabel*> pairs[] = {
        {DBEdit1, Label2}, {DBEdit2, Label3},   {DBEdit3, Label4},   {DBEdit4, Label5},
        {DBEdit5, Label6}, {DBEdit6, Label7},   {DBEdit7, Label8},   {DBEdit8, Label1},
        {DBEdit9, Label9}, {DBEdit10, Label11}, {DBEdit11, Label10},
    };
    for (const auto& [edit, label] : pairs) {
        edit->setAccessibleName(label->accessibleName());
    }
    // The captions of these two buttons are single letters, which say nothing when read aloud.
    Button5->setAccessibleName(QStringLiteral("Datum eintragen"));
    Button6->setAccessibleName(QStringLiteral("Zum Betrag"));
}

void TForm1::SetTabOrder() {
    // The fields come first, then the visible buttons, and the two covered buttons last. Grid()
    // later appends the table's grid behind Button6, so Button6 has to stay at the end.
    QWidget* const order[] = {DBEdit1, DBEdit2, DBEdit3,  DBEdit4,  DBEdit5, DBEdit6, DBEdit7,
                              DBEdit8, DBEdit9, DBEdit10, DBEdit11, Button1, Button8, Button7,
                              Button2, Button9, Button3,  Button5,  Button6};
    // Each call puts the second widget right behind the first, so the pairs must run from front to
    // back: DBEdit1 and DBEdit2, then DBEdit2 and DBEdit3.
    for (size_t i = 1; i < std::size(order); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    DBEdit1->setFocus(Qt::OtherFocusReason);
}
