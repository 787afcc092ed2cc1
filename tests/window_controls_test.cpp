// The form itself: its layout, keys, edits, searches, table view and closing.

#include "WindowTestFixture.h"

namespace {

// The cases settle more than the test's name says: a question mark gets a full stop too, while a
// closing parenthesis and a stop already there are left alone. An empty message stays empty
// instead of becoming a lone ".".
TEST(ErrorReport, AddsAFullStopAfterLettersAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"E/A-Fehler 28", "E/A-Fehler 28."},
        {"Feld nicht gefunden", "Feld nicht gefunden."},
        {"Schon zu Ende.", "Schon zu Ende."},
        {"Klammer (x)", "Klammer (x)"},
        {"Frage?", "Frage?."},
        {"", ""},
    };
    for (const auto& [message, shown] : cases) {
        EXPECT_EQ(ErrorReportText(QString::fromUtf8(message)), QString::fromUtf8(shown));
    }
}

// One started form is checked throughout: geometry first, then texts and colours, stacking, and
// last the tab walk, which moves the focus and so must come after the check of where the focus
// starts.
TEST_F(WindowTest, LayoutFollowsThePaperForm) {
    PaymentRecord full = Payee("Abel", "1", "5,00");
    full[PaymentField::Leer] = QStringLiteral("01.02.2026");
    // Fills the fields Payee left empty with "x" so that the edits have text. The tab walk below
    // expects a selection in an edit just when it has text, and an empty edit would not show
    // whether entering it selects anything.
    for (QString& value : full.values) {
        value = value.isEmpty() ? QStringLiteral("x") : value;
    }
    TForm1& form = Start(std::vector<PaymentRecord>{full});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Auszahlungsanordnung drucken mit Druckerfont"));
    EXPECT_EQ(form.size(), QSize(485, 406));

    struct Place {
        QWidget* widget;
        QRect geometry;
    };
    // Each rectangle is x, y, width and height in the form's own coordinates. DBEdit1, for
    // example, runs from x 16 to 472 inside the 485 pixel wide form.
    const Place places[] = {
        {Child<DbEdit>(form, "DBEdit1"), {16, 32, 457, 24}},
        {Child<DbEdit>(form, "DBEdit2"), {16, 72, 177, 24}},
        {Child<DbEdit>(form, "DBEdit3"), {336, 72, 137, 24}},
        {Child<DbEdit>(form, "DBEdit4"), {16, 112, 457, 24}},
        {Child<DbEdit>(form, "DBEdit5"), {312, 152, 161, 24}},
        {Child<DbEdit>(form, "DBEdit6"), {16, 192, 457, 24}},
        {Child<DbEdit>(form, "DBEdit7"), {16, 232, 457, 24}},
        {Child<DbEdit>(form, "DBEdit8"), {16, 272, 457, 24}},
        {Child<DbEdit>(form, "DBEdit9"), {16, 312, 193, 24}},
        {Child<DbEdit>(form, "DBEdit10"), {240, 312, 92, 24}},
        {Child<DbEdit>(form, "DBEdit11"), {344, 312, 129, 24}},
        {Child<DbNavigator>(form, "DBNavigator1"), {16, 344, 308, 25}},
        {Child<QPushButton>(form, "Button1"), {16, 372, 136, 25}},
        {Child<QPushButton>(form, "Button8"), {151, 372, 91, 25}},
        {Child<QPushButton>(form, "Button7"), {241, 372, 46, 25}},
        {Child<QPushButton>(form, "Button2"), {286, 372, 46, 25}},
        {Child<QPushButton>(form, "Button9"), {344, 344, 129, 25}},
        {Child<QPushButton>(form, "Button3"), {344, 372, 129, 25}},
        {Child<QPushButton>(form, "Button5"), {288, 312, 33, 17}},
        {Child<QPushButton>(form, "Button6"), {376, 152, 41, 17}},
    };
    for (const Place& place : places) {
        EXPECT_EQ(place.widget->geometry(), place.geometry)
            << place.widget->objectName().toStdString();
    }
    // Labels are compared by their top left corner alone, not by size. Their numbers do not follow
    // the layout: Label1 sits at y 256, between Label8 and Label9.
    const std::pair<QLabel*, QPoint> labels[] = {
        {Child<QLabel>(form, "Label2"), {16, 16}},    {Child<QLabel>(form, "Label3"), {16, 56}},
        {Child<QLabel>(form, "Label4"), {336, 56}},   {Child<QLabel>(form, "Label5"), {16, 96}},
        {Child<QLabel>(form, "Label6"), {312, 136}},  {Child<QLabel>(form, "Label7"), {16, 176}},
        {Child<QLabel>(form, "Label8"), {16, 216}},   {Child<QLabel>(form, "Label1"), {16, 256}},
        {Child<QLabel>(form, "Label9"), {16, 296}},   {Child<QLabel>(form, "Label11"), {240, 296}},
        {Child<QLabel>(form, "Label10"), {360, 296}}, {Child<QLabel>(form, "Label12"), {360, 0}},
    };
    for (const auto& [label, at] : labels) {
        EXPECT_EQ(label->pos(), at) << label->objectName().toStdString();
    }
    EXPECT_EQ(Child<QLabel>(form, "Label6")->accessibleName(),
              QStringLiteral("Betrag: Euro, Cent"));
    EXPECT_TRUE(Child<QLabel>(form, "Label12")->text().contains(QStringLiteral("Ver.: 1.03 NT")));

    EXPECT_EQ(Child<QPushButton>(form, "Button1")->text(), QStringLiteral("&Drucken"));
    EXPECT_EQ(Child<QPushButton>(form, "Button7")->text(), QStringLiteral("Liste"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->palette().color(QPalette::Base), QColor(Qt::yellow));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit11")->palette().color(QPalette::Base), QColor(Qt::cyan));
    EXPECT_TRUE(Child<DbEdit>(form, "DBEdit1")->font().bold());

    // The A and B buttons lie under the date and amount edits: nobody sees them.
    EXPECT_EQ(form.childAt(Child<QPushButton>(form, "Button5")->geometry().center()),
              Child<DbEdit>(form, "DBEdit10"));
    // Button6 starts at (376, 152) and is 41 by 17, so its centre is (396, 160), inside DBEdit5,
    // which covers x 312 to 472 and y 152 to 175. childAt answers with the topmost visible child,
    // so this fails if the button is ever raised above the edit.
    EXPECT_EQ(form.childAt(Child<QPushButton>(form, "Button6")->geometry().center()),
              Child<DbEdit>(form, "DBEdit5"));
    // The grid is made with the first table view.
    EXPECT_EQ(form.findChild<DbGrid*>(QStringLiteral("DBGrid1")), nullptr);

    // Focus starts in the payee's name and walks in the old tab order.
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit1"));
    // Button5 and Button6 end the walk although they lie under edits near the top and middle of
    // the form. Being covered does not take them out of the tab order.
    QWidget* const order[] = {
        Child<DbEdit>(form, "DBEdit1"),      Child<DbEdit>(form, "DBEdit2"),
        Child<DbEdit>(form, "DBEdit3"),      Child<DbEdit>(form, "DBEdit4"),
        Child<DbEdit>(form, "DBEdit5"),      Child<DbEdit>(form, "DBEdit6"),
        Child<DbEdit>(form, "DBEdit7"),      Child<DbEdit>(form, "DBEdit8"),
        Child<DbEdit>(form, "DBEdit9"),      Child<DbEdit>(form, "DBEdit10"),
        Child<DbEdit>(form, "DBEdit11"),     Child<QPushButton>(form, "Button1"),
        Child<QPushButton>(form, "Button8"), Child<QPushButton>(form, "Button7"),
        Child<QPushButton>(form, "Button2"), Child<QPushButton>(form, "Button9"),
        Child<QPushButton>(form, "Button3"), Child<QPushButton>(form, "Button5"),
        Child<QPushButton>(form, "Button6")};
    // Starts at 1 because order[0] already has the focus. The key goes to whatever widget is
    // focused at that moment, so one wrong step also shifts the steps after it; the index in the
    // message shows where it began.
    for (size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << i;
        // Every edit but the date selects its whole text when entered.
        if (auto* edit = qobject_cast<DbEdit*>(order[i])) {
            // DBEdit10 holds 01.02.2026 here, so its missing selection is down to its being the
            // date edit and not to its being empty.
            EXPECT_EQ(edit->hasSelectedText(),
                      edit != Child<DbEdit>(form, "DBEdit10") && !edit->text().isEmpty())
                << i;
        }
    }
}

// The steps share one form and build on each other: Alt+A leaves a date that is not yet saved, and
// Alt+D has to save it before printing. Moving a step changes what the later ones find.
TEST_F(WindowTest, AltKeysReachEveryCommandIncludingTheHiddenOnes) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    Alt(Qt::Key_B);
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit5"));

    Alt(Qt::Key_A);
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit10"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->text(), TForm1::Today());
    // The stamp must reach the table's field as well as the edit. The store itself is looked at
    // only after Alt+D, since that is the step expected to write it.
    EXPECT_EQ(form.Table().Field(QStringLiteral("Leer")), TForm1::Today());

    Alt(Qt::Key_D);  // prints, saving the stamped date first
    // The printer is a file in these tests, so what was sent to it can be read back as bytes. The
    // date is searched with its line ending, which ties it to the end of a printed line.
    EXPECT_TRUE(ReadFileBytes(printer()).contains(TForm1::Today().toLatin1() + "\r\n"));
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Leer], TForm1::Today());

    Alt(Qt::Key_J);  // the calibration page, to the same printer
    EXPECT_TRUE(ReadFileBytes(printer()).contains("Justierseite"));
    // A count of one also shows that Alt+B, Alt+A and Alt+D asked nothing. Clearing the list
    // afterwards lets the searches below count from zero.
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Justierseite"));
    dialogs_.asked.clear();

    // The answers are taken in order: "Abel" for the name search, "1" for the ident search. Both
    // exist in the store, so no message about a missing record adds to the two dialogs counted.
    dialogs_.inputs = {QStringLiteral("Abel"), QStringLiteral("1")};
    Alt(Qt::Key_N);
    Alt(Qt::Key_I);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Empfänger suchen"));
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Ident suchen"));

    Alt(Qt::Key_T);
    EXPECT_TRUE(form.InTableMode());
    EXPECT_TRUE(Child<DbGrid>(form, "DBGrid1")->isVisible());
    QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Return);
    EXPECT_FALSE(form.InTableMode());

    Alt(Qt::Key_E);
    EXPECT_FALSE(form.isVisible());
}

// Edits have no save button: moving to another record is what writes the pending one. The test
// follows this for a changed record and then for an inserted one, looking into the store after
// each move.
TEST_F(WindowTest, TypingAndMovingWithTheNavigatorSaves) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1"), Payee("Berg", "2")});
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("12,50"));
    EXPECT_EQ(form.Table().State(), RecordState::Editing);
    // Next has to save before it moves. The store must then hold 12,50 for the first record while
    // the form already shows the second, Berg.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Next)->click();
    EXPECT_EQ(CurrentIdent(), QStringLiteral("2"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Berg"));
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("12,50"));

    // Insert, type, move: a new record. Delete asks first.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Insert)->click();
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QString());
    Child<DbEdit>(form, "DBEdit1")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit1"), QStringLiteral("Caesar"));
    // Leaving the inserted record commits it, which takes the store from two records to three.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 3u);

    // The first question is answered with no and the second with yes, so the store stays at three
    // records and then drops to two. The two dialogs counted at the end show that each click asked
    // exactly once.
    dialogs_.confirmations = {false, true};
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Delete)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 3u);
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Delete)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 2u);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bestätigung"));
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Datensatz löschen?"));
    EXPECT_TRUE(dialogs_.asked[0].with_cancel);
}

// On a machine set to English the stamp is still the German short date, and
// the form takes it.
TEST_F(WindowTest, IdentSearchStampsTheDateAndWaitsForTheAmount) {
    const FixedClock english(QDate(2026, 12, 15), QLocale(QLocale::C));
    Clock::SetCurrent(&english);
    // Its destructor runs however the test body is left, a failed ASSERT included. It is declared
    // after the clock and so destroyed before it, which keeps Clock from pointing at a clock that
    // no longer exists.
    struct Restore {
        ~Restore() { Clock::SetCurrent(nullptr); }
    } restore;
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "10"), Payee("Berg", "9")});
    dialogs_.inputs = {QStringLiteral("10")};
    Child<QPushButton>(form, "Button3")->click();
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Ident suchen: Volle Ident "));
    // The prompt comes prefilled with "Eingabe". That word matters beyond this dialog, because a
    // cancelled search goes on to look for it.
    EXPECT_EQ(dialogs_.asked[0].value, QStringLiteral("Eingabe"));
    EXPECT_EQ(CurrentIdent(), QStringLiteral("10"));
    EXPECT_EQ(form.Table().CurrentOrdering(), OrderingKind::IIdent);
    // A found ident does more than move: stamping the date already puts the record into editing,
    // and the focus goes to the amount so that the next keys land there. Nothing has to be saved
    // up to this point.
    EXPECT_EQ(form.Table().State(), RecordState::Editing);
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->text(), QStringLiteral("15.12.26"));
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit5"));

    // The amount typed next, then print: both are saved and printed.
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("100,00"));
    Child<QPushButton>(form, "Button1")->click();
    const QByteArray printed = ReadFileBytes(printer());
    // The date stands alone at the end of its line after seventy blanks, which puts its first
    // character in column 71.
    EXPECT_TRUE(printed.contains(QByteArray(70, ' ') + "15.12.26\r\n")) << printed.toStdString();
    // The amount 100,00 is expected on paper as an asterisk, the 100, five blanks and two dashes,
    // not as it was typed.
    EXPECT_TRUE(printed.contains("*100     --"));
    const auto stored = ReadStore(path("daten"));
    EXPECT_EQ(stored[0][PaymentField::Betrag], QStringLiteral("100,00"));
    EXPECT_EQ(stored[0][PaymentField::Leer], QStringLiteral("15.12.26"));

    // Alt+A stamps the same text.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Last)->click();
    Alt(Qt::Key_A);
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->text(), QStringLiteral("15.12.26"));
}

// Cancelling does not stop the search. The missing answer is replaced by the prompt's preset word,
// so the outcome depends on whether a record with the ident "Eingabe" exists; both outcomes are
// played through here.
TEST_F(WindowTest, CancelledIdentSearchLooksForEingabe) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1"), Payee("Berg", "2")});
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Last)->click();
    dialogs_.inputs = {std::nullopt};
    Child<QPushButton>(form, "Button3")->click();
    // The first dialog is the prompt, the second the message that nothing was found. The record
    // shown stays the same after a miss, but the ordering has already changed to IIdent and is not
    // put back.
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].text, QStringLiteral("Datensatz nicht gefunden"));
    EXPECT_EQ(dialogs_.asked[1].caption, kApplicationTitle);
    EXPECT_EQ(CurrentIdent(), QStringLiteral("2"));
    EXPECT_EQ(form.Table().CurrentOrdering(), OrderingKind::IIdent);

    // Gives Abel the ident "Eingabe" behind the form's back. The next cancelled search must land
    // on him, which proves that the word is really looked up and that the search sees what others
    // have written meanwhile.
    ExecOnStore(path("daten"),
                QStringLiteral("UPDATE DATEN SET Ident = 'Eingabe' WHERE Ident = '1'"));
    dialogs_.inputs = {std::nullopt};
    Child<QPushButton>(form, "Button3")->click();
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Abel"));
}

TEST_F(WindowTest, NameSearchLandsOnTheNearestName) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Zander", "1"), Payee("Ebert", "2"),
                                                    Payee("Müller", "3"), Payee("Abel", "4")});
    // The name ordering is chosen before the dialog opens.
    OrderingKind during_dialog = OrderingKind::IdentName;
    // The callback runs while the dialog is being asked, so it records the ordering at that moment
    // and not after the search. The variable starts as a different ordering, so a callback that is
    // not run fails the test too.
    dialogs_.on_ask = [&] { during_dialog = form.Table().CurrentOrdering(); };
    // In name order the payees are Abel, Ebert, Müller, Zander, and a search stops at the first
    // name not before the answer. "mu" finds Müller because case and umlaut do not count, "B"
    // passes Abel and stops at Ebert, and "zz" lies behind every name, so the last one is taken.
    const std::pair<std::optional<QString>, const char*> cases[] = {
        {QStringLiteral("mu"), "Müller"},
        {QStringLiteral("B"), "Ebert"},
        {std::nullopt, "Müller"},  // "Eingabe" comes after Ebert
        {QStringLiteral("zz"), "Zander"},
    };
    for (const auto& [answer, name] : cases) {
        dialogs_.inputs = {answer};
        Child<QPushButton>(form, "Button9")->click();
        EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QString::fromUtf8(name));
        EXPECT_EQ(during_dialog, OrderingKind::IName);
    }
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Empfänger suchen: von vorne, ohne Stern "));
    // The navigator follows the name ordering now.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Abel"));
}

// The columns are as wide as their contents, within reason, and the amounts
// line up on the right; a value far too long for any form is shown cut.
TEST_F(WindowTest, TableViewColumnsFitTheirContents) {
    PaymentRecord long_name =
        Payee("Stadtwerke Musterstadt Versorgungs-GmbH Abteilung Abrechnung", "1", "1234,56");
    PaymentRecord huge = Payee(QString(100000, u'X'), "2", "5,00");
    TForm1& form = Start(std::vector<PaymentRecord>{long_name, huge});
    Child<QPushButton>(form, "Button8")->click();
    DbGrid* grid = Child<DbGrid>(form, "DBGrid1");
    const QAbstractItemModel* model = grid->model();
    // The wanted width is that of the whole name in the grid's own font, capped at a third of the
    // screen. On a screen 1920 pixels wide the cap would be 640, and the upper check allows one
    // pixel more for rounding.
    const int name_width = grid->fontMetrics().horizontalAdvance(long_name[PaymentField::Emp_Name]);
    const int third = grid->screen()->availableGeometry().width() / 3;
    EXPECT_GE(grid->columnWidth(0), std::min(name_width, third));
    EXPECT_LE(grid->columnWidth(0), third + 1);
    int total = 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        total += grid->columnWidth(column);
    }
    EXPECT_GE(total, grid->viewport()->width() - 2);  // no space left unused on the right
    // Column 4 is the amount, the same column the model test reads after saving one.
    EXPECT_EQ(model->data(model->index(0, 4), Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignRight | Qt::AlignVCenter);
    const QString shown = model->data(model->index(1, 0)).toString();
    // The one extra character is the ellipsis that marks the cut, so 100000 letters are shown as
    // kShownCharacters of them plus that sign.
    EXPECT_EQ(shown.size(), PaymentTableModel::kShownCharacters + 1);
    EXPECT_TRUE(shown.endsWith(u'…'));
}

TEST_F(WindowTest, TableViewComesAndGoes) {
    TForm1& form = Start(
        std::vector<PaymentRecord>{Payee("Abel", "1"), Payee("Berg", "2"), Payee("Claus", "3")});
    Child<QPushButton>(form, "Button8")->click();
    EXPECT_TRUE(form.InTableMode());
    EXPECT_TRUE(Child<DbGrid>(form, "DBGrid1")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), Child<DbGrid>(form, "DBGrid1"));
    // The grid covers the form's whole inner area, so the edits underneath are hidden by it and
    // not by being closed.
    EXPECT_EQ(Child<DbGrid>(form, "DBGrid1")->geometry(), form.rect());
    EXPECT_EQ(Child<DbGrid>(form, "DBGrid1")->model()->columnCount(), 11);
    EXPECT_EQ(Child<DbGrid>(form, "DBGrid1")->model()->headerData(5, Qt::Horizontal).toString(),
              QStringLiteral("Kunden-Ref"));
    EXPECT_EQ(Child<DbGrid>(form, "DBGrid1")
                  ->model()
                  ->data(Child<DbGrid>(form, "DBGrid1")->model()->index(2, 0))
                  .toString(),
              QStringLiteral("Claus"));

    // Moving in the grid moves the record; a key other than Enter does nothing.
    QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Down);
    EXPECT_EQ(CurrentIdent(), QStringLiteral("2"));
    QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Escape);
    EXPECT_TRUE(form.InTableMode());
    // Key_Enter is the key on the number pad; the main Return key has a code of its own,
    // Key_Return, which the Alt key test uses. Both must lead back to the form.
    QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Enter);
    EXPECT_FALSE(form.InTableMode());
    EXPECT_FALSE(Child<DbGrid>(form, "DBGrid1")->isVisible());
    // Whatever size the table view had, the form must come back at its fixed 485 by 406, showing
    // the record last chosen in the grid.
    EXPECT_EQ(form.size(), QSize(485, 406));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Berg"));

    Child<QPushButton>(form, "Button8")->click();
    // An item view receives its mouse events through its viewport, and visualRect answers in
    // viewport coordinates, so the click is sent there. Row 2 is Claus: the double click has to
    // select the record and leave the table view in one go.
    QTest::mouseDClick(Child<DbGrid>(form, "DBGrid1")->viewport(), Qt::LeftButton, {},
                       Child<DbGrid>(form, "DBGrid1")
                           ->visualRect(Child<DbGrid>(form, "DBGrid1")->model()->index(2, 1))
                           .center());
    EXPECT_FALSE(form.InTableMode());
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Claus"));
}

// In the table view the edits lie under the grid: Alt+A, Alt+B and a found
// ident first bring the form back, so nothing changes out of sight.
TEST_F(WindowTest, TableViewNeverHidesTheEditThatTakesTheTyping) {
    TForm1& form = Start(
        std::vector<PaymentRecord>{Payee("Abel", "1"), Payee("Berg", "2"), Payee("Claus", "3")});
    // Position and size are both remembered, because the form must return to the very place it had
    // before the table view opened.
    const QRect place = form.geometry();
    const std::pair<Qt::Key, DbEdit*> keys[] = {{Qt::Key_B, Child<DbEdit>(form, "DBEdit5")},
                                                {Qt::Key_A, Child<DbEdit>(form, "DBEdit10")}};
    // Every pass starts at the first record, so two steps down lead to Claus both times. First at
    // the end of the pass restores that start and, being a move, also saves what Alt+A stamped.
    for (const auto& [key, edit] : keys) {
        Child<QPushButton>(form, "Button8")->click();
        QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Down);
        QTest::keyClick(Child<DbGrid>(form, "DBGrid1"), Qt::Key_Down);
        Alt(key);
        EXPECT_FALSE(form.InTableMode());
        EXPECT_FALSE(Child<DbGrid>(form, "DBGrid1")->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Claus"));
        EXPECT_EQ(form.geometry(), place);
        Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    }

    Child<QPushButton>(form, "Button8")->click();
    // This answer is for the ident search started from inside the table view. It names Berg while
    // another record is current, so the form must change both its view and its record.
    dialogs_.inputs.push_back(QStringLiteral("2"));
    Alt(Qt::Key_I);
    EXPECT_FALSE(form.InTableMode());
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit5"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Berg"));

    // Tab and the other command keys leave the focus in the grid.
    Child<QPushButton>(form, "Button8")->click();
    // One Tab and two Backtabs make one step back per pass, forty in all. The grid has 33 cells, 3
    // rows by 11 columns, so this is enough to run past its beginning even if Tab moves from cell
    // to cell.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    }
    // A widget inside the grid may hold the focus instead of the grid itself; either counts as
    // having stayed in it.
    EXPECT_TRUE(Child<DbGrid>(form, "DBGrid1") == QApplication::focusWidget() ||
                Child<DbGrid>(form, "DBGrid1")->isAncestorOf(QApplication::focusWidget()));
    // Printing works on the current record without needing an edit, so unlike Alt+A and Alt+B it
    // leaves the table view open.
    Alt(Qt::Key_D);
    EXPECT_TRUE(form.InTableMode());
    EXPECT_EQ(QApplication::focusWidget(), Child<DbGrid>(form, "DBGrid1"));
}

TEST_F(WindowTest, EditsCarryTheirCaptionsForScreenReaders) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1")});
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->accessibleName(),
              QStringLiteral("Empfänger: Name, Vorname/Firma"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->accessibleName(),
              QStringLiteral("Betrag: Euro, Cent"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->accessibleName(), QStringLiteral("Datum"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit11")->accessibleName(), QStringLiteral("Ident-Nr."));
    // The ampersand marks the access key in a label's visible text. In the spoken name it would
    // only be noise, so it has to be taken out there.
    for (QLabel* label : form.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->accessibleName().contains(u'&')) << label->objectName().toStdString();
    }
    // The navigator's glyphs are spoken as what they do, and hint at it in German.
    QStringList spoken;
    // The action's number is cast straight to the enum, so the list compared after the loop also
    // fixes the order of the enumerators: a new or moved action must change both.
    for (int action = 0; action < DbNavigator::kActionCount; ++action) {
        QToolButton* button = Child<DbNavigator>(form, "DBNavigator1")
                                  ->Button(static_cast<DbNavigator::Action>(action));
        spoken << button->accessibleName();
        EXPECT_TRUE(button->toolTip().contains(
            action == DbNavigator::Refresh ? QStringLiteral("Daten") : QStringLiteral("Datensatz")))
            << button->toolTip().toStdString();
    }
    EXPECT_EQ(spoken, (QStringList{"Erster", "Vorheriger", "Nächster", "Letzter", "Einfügen",
                                   "Löschen", "Aktualisieren"}));
}

// The real input dialog keeps one size, as the old input box did: window
// managers then draw it whole, without a resize strip along its bottom.
// The journal list opens wide enough for every column.
TEST(QtDialogsTest, ListShowsEveryColumnWithoutScrolling) {
    QtDialogs dialogs;
    ListRequest list{
        QStringLiteral("Druckprotokoll"),
        QStringLiteral("Drucke:"),
        {QStringLiteral("Gedruckt am"), QStringLiteral("Betrag"), QStringLiteral("Datum"),
         QStringLiteral("Ziel"), QStringLiteral("Benutzer"), QStringLiteral("Rechner")},
        {}};
    for (int i = 0; i < 3; ++i) {
        list.rows.push_back({QStringLiteral("15.12.2026 10:42:00"), QStringLiteral("1.234,56 EUR"),
                             QStringLiteral("15.12.26"), QStringLiteral("Druckwarteschlange Nadel"),
                             QStringLiteral("buchhaltung"), QStringLiteral("buero-pc-03")});
    }
    // Starts out as the failing value, so the test cannot pass unless the callback below got as
    // far as measuring the table.
    bool scrolls = true;
    // ShowList blocks until its dialog is closed, so the check is queued beforehand and runs from
    // the dialog's own event loop. It also has to close the dialog, or ShowList would not return.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* table = dialog->findChild<QTableWidget*>();
        ASSERT_NE(table, nullptr);
        int needed = 0;
        for (int column = 0; column < table->columnCount() - 1; ++column) {
            needed += table->columnWidth(column);
        }
        // The last column is counted with the width its header asks for instead of its present
        // width. The others count as they are drawn.
        needed += table->horizontalHeader()->sectionSizeHint(table->columnCount() - 1);
        scrolls = table->horizontalScrollBar()->isVisible() || table->viewport()->width() < needed;
        static_cast<QDialog*>(dialog)->accept();
    });
    dialogs.ShowList(list);
    EXPECT_FALSE(scrolls);
}

TEST(QtDialogsTest, InputDialogHasAFixedSizeAndGermanButtons) {
    QtDialogs dialogs;
    // A QSize made without values is invalid and counts as empty. The isEmpty check below
    // therefore fails if the callback did not run; without it, two untouched sizes would be equal
    // and pass as a fixed size.
    QSize minimum, maximum;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        minimum = dialog->minimumSize();
        maximum = dialog->maximumSize();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            buttons << button->text();
        }
        // Rejecting is what a user does with Abbrechen, and AskText must report it as no value at
        // all, not as the preset "Eingabe".
        static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_EQ(
        dialogs.AskText({QStringLiteral("Ident suchen"),
                         QStringLiteral("Ident suchen: Volle Ident "), QStringLiteral("Eingabe")}),
        std::nullopt);
    EXPECT_FALSE(minimum.isEmpty());
    EXPECT_EQ(minimum, maximum);
    // Sorted so that the comparison does not depend on the order in which the dialog holds its
    // buttons.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("OK")}));
}

// The stamp is the German short date whatever LANG says; a German-speaking
// locale writes it itself.
TEST(ClockTest, TheDateStampIsGermanWhateverTheLocale) {
    // A day below ten shows that the stamp keeps its leading zero, and the year is cut to two
    // digits: 05.12.26.
    const QDate day(2026, 12, 5);
    const QLocale locales[] = {
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::German, QLocale::Austria),
        QLocale(QLocale::German, QLocale::Switzerland),
        QLocale::c(),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Japanese, QLocale::Japan),
    };
    for (const QLocale& locale : locales) {
        const FixedClock clock(day, locale);
        // Each clock lives for one pass only. The next pass sets its own before asking for the
        // date, and the pointer is cleared after the loop; a mismatch does not leave the loop
        // early, because EXPECT carries on.
        Clock::SetCurrent(&clock);
        EXPECT_EQ(TForm1::Today(), QStringLiteral("05.12.26")) << locale.name().toStdString();
    }
    Clock::SetCurrent(nullptr);
}

// The table view's model says exactly what changed, and Qt's own model
// checker finds nothing wrong with it along the way.
TEST(PaymentTableModelTest, ReportsExactlyWhatChanged) {
    QTemporaryDir tmp;
    WriteStore(tmp.path(),
               {Payee("Abel", "1"), Payee("Berg", "2"), Payee("Claus", "3"), Payee("Dora", "4")});
    PaymentTable table;
    table.Open(tmp.path());
    // The model is built on the table and refers to its records, so the table is declared first
    // and outlives it.
    PaymentTableModel model(table, nullptr);

    // Qt takes the message handler as a plain function pointer, so the lambda below can capture
    // nothing and reaches this list because it is static. Being static it also keeps its contents
    // between runs of the test in one process, hence the clear.
    static QStringList complaints;
    complaints.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg) {
                complaints << message;
            }
        });
    // In Warning mode the checker reports a broken model as a Qt warning instead of ending the
    // program. The handler above collects those warnings, so it must be installed before the
    // checker is made.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Gives the five counts in a fixed order: changed, inserted, removed, moved, reset. The
    // expected lists below are read the same way, so {2, 0, 0, 0, 0} means two dataChanged signals
    // and nothing else.
    auto counts = [&] {
        return std::vector<qsizetype>{changed.count(), inserted.count(), removed.count(),
                                      moved.count(), reset.count()};
    };
    auto clear = [&] {
        for (QSignalSpy* spy : {&changed, &inserted, &removed, &moved, &reset}) {
            spy->clear();
        }
    };
    auto name_at = [&](int row) {
        return model.data(model.index(row, 0), Qt::DisplayRole).toString();
    };

    // Typing into a record and saving it: that row, nothing else.
    table.MoveTo(1);
    table.Edit();
    table.SetField(PaymentField::Betrag, QStringLiteral("5,00"));
    table.CommitAndReload();
    // Editing and saving together announce data changes twice but no change in the rows
    // themselves. The last of the two signals must name row 1, the record that was edited.
    EXPECT_EQ(counts(), (std::vector<qsizetype>{2, 0, 0, 0, 0}));
    EXPECT_EQ(changed.last().at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1, 4), Qt::DisplayRole).toString(), QStringLiteral("5,00"));
    clear();

    // Nothing pending and nobody else wrote: nothing at all.
    table.CommitAndReload();
    EXPECT_EQ(counts(), (std::vector<qsizetype>{0, 0, 0, 0, 0}));

    // A new name that sorts elsewhere in the name ordering: one move.
    table.SelectIndex(QStringLiteral("IName"));
    // A new ordering may move every row, so it is announced as one reset. Clearing the counts
    // keeps this expected reset out of the checks that no later step resets.
    EXPECT_EQ(reset.count(), 1);
    clear();
    table.First();
    table.Edit();
    table.SetField(PaymentField::Emp_Name, QStringLiteral("Zander"));
    table.CommitAndReload();
    // Abel is first by name, and as Zander he belongs behind Berg, Claus and Dora, in row 3. A
    // single move lets a view keep its selection and scroll position, which a reset would lose.
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(name_at(3), QStringLiteral("Zander"));
    clear();

    // Insert and delete: one row each, where it lands and where it was.
    table.Insert();
    table.SetField(PaymentField::Emp_Name, QStringLiteral("Cäsar"));
    table.CommitAndReload();
    // The signal's arguments are the parent, the first row and the last row, so at(1) below is the
    // first row. The count is asserted because reading last() from an empty list is not allowed.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.last().at(1).toInt(), 1);  // Berg, Cäsar, Claus: ä sorts as a
    EXPECT_EQ(name_at(1), QStringLiteral("Cäsar"));
    table.MoveTo(0);
    table.Delete();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.last().at(1).toInt(), 0);
    // Five rows before, Berg, Cäsar, Claus, Dora and Zander, less Berg in row 0 leaves four.
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(reset.count(), 0);
    clear();

    // Another program's change: read again, as a whole.
    ExecOnStore(tmp.path(), QStringLiteral("INSERT INTO DATEN (Emp_Name) VALUES ('Emil')"));
    table.CommitAndReload();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 5);

    // The handler holds for the whole process, so the earlier one is put back before the result is
    // judged; otherwise messages of later tests would end up in this list.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(complaints.isEmpty()) << complaints.join(u'\n').toStdString();
}

TEST(GermanQtTexts, QtsOwnTextsAreGerman) {
    ASSERT_TRUE(InstallGermanQtTexts(*QCoreApplication::instance()));
    // Asks with the context and source text that Qt's own classes use, so the answer is what a
    // user sees in their menus and dialogs. In the second text the ampersand moves along with its
    // letter: "File &name:" and "Datei&name:" share the access key N.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"),
              QStringLiteral("Alles auswählen"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              QStringLiteral("Datei&name:"));
}

TEST_F(WindowTest, EndAndClosingTheWindowBothSave) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1")});
    // The name is selected when the form opens, so X replaces Abel and the store must hold "X",
    // not "AbelX".
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit1"), QStringLiteral("X"));
    Child<QPushButton>(form, "Button2")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Emp_Name], QStringLiteral("X"));

    // The form object and its table survive the first close, so the same form can be shown again
    // and must save on a second closing, this time through the window itself and not the button.
    form.show();
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("7,00"));
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("7,00"));
}

TEST_F(WindowTest, ARecordBeingEditedAtAnotherWorkstationTakesNoKeystroke) {
    PrivatePostgres server;
    ASSERT_TRUE(server.Running()) << server.Failure().toStdString();
    const QString uri = server.Uri(QStringLiteral("fenster"));
    CreateServerStore(uri);
    OpenStore(uri)->Insert(Payee("Abel", "1"));
    WriteIni(uri);
    PaymentTable elsewhere;
    elsewhere.Open(uri);
    // The store has one record, so this second connection holds the very record the form is about
    // to show. It stays held until CommitAndReload further down.
    elsewhere.Edit();

    // No records are handed over, because the store was already created on the server and the ini
    // file written above points the form to it.
    TForm1& form = Start(std::nullopt);
    DbEdit* name = Child<DbEdit>(form, "DBEdit1");
    ASSERT_EQ(name->text(), QStringLiteral("Abel"));
    QString shown_with_the_message;
    // Reads the edit while the message is up. The refused letter must be gone by then, not just
    // after the message is closed.
    dialogs_.on_ask = [&] { shown_with_the_message = name->text(); };
    QTest::keyClicks(name, QStringLiteral("X"));
    // The callback refers to local variables of this test, so it is removed as soon as it has done
    // its work.
    dialogs_.on_ask = nullptr;
    EXPECT_EQ(shown_with_the_message, QStringLiteral("Abel"));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].text,
              QStringLiteral("Der Datensatz wird an einem anderen Arbeitsplatz bearbeitet."));
    EXPECT_EQ(name->text(), QStringLiteral("Abel"));
    EXPECT_EQ(form.Table().State(), RecordState::Browsing);

    // Once the other workstation has saved, typing goes in.
    elsewhere.CommitAndReload();
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("X"));
    EXPECT_EQ(form.Table().State(), RecordState::Editing);
    EXPECT_EQ(form.Table().Field(PaymentField::Emp_Name), name->text());
    EXPECT_TRUE(form.close());
    // The form belongs to the fixture and would outlive the server, which is local to this test.
    // It is destroyed here so that its connection is gone before the server stops.
    form_.reset();
}

// F1 opens the help beside the form, once; the form does not move.
TEST_F(WindowTest, F1OpensTheHelpInGerman) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    const QRect before = form.geometry();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    // The first F1 goes to the focused edit and the second to the form itself. Both must reach the
    // same handler, and the second must reuse the window already open, so one HelpWindow is found
    // among the form's children.
    QTest::keyClick(&form, Qt::Key_F1);
    const QList<HelpWindow*> open = form.findChildren<HelpWindow*>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_TRUE(open.front()->isVisible());
    const QString text = Child<QTextBrowser>(*open.front(), "HilfeText")->toPlainText();
    for (const char* part : {"Alt+D", "Alt+T", "Alt+E", "Alt+A", "Alt+B", "Alt+N", "Alt+I", "Alt+U",
                             "Alt+O", "Alt+G", "~/.pgpass", "Druckprotokoll"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
    EXPECT_EQ(form.geometry(), before);
}

// The amount is checked as typed as the IBAN is: a red frame and the form's
// rule with an example, never blocking; printing still warns as it did.
TEST_F(WindowTest, AnAmountTheFormCannotPrintIsMarkedAsTyped) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    DbEdit* amount = Child<DbEdit>(form, "DBEdit5");
    // The frame is recognised by the style sheet differing from this one, so removing the mark has
    // to restore the original sheet exactly.
    const QString untouched_sheet = amount->styleSheet();
    const QString hint = QStringLiteral("Betrag mit Komma und zwei Nachkommastellen, z. B. 12,50");
    // Typing passes through unfinished amounts: "12,50" is marked at "12,5" and must lose the mark
    // with the last digit. An empty amount is not marked.
    const struct {
        const char* typed;
        bool marked;
    } cases[] = {{"12", true},     {"12,5", true},     {"12.5", true}, {"12,50 €", true},
                 {"12,50", false}, {"1234,56", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        amount->setFocus();
        amount->selectAll();
        // Emptying the edit is itself an edit: in the last case no key follows, and the table's
        // field must still become empty.
        amount->del();
        // (QTest types ASCII only: the euro sign comes as a key event of its own.)
        for (const QChar ch : QString::fromUtf8(c.typed)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(amount, &press);
        }
        EXPECT_EQ(amount->toolTip(), c.marked ? hint : QString());
        EXPECT_EQ(amount->styleSheet() != untouched_sheet, c.marked);
        // Marked or not, the text reaches the table as typed; the mark does not hold anything
        // back.
        EXPECT_EQ(form.Table().Field(PaymentField::Betrag), QString::fromUtf8(c.typed));
    }
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("12,5"));
    Child<QPushButton>(form, "Button1")->click();
    // The one dialog comes from printing. Had the marking asked anything during the cases above,
    // the count would be higher.
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Error at position: 2"));
}

// The navigator's insert puts the cursor into the payee's name, wherever it
// was, so that the name never lands in the ident.
TEST_F(WindowTest, InsertPutsTheCursorIntoThePayeesName) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    // Starts from the ident edit, where a name typed after the insert would otherwise land. The
    // last check makes sure the new record's ident is still empty.
    Child<DbEdit>(form, "DBEdit11")->setFocus();
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Insert)->click();
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit1"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Berg"));
    EXPECT_EQ(form.Table().Field(PaymentField::Emp_Name), QStringLiteral("Berg"));
    EXPECT_TRUE(form.Table().Field(PaymentField::Ident).isEmpty());
}

TEST_F(WindowTest, ClosingStaysOpenWhenTheTableRefusesTheChange) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1")});
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("9,99"));
    {
        OtherProgram locker(StoreFilePath(path("daten")));
        // An exclusive transaction on the store's file keeps every other connection from writing,
        // so the save that closing needs must fail. The block ends the lock and the second
        // connection before the next try.
        locker.Exec(QStringLiteral("BEGIN EXCLUSIVE"));
        EXPECT_FALSE(form.close());
        locker.Exec(QStringLiteral("ROLLBACK"));
    }
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Critical);
    EXPECT_EQ(dialogs_.asked[0].caption, kApplicationTitle);
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("gesperrt")));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->text(), QStringLiteral("9,99"));
    // The refused save has kept the typing and the record's edit, so closing again succeeds
    // without anything being entered a second time.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("9,99"));
}

// Another program saved a new amount while the user typed one: "Drucken"
// prints nothing, shows both values and asks; "Eingabe verwerfen" is the
// default and shows what is stored, "Meine Eingabe speichern" saves the
// typing.
TEST_F(WindowTest, AValueSavedElsewhereWhileTypingIsNeverOverwrittenUnseen) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "17", "5,00")});
    DbEdit* amount = Child<DbEdit>(form, "DBEdit5");
    // Both answers are played on one form. Discarding leaves 999,99 stored and shown, so the
    // second pass lets the other program write 1,00: it has to differ from what the form last read
    // to count as a change.
    for (const bool keep_mine : {false, true}) {
        SCOPED_TRACE(keep_mine ? "keep mine" : "discard");
        const QString elsewhere = keep_mine ? QStringLiteral("1,00") : QStringLiteral("999,99");
        amount->setFocus();
        amount->selectAll();
        QTest::keyClicks(amount, QStringLiteral("12,50"));
        // Written after the typing, so the form still works from the older amount. No WHERE is
        // needed, as the store has a single record.
        ExecOnStore(path("daten"), QStringLiteral("UPDATE DATEN SET Betrag = '%1'").arg(elsewhere));
        dialogs_.asked.clear();
        dialogs_.choices.clear();
        if (keep_mine) {
            // Choice 0 is saving one's own typing. With the list left empty the dialog's default
            // applies, which discards it.
            dialogs_.choices = {0};
        }
        Child<QPushButton>(form, "Button1")->click();
        ASSERT_EQ(dialogs_.asked.size(), 1u);
        EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Datensatz geändert"));
        EXPECT_TRUE(dialogs_.asked[0].text.contains(
            QStringLiteral("Betrag: dort gespeichert „%1“, hier eingegeben „12,50“")
                .arg(elsewhere)))
            << dialogs_.asked[0].text.toStdString();
        // Holds in both passes: even when the user's own amount is saved, this click on Drucken
        // prints nothing.
        EXPECT_FALSE(QFile::exists(printer()));
        EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag],
                  keep_mine ? QStringLiteral("12,50") : elsewhere);
        EXPECT_EQ(amount->text(), keep_mine ? QStringLiteral("12,50") : elsewhere);
    }
}

}  // namespace
