// What goes out from the window: prints and their journal, the preview, SEPA files, GiroCodes,
// invoices, statements, Liste.

#include "WindowTestFixture.h"

namespace {

TEST_F(WindowTest, EveryWholePrintIsJournaledAndAnOrderPrintedBeforeIsAskedAbout) {
    PaymentRecord order = Payee("Abel", "17", "1234,56");
    order[PaymentField::Leer] = QStringLiteral("15.12.26");
    TForm1& form = Start(std::vector<PaymentRecord>{order, Payee("Berg", "18", "5,00")});
    EXPECT_TRUE(JournalRows(path("daten")).empty());  // no journal before the first print

    Child<QPushButton>(form, "Button1")->click();
    const QByteArray printed = ReadFileBytes(printer());
    ASSERT_FALSE(printed.isEmpty());
    EXPECT_TRUE(dialogs_.asked.empty());
    std::vector<QStringList> journal = JournalRows(path("daten"));
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(
        journal[0],
        (QStringList{"15.12.2026 10:42:00", "1", "17", "Abel", "1234,56", "15.12.26", printer(),
                     QString::fromLatin1(
                         QCryptographicHash::hash(printed, QCryptographicHash::Sha256).toHex())}));

    // Again: asked first; "Nein", the default, prints nothing.
    QFile::remove(printer());
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits gedruckt"));
    EXPECT_EQ(dialogs_.asked[0].text,
              QStringLiteral("Diese Anordnung (Ident 17, 1.234,56 EUR, Datum 15.12.26) wurde am "
                             "15.12.2026 um 10:42 bereits gedruckt. Nochmals drucken?"));
    EXPECT_FALSE(QFile::exists(printer()));
    EXPECT_EQ(JournalRows(path("daten")).size(), 1u);

    // "Ja" prints it again, and the journal says so.
    dialogs_.yes_no = {true};
    Child<QPushButton>(form, "Button1")->click();
    EXPECT_EQ(ReadFileBytes(printer()), printed);
    EXPECT_EQ(JournalRows(path("daten")).size(), 2u);

    // A corrected amount is the same order: the forms printed may be at
    // the bank already, and the question names what went out.
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    Child<DbEdit>(form, "DBEdit5")->selectAll();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("1234,57"));
    const size_t asked = dialogs_.asked.size();
    QFile::remove(printer());
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), asked + 1);
    EXPECT_EQ(dialogs_.asked.back().text,
              QStringLiteral("Ident 17 wurde am 15.12.2026 um 10:42 mit 1.234,56 EUR (Datum "
                             "15.12.26) bereits gedruckt. Seither geändert: Betrag 1.234,56 EUR "
                             "→ 1.234,57 EUR. Nochmals drucken?"));
    EXPECT_FALSE(QFile::exists(printer()));
    dialogs_.yes_no = {true};
    Child<QPushButton>(form, "Button1")->click();
    EXPECT_EQ(JournalRows(path("daten")).size(), 3u);
    // The typing was saved before it was printed.
    EXPECT_TRUE(ReadFileBytes(printer()).contains("1234,57"));
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("1234,57"));

    // Alt+P lists the current record's prints, newest first.
    Alt(Qt::Key_P);
    ASSERT_EQ(dialogs_.lists.size(), 1u);
    const ListRequest& list = dialogs_.lists[0];
    EXPECT_EQ(list.caption, QStringLiteral("Druckprotokoll"));
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0][1], QStringLiteral("1.234,57 EUR"));
    EXPECT_EQ(list.rows[2][1], QStringLiteral("1.234,56 EUR"));
    EXPECT_EQ(list.rows[0][3], printer());
}

// Alt+S writes the current order into a SEPA file the user names; the
// journal then guards printing it, and exporting it again, in the window.
TEST_F(WindowTest, AltSWritesTheOrderIntoASepaFileAndTheJournalGuardsIt) {
    PaymentRecord order = Payee("Jürgen Weiß", "17", "1234,56");
    order[PaymentField::Emp_Konto] = QStringLiteral("DE89 3704 0044 0532 0130 00");
    order[PaymentField::Inhaber] = QStringLiteral("Büro Nord");
    order[PaymentField::Konto] = QStringLiteral("DE02120300000000202051");
    order[PaymentField::Leer] = QStringLiteral("15.12.26");
    TForm1& form = Start(std::vector<PaymentRecord>{order});
    Child<DbEdit>(form, "DBEdit7")->setFocus();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit7"), QStringLiteral("Miete"));

    dialogs_.save_as = path("miete");  // ".xml" is added
    Alt(Qt::Key_S);
    const QByteArray xml = ReadFileBytes(path("miete.xml"));
    EXPECT_TRUE(xml.contains("<Ustrd>Miete</Ustrd>")) << xml.toStdString();  // saved first
    EXPECT_TRUE(xml.contains("<Nm>Jürgen Weiß</Nm>"));  // as written: the bank takes both
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Als SEPA-Datei speichern"));
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("SEPA-Datei"));
    EXPECT_TRUE(dialogs_.asked[1].text.startsWith(
        QStringLiteral("SEPA-Datei %1 geschrieben: 1 Überweisung über zusammen 1.234,56 EUR")
            .arg(path("miete.xml"))))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_FALSE(dialogs_.asked[1].text.contains(QStringLiteral(" wird „")));

    // Printing it now asks first; "Nein" prints nothing.
    dialogs_.asked.clear();
    Alt(Qt::Key_D);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits als SEPA-Datei ausgegeben"));
    EXPECT_FALSE(QFile::exists(printer()));

    // So does a second file; "Nein" writes none.
    dialogs_.asked.clear();
    dialogs_.save_as = path("zwei.xml");
    Alt(Qt::Key_S);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Bereits als SEPA-Datei ausgegeben"));
    EXPECT_FALSE(QFile::exists(path("zwei.xml")));

    // An order that cannot go into a file says why, and nothing is written.
    dialogs_.asked.clear();
    Child<DbEdit>(form, "DBEdit9")->setFocus();
    Child<DbEdit>(form, "DBEdit9")->selectAll();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit9"), QStringLiteral("9876543"));
    Alt(Qt::Key_S);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].icon, MessageIcon::Critical);
    EXPECT_TRUE(dialogs_.asked[1].text.contains(
        QStringLiteral("Konto-Nr. des Kontoinhabers „9876543“ ist keine IBAN")))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_FALSE(QFile::exists(path("zwei.xml")));
}

// Alt+K reads the bank's statement: the order's SEPA transfer is booked, Alt+P
// says so, and the question before printing it names the booking.
TEST_F(WindowTest, AltKReadsTheBanksStatementAndAltPShowsTheBooking) {
    PaymentRecord order = Payee("Abel", "17", "1234,56");
    order[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
    order[PaymentField::Inhaber] = QStringLiteral("Büro Nord");
    order[PaymentField::Konto] = QStringLiteral("DE02120300000000202051");
    order[PaymentField::Leer] = QStringLiteral("15.12.26");
    Start(std::vector<PaymentRecord>{order});
    dialogs_.save_as = path("abel.xml");
    Alt(Qt::Key_S);
    const QByteArray sent = ReadFileBytes(path("abel.xml"));
    const QRegularExpression instruction(QStringLiteral("<InstrId>([^<]+)</InstrId>"));
    const QString id = instruction.match(QString::fromUtf8(sent)).captured(1);
    ASSERT_FALSE(id.isEmpty());
    QFile statement(path("auszug.xml"));
    ASSERT_TRUE(statement.open(QIODevice::WriteOnly));
    statement.write(
        QStringLiteral("<?xml version=\"1.0\"?><Document "
                       "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt>"
                       "<GrpHdr><MsgId>A</MsgId><CreDtTm>2026-12-17T18:00:00</CreDtTm></GrpHdr>"
                       "<Stmt><Id>A-1</Id><Acct><Id><IBAN>DE02120300000000202051</IBAN></Id>"
                       "</Acct><Ntry><Amt Ccy=\"EUR\">1234.56</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
                       "<Sts><Cd>BOOK</Cd></Sts><BookgDt><Dt>2026-12-17</Dt></BookgDt>"
                       "<AcctSvcrRef>R1</AcctSvcrRef><BkTxCd/><NtryDtls><TxDtls><Refs><InstrId>%1"
                       "</InstrId></Refs></TxDtls></NtryDtls></Ntry></Stmt></BkToCstmrStmt>"
                       "</Document>")
            .arg(id)
            .toUtf8());
    statement.close();

    dialogs_.asked.clear();
    dialogs_.open_file = path("auszug.xml");
    Alt(Qt::Key_K);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Kontoauszug"));
    EXPECT_TRUE(dialogs_.asked[1].text.contains(QStringLiteral("Neu zugeordnet: 1 gebucht")))
        << dialogs_.asked[1].text.toStdString();

    Alt(Qt::Key_P);
    ASSERT_EQ(dialogs_.lists.size(), 1u);
    EXPECT_EQ(dialogs_.lists[0].headers[4], QStringLiteral("Bank"));
    EXPECT_EQ(dialogs_.lists[0].rows[0][4], QStringLiteral("gebucht 17.12.2026"));

    dialogs_.asked.clear();
    Alt(Qt::Key_D);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits gebucht"));
    EXPECT_TRUE(dialogs_.asked[0].text.endsWith(
        QStringLiteral("laut Kontoauszug am 17.12.2026 gebucht. Trotzdem nochmals drucken?")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(printer()));
}

// On a table file there is no release by a second person: Alt+F says so,
// the title stays as it was, and printing needs none.
TEST_F(WindowTest, AltFOnATableFileSaysThereIsNoReleaseToGive) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "17", "5,00")});
    Alt(Qt::Key_F);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Freigabe"));
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("verlangt keine Freigabe")));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Auszahlungsanordnung drucken mit Druckerfont"));
    Alt(Qt::Key_D);
    EXPECT_TRUE(QFile::exists(printer()));
}

// Alt+G reads an invoice's GiroCode into a new order for the user to
// complete; Alt+Q shows the current order's code, and says when the journal
// holds the order.
TEST_F(WindowTest, GiroCodesComeInWithAltGAndShowWithAltQ) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    PaymentRecord invoice = Payee("Stadtwerke", "", "318,40");
    invoice[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
    invoice[PaymentField::Emp_Bankleitz] = QStringLiteral("COBADEFFXXX");
    invoice[PaymentField::Zweck] = QStringLiteral("Strom Dezember");
    QString reason;
    const QByteArray payload = GiroCodePayload(invoice, &reason);
    ASSERT_TRUE(QrCodeImage(payload, 4).save(path("rechnung.png")));

    dialogs_.open_file = path("rechnung.png");
    Alt(Qt::Key_G);
    EXPECT_EQ(form.Table().State(), RecordState::Inserting);
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Stadtwerke"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit2")->text(), QStringLiteral("DE89370400440532013000"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit3")->text(), QStringLiteral("COBADEFFXXX"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->text(), QStringLiteral("318,40"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit7")->text(), QStringLiteral("Strom Dezember"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit10")->text(), TForm1::Today());
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit8"));
    // The user completes it and moves on: saved.
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit8"), QStringLiteral("Buero"));
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 2u);

    // Two codes on one page: the user picks one.
    PaymentRecord other = invoice;
    other[PaymentField::Emp_Name] = QStringLiteral("Gaswerke");
    QImage page(1000, 500, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.drawImage(20, 20, QrCodeImage(payload, 4));
        painter.drawImage(520, 20, QrCodeImage(GiroCodePayload(other, &reason), 4));
    }
    ASSERT_TRUE(page.save(path("zwei.png")));
    dialogs_.asked.clear();
    dialogs_.open_file = path("zwei.png");
    dialogs_.choices = {1};
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].caption, QStringLiteral("Mehrere GiroCodes"));
    const QString chosen = form.Table().Field(PaymentField::Emp_Name);
    EXPECT_TRUE(chosen == QStringLiteral("Stadtwerke") || chosen == QStringLiteral("Gaswerke"));
    EXPECT_EQ(form.Table().State(), RecordState::Inserting);
    // "Abbrechen" would have inserted nothing; this one goes, as the user leaves it.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 3u);

    // A picture without a code: said, and nothing inserted.
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(path("leer.png")));
    dialogs_.asked.clear();
    dialogs_.open_file = path("leer.png");
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 2u);  // the file dialog, then the message
    EXPECT_TRUE(dialogs_.asked[1].text.contains(QStringLiteral("kein GiroCode zu finden")))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_EQ(form.Table().State(), RecordState::Browsing);
    EXPECT_EQ(ReadStore(path("daten")).size(), 3u);

    // Abel's order has no IBAN: no code, with the reason.
    const auto go_to = [&](const QString& name) {
        Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
        while (form.Table().Field(PaymentField::Emp_Name) != name && !form.Table().AtEnd()) {
            Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Next)->click();
        }
        ASSERT_EQ(form.Table().Field(PaymentField::Emp_Name), name);
    };
    go_to(QStringLiteral("Abel"));
    dialogs_.asked.clear();
    Alt(Qt::Key_Q);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_TRUE(dialogs_.asked[0].text.contains(QStringLiteral("ist keine IBAN")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_TRUE(dialogs_.images.empty());

    // The Stadtwerke order, printed before: its code is a second payment,
    // asked about like a second form ("Nein" the default), and once shown
    // it is in the journal.
    go_to(QStringLiteral("Stadtwerke"));
    Child<QPushButton>(form, "Button1")->click();
    dialogs_.asked.clear();
    Alt(Qt::Key_Q);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits gedruckt"));
    EXPECT_TRUE(dialogs_.asked[0].text.endsWith(
        QStringLiteral("bereits gedruckt. Nochmals als GiroCode ausgeben?")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_TRUE(dialogs_.images.empty());
    dialogs_.yes_no = {true};
    Alt(Qt::Key_Q);
    ASSERT_EQ(dialogs_.images.size(), 1u);
    const ImageRequest& shown = dialogs_.images[0];
    EXPECT_EQ(shown.text, QString::fromUtf8(payload));
    EXPECT_FALSE(QImage::fromData(shown.png, "PNG").isNull());
    EXPECT_TRUE(shown.note.contains(QStringLiteral("im Druckprotokoll vermerkt")))
        << shown.note.toStdString();
    const std::vector<QStringList> outputs =
        OtherProgram(StoreFilePath(path("daten")))
            .Rows(QStringLiteral("SELECT Art, Ziel, Stand FROM DRUCKPROTOKOLL ORDER BY rowid"));
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs.back(), (QStringList{"GiroCode", "GiroCode am Bildschirm", "fertig"}));
    // The next code asks again, now naming the code.
    dialogs_.asked.clear();
    Alt(Qt::Key_Q);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Bereits als GiroCode ausgegeben"));
}

// Alt+U: the orders of a day into one SEPA file, from the window. The
// dialog lists which orders go in and why the others stay out; the file
// is written as the command line writes it.
TEST_F(WindowTest, AltUWritesTheOrdersOfADayAndSaysWhichStayOut) {
    const auto order = [](const char* name, const char* ident, const char* konto,
                          const char* leer) {
        PaymentRecord o = Payee(name, ident, "10,00");
        o[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
        o[PaymentField::Inhaber] = QStringLiteral("Büro Nord");
        o[PaymentField::Konto] = QString::fromUtf8(konto);
        o[PaymentField::Leer] = QString::fromUtf8(leer);
        return o;
    };
    TForm1& form =
        Start(std::vector<PaymentRecord>{order("Abel", "1", "DE02120300000000202051", "15.12.26"),
                                         order("Berg", "2", "9876543", "15.12.26"),
                                         order("Claus", "3", "DE02120300000000202051", "15.12.26"),
                                         order("Dora", "4", "DE02120300000000202051", "16.12.26")});
    (void)form;
    dialogs_.sepa_day = SepaDayChoice{QDate(2026, 12, 15), std::nullopt, path("tag")};
    dialogs_.yes_no = {true};  // without Berg
    Alt(Qt::Key_U);
    ASSERT_TRUE(dialogs_.sepa_day_request);
    EXPECT_EQ(dialogs_.sepa_day_request->date, QDate(2026, 12, 15));  // today
    ASSERT_EQ(dialogs_.sepa_day_preview.size(), 3u);
    int left_out = 0;
    for (const SepaDayRow& row : dialogs_.sepa_day_preview) {
        if (!row.refusal.isEmpty()) {
            ++left_out;
            EXPECT_EQ(row.name, QStringLiteral("Berg"));
            EXPECT_TRUE(row.refusal.contains(QStringLiteral("ist keine IBAN")))
                << row.refusal.toStdString();
        }
    }
    EXPECT_EQ(left_out, 1);
    const QByteArray xml = ReadFileBytes(path("tag.xml"));
    EXPECT_EQ(xml.count("<CdtTrfTxInf>"), 2) << xml.toStdString();
    EXPECT_EQ(dialogs_.asked.back().caption, QStringLiteral("SEPA-Datei"));
    EXPECT_TRUE(dialogs_.asked.back().text.contains(QStringLiteral("2 Überweisungen")))
        << dialogs_.asked.back().text.toStdString();

    // The real dialog shows the same, and follows the date chosen.
    std::vector<QDate> asked_for;
    SepaDayRequest request = *dialogs_.sepa_day_request;
    const auto preview = request.preview;
    request.preview = [&](QDate date, std::optional<QDate> execution) {
        asked_for.push_back(date);
        return preview(date, execution);
    };
    SepaDayDialog dialog(request, nullptr);
    QTreeWidget* rows = Child<QTreeWidget>(dialog, "Anordnungen");
    EXPECT_EQ(rows->topLevelItemCount(), 3);
    // The two just written would go in again only after the question: the
    // list says so, and counts them apart.
    EXPECT_EQ(Child<QLabel>(dialog, "Summe")->text(),
              QStringLiteral("0 von 3 Anordnungen kommen in die Datei, 2 weitere nur nach "
                             "Rückfrage beim Schreiben; die übrigen bleiben draußen (Grund in der "
                             "letzten Spalte)."));
    EXPECT_EQ(rows->topLevelItem(0)->text(3),
              QStringLiteral("nach Rückfrage: Bereits als SEPA-Datei ausgegeben am 15.12.2026"));
    Child<QDateEdit>(dialog, "Datum")->setDate(QDate(2026, 12, 16));
    EXPECT_EQ(asked_for.back(), QDate(2026, 12, 16));
    EXPECT_EQ(Child<QTreeWidget>(dialog, "Anordnungen")->topLevelItemCount(), 1);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "Datei")
                    ->text()
                    .endsWith(QStringLiteral("Ueberweisungen-2026-12-16.xml")));
    EXPECT_EQ(dialog.Choice().date, QDate(2026, 12, 16));
}

// "Rechnung lesen" (Alt+G) takes an e-invoice's XML as it takes a GiroCode:
// the order stands in the edits, unsaved; a direct-debit invoice is refused
// with its reason, nothing inserted, and the window goes on.
TEST_F(WindowTest, AltGReadsAnEInvoiceAndRefusesADirectDebitOne) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    InvoiceFields fields;
    fields.payee = QStringLiteral("Inkasso Nord GmbH");
    ASSERT_TRUE(WriteFileBytes(path("rechnung.xml"), CiiInvoice(fields)));
    dialogs_.open_file = path("rechnung.xml");
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Rechnung lesen"));
    EXPECT_EQ(form.Table().State(), RecordState::Inserting);
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Inkasso Nord GmbH"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit2")->text(), QStringLiteral("DE02120300000000202051"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit5")->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit7")->text(),
              QStringLiteral("Rechnung R-2026-0815 vom 01.12.2026, fällig 31.12.2026"));
    EXPECT_EQ(QApplication::focusWidget(), Child<DbEdit>(form, "DBEdit8"));
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit8"), QStringLiteral("Buero"));
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::First)->click();
    EXPECT_EQ(ReadStore(path("daten")).size(), 2u);

    InvoiceFields debit;
    debit.number = QStringLiteral("LS-1");
    debit.means[0].code = QStringLiteral("59");
    ASSERT_TRUE(WriteFileBytes(path("lastschrift.xml"), UblInvoice(debit)));
    dialogs_.asked.clear();
    dialogs_.open_file = path("lastschrift.xml");
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_EQ(dialogs_.asked[1].text,
              QStringLiteral("Diese Rechnung wird per Lastschrift eingezogen, nicht überweisen. "
                             "Es wurde nichts eingefügt."));
    EXPECT_EQ(form.Table().State(), RecordState::Browsing);
    EXPECT_EQ(ReadStore(path("daten")).size(), 2u);

    // A file made to harm is refused by the reader; the window goes on.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'k'; ++c) {
        laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + char(c - 1) + ";" +
                  QByteArray("&") + char(c - 1) + ";\">";
    }
    laughs += "]>\n<Invoice>&k;</Invoice>\n";
    ASSERT_TRUE(WriteFileBytes(path("boese.xml"), laughs));
    dialogs_.asked.clear();
    dialogs_.open_file = path("boese.xml");
    Alt(Qt::Key_G);
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_TRUE(dialogs_.asked[1].text.contains(QStringLiteral("DTD")))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_TRUE(form.isVisible());
    dialogs_.asked.clear();
    dialogs_.open_file = path("rechnung.xml");
    dialogs_.choices = {0};  // the same invoice once more: yes
    Alt(Qt::Key_G);
    EXPECT_EQ(form.Table().State(), RecordState::Inserting);
}

TEST_F(WindowTest, NoJournalForAFormNotPrintedAndNoFormWithoutItsEntry) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "12x,00")});
    Child<QPushButton>(form, "Button1")->click();  // an unfit amount: a warning
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Warnung"));
    EXPECT_TRUE(JournalRows(path("daten")).empty());

    // An output that fails: an error, and no journal.
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    Child<DbEdit>(form, "DBEdit5")->selectAll();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("12,00"));
    const QString missing_folder = path("fehlt/drucker.prn");
    EXPECT_TRUE(form.close());  // closing saves the amount
    form_.reset();
    QFile::remove(path("config") + QStringLiteral("/Ueberw.Ini"));
    {
        QFile ini(path("config") + QStringLiteral("/Ueberw.Ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Configuration]\nDatenPath=%1\n[Drucker]\nDruckerschnitt=%2\n")
                      .arg(path("daten"), missing_folder)
                      .toUtf8());
    }
    dialogs_.asked.clear();
    TForm1& again = Start(std::nullopt);
    Child<QPushButton>(again, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(JournalRows(path("daten")).empty());
    form_.reset();

    // A journal that refuses the entry: nothing is printed (it was printed
    // all the same before), and the error report says why.
    WriteIni(path("daten"));
    ExecOnStore(path("daten"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS DRUCKPROTOKOLL (Zeit_UTC, Zeit_Lokal, "
                               "DatenRowId, Ident, Emp_Name, Betrag, Leer, Ziel, Benutzer, "
                               "Rechner, SHA256, Stand)"));
    ExecOnStore(path("daten"), QStringLiteral("CREATE TRIGGER nein BEFORE INSERT ON DRUCKPROTOKOLL "
                                              "BEGIN SELECT RAISE(ABORT, 'nein'); END"));
    dialogs_.asked.clear();
    TForm1& third = Start(std::nullopt);
    Child<QPushButton>(third, "Button1")->click();
    EXPECT_FALSE(QFile::exists(printer()));
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Critical);
    EXPECT_TRUE(dialogs_.asked[0].text.startsWith(
        QStringLiteral("Das Formular wurde nicht gedruckt, denn das Druckprotokoll ließ sich "
                       "nicht lesen oder schreiben: ")))
        << dialogs_.asked[0].text.toStdString();
}

TEST_F(WindowTest, AWrongIbanIsMarkedAsTypedAndNamedInTheReprintQuestion) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    DbEdit* account = Child<DbEdit>(form, "DBEdit2");
    DbEdit* bank = Child<DbEdit>(form, "DBEdit3");
    const QString untouched_sheet = account->styleSheet();

    account->setFocus();
    account->selectAll();
    QTest::keyClicks(account, QStringLiteral("DE89 3704 0044 0532 0130 01"));
    EXPECT_EQ(account->toolTip(), QStringLiteral("IBAN-Prüfziffer stimmt nicht"));
    EXPECT_NE(account->styleSheet(), untouched_sheet);
    // Never blocking: the text is in the record as typed.
    EXPECT_EQ(form.Table().Field(PaymentField::Emp_Konto),
              QStringLiteral("DE89 3704 0044 0532 0130 01"));

    bank->setFocus();
    bank->selectAll();
    QTest::keyClicks(bank, QStringLiteral("37040044"));  // an old bank code: left alone
    EXPECT_TRUE(bank->toolTip().isEmpty());
    EXPECT_EQ(bank->styleSheet(), untouched_sheet);

    // Drucken asks first, "Nein" the default: nothing is printed.
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Formular mit Mängeln"));
    EXPECT_TRUE(dialogs_.asked[0].text.contains(
        QStringLiteral("Konto-Nr. des Empfängers: IBAN-Prüfziffer stimmt nicht")))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(printer()));
    dialogs_ = {};
    dialogs_.yes_no = {true};  // "Ja": printed
    Child<QPushButton>(form, "Button1")->click();
    EXPECT_TRUE(QFile::exists(printer()));
    dialogs_ = {};
    dialogs_.yes_no = {true, true};
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 2u);
    EXPECT_TRUE(dialogs_.asked[1].text.startsWith(
        QStringLiteral("Diese Anordnung (Ident 1, 5,00 EUR, ohne Datum) wurde am 15.12.2026")))
        << dialogs_.asked[1].text.toStdString();
    EXPECT_TRUE(dialogs_.asked[1].text.endsWith(
        QStringLiteral("Nochmals drucken?\nKonto-Nr. des Empfängers: IBAN-Prüfziffer stimmt "
                       "nicht")))
        << dialogs_.asked[1].text.toStdString();

    // Mended, the fault's mark goes; what stays is the note that Abel was
    // paid to the other account (the one just printed) before.
    account->setFocus();
    account->selectAll();
    QTest::keyClicks(account, QStringLiteral("DE89 3704 0044 0532 0130 00"));
    EXPECT_TRUE(account->Problem().isEmpty());
    EXPECT_TRUE(account->toolTip().startsWith(QStringLiteral("Neue Bankverbindung")))
        << account->toolTip().toStdString();
    QTest::keyClicks(account, QStringLiteral("0"));
    EXPECT_EQ(account->toolTip(), QStringLiteral("IBAN zu lang für DE: 22 Zeichen erwartet"));
}

// A payee paid before gets a new account: the account edit says so in a
// colour of its own, and printing asks whether it was confirmed, and how.
TEST_F(WindowTest, ANewAccountOfAKnownPayeeIsMarkedAndConfirmedBeforePrinting) {
    PaymentRecord before = Payee("Stadtwerke Lüneburg", "1", "5,00");
    before[PaymentField::Emp_Konto] = QStringLiteral("DE89370400440532013000");
    PaymentRecord moved = Payee("Stadtwerke Lüneburg", "2", "7,00");
    moved[PaymentField::Emp_Konto] = QStringLiteral("DE02 1203 0000 0000 2020 51");
    TForm1& form = Start(std::vector<PaymentRecord>{before, moved});
    DbEdit* account = Child<DbEdit>(form, "DBEdit2");
    Child<QPushButton>(form, "Button1")->click();  // the first one, to its account
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_TRUE(account->toolTip().isEmpty());

    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Next)->click();
    ASSERT_EQ(CurrentIdent(), QStringLiteral("2"));
    EXPECT_TRUE(account->toolTip().startsWith(
        QStringLiteral("Neue Bankverbindung: „Stadtwerke Lüneburg“ wurde bisher auf ein anderes "
                       "Konto bezahlt:\n– DE89 3704 0044 0532 0130 00, 1 Zahlung, zuletzt am ")))
        << account->toolTip().toStdString();
    EXPECT_TRUE(account->Problem().isEmpty());  // no fault of the text: a note
    const QByteArray printed = ReadFileBytes(printer());

    dialogs_.yes_no = {false};
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Neue Bankverbindung"));
    EXPECT_EQ(ReadFileBytes(printer()), printed);  // "Nein": nothing went out

    dialogs_ = {};
    dialogs_.yes_no = {true};
    dialogs_.inputs = {QStringLiteral("Rückruf unter der Nummer aus dem Vertrag")};
    Child<QPushButton>(form, "Button1")->click();
    EXPECT_NE(ReadFileBytes(printer()), printed);  // the second form now
    const std::vector<JournalEntry> entries = OpenStore(path("daten"))->JournalEntries(2);
    ASSERT_FALSE(entries.empty());
    EXPECT_TRUE(entries.front().account_confirmation.endsWith(
        QStringLiteral(": Rückruf unter der Nummer aus dem Vertrag")));
    // Once paid, the account is known: the mark goes.
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Prior)->click();
    Child<DbNavigator>(form, "DBNavigator1")->Button(DbNavigator::Next)->click();
    EXPECT_TRUE(account->toolTip().isEmpty()) << account->toolTip().toStdString();
}

TEST_F(WindowTest, PrintingAnUnfitAmountWarnsAndPrintsNothing) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "12a4,00")});
    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Warnung"));
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Error at position: 3"));
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(QFile::exists(printer()));
}

// A plain word names a print queue and nothing else: with the print service
// stopped (or the name mistyped) the form goes nowhere, the user is told, and
// the journal holds nothing.
TEST_F(WindowTest, APrintQueueThatIsNotThereIsNeverAFile) {
    qputenv("CUPS_SERVER", path("kein-druckdienst.sock").toUtf8());
    WriteStore(path("daten"), {Payee("Abel", "17", "5,00")});
    for (const char* queue : {"Nadel", "Nadl"}) {
        WriteIni(path("daten"), QString::fromLatin1(queue));
        TForm1& form = Start(std::nullopt);
        dialogs_.asked.clear();
        Child<QPushButton>(form, "Button1")->click();
        ASSERT_EQ(dialogs_.asked.size(), 1u) << queue;
        EXPECT_TRUE(dialogs_.asked[0].text.contains(
            QStringLiteral("in die Warteschlange „%1“ kann nicht gedruckt werden")
                .arg(QString::fromLatin1(queue))))
            << dialogs_.asked[0].text.toStdString();
        EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::Critical);
        EXPECT_FALSE(QFile::exists(path(queue)));
        EXPECT_FALSE(QFile::exists(QDir::home().filePath(QString::fromLatin1(queue))));
        EXPECT_TRUE(JournalRows(path("daten")).empty());
        form_.reset();
    }
    qunsetenv("CUPS_SERVER");
}

TEST_F(WindowTest, ListWritesLISTETXTAfterItsNotice) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Berg", "2"), Payee("Abel", "1")});
    Child<QPushButton>(form, "Button7")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Meldungsfenster"));
    EXPECT_EQ(dialogs_.asked[0].icon, MessageIcon::None);
    // It names the real folder and what opens each file.
    EXPECT_TRUE(dialogs_.asked[0].text.startsWith(
        QStringLiteral("Es werden die Dateien Liste.txt und Liste.csv im Ordner %1 erstellt.")
            .arg(tmp_.path())))
        << dialogs_.asked[0].text.toStdString();
    EXPECT_TRUE(dialogs_.asked[0].text.contains(
        QStringLiteral("Zeichensatz „Westeuropäisch (DOS/OS2-437)“, Feste Breite")));
    EXPECT_FALSE(dialogs_.asked[0].text.contains(QStringLiteral("ANSI")));
    const QByteArray list = ReadFileBytes(path("Liste.txt"));
    EXPECT_EQ(list, "Abel" + QByteArray(52, ' ') + " | " + QByteArray(10, ' ') + " | 123" +
                        QByteArray(10, ' ') + " | 1\r\n" + "Berg" + QByteArray(52, ' ') + " | " +
                        QByteArray(10, ' ') + " | 123" + QByteArray(10, ' ') + " | 2\r\n");
    EXPECT_TRUE(ReadFileBytes(path("Liste.csv"))
                    .startsWith("\xEF\xBB\xBF"
                                "Empfänger;"));
    EXPECT_EQ(ReadFileBytes(path("Liste.csv")).count('\n'), 3);
    // The order the clerk was on stays current, so that Drucken prints it
    // (the old program left the last one current).
    EXPECT_EQ(Child<DbEdit>(form, "DBEdit1")->text(), QStringLiteral("Abel"));
}

TEST_F(WindowTest, AltVShowsThePreviewOfWhatWouldBePrinted) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});
    Child<DbEdit>(form, "DBEdit5")->setFocus();
    Child<DbEdit>(form, "DBEdit5")->selectAll();
    QTest::keyClicks(Child<DbEdit>(form, "DBEdit5"), QStringLiteral("1234,56"));
    Alt(Qt::Key_V);
    // Like printing, the preview saves what is on the screen first.
    EXPECT_EQ(ReadStore(path("daten"))[0][PaymentField::Betrag], QStringLiteral("1234,56"));
    PrintPreview* preview = form.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->PrintButton()->text(), QStringLiteral("&Drucken"));
    EXPECT_EQ(preview->PdfButton()->text(), QStringLiteral("Als PDF speichern ..."));
    EXPECT_EQ(preview->CloseButton()->text(), QStringLiteral("Schließen"));
    // Nothing of the form's face changed.
    EXPECT_EQ(form.size(), QSize(485, 406));
    // The preview stands on the screen, centred over the window where it fits.
    const QRect screen = form.screen()->availableGeometry();
    ASSERT_TRUE(preview->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    form.move(screen.center() - form.rect().center());
    Alt(Qt::Key_V);
    preview = form.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(screen.contains(preview->geometry()))
        << preview->geometry().width() << "x" << preview->geometry().height();
    if (preview->width() < screen.width()) {
        EXPECT_LE(std::abs(preview->geometry().center().x() - form.geometry().center().x()), 1);
    }

    const double fitted = preview->Zoom();
    preview->findChild<QPushButton*>(QStringLiteral("ZoomIn"))->click();
    EXPECT_GT(preview->Zoom(), fitted);

    // Printing from the preview gives the very bytes the main window prints.
    preview->PrintButton()->click();
    const QByteArray from_preview = ReadFileBytes(printer());
    QFile::remove(printer());
    dialogs_.yes_no = {true};  // printed from the preview already: asked again
    Child<QPushButton>(form, "Button1")->click();
    EXPECT_TRUE(dialogs_.yes_no.empty());
    EXPECT_EQ(ReadFileBytes(printer()), from_preview);
    EXPECT_TRUE(from_preview.contains("*1234     56"));

    dialogs_.save_as = path("vorschau");
    preview->PdfButton()->click();
    EXPECT_TRUE(ReadFileBytes(path("vorschau.pdf")).startsWith("%PDF"));

    preview->CloseButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.Preview(), nullptr);
}

TEST_F(WindowTest, PreviewOfAnUnfitAmountWarnsInstead) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "1234")});
    Alt(Qt::Key_V);
    EXPECT_EQ(form.Preview(), nullptr);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Warnung"));
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("Error at position: 2"));
}

// A printer that takes nothing never freezes the window: it says it waits,
// "Abbrechen" ends the job with the system's error, and a printer that comes
// back gets the whole form.
TEST_F(WindowTest, APrinterThatTakesNothingIsWaitedForWithAWayOut) {
    const QByteArray fifo = QFile::encodeName(printer());
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    TForm1& form = Start(std::vector<PaymentRecord>{Payee("Abel", "1", "5,00")});

    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.waiting_texts.size(), 1u);
    EXPECT_TRUE(dialogs_.waiting_texts[0].contains(printer()));
    EXPECT_EQ(dialogs_.ended_waits, 1);
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].text, QStringLiteral("E/A-Fehler %1.").arg(ENXIO));

    // The printer comes back while the note is up.
    FifoReader reader(printer());
    dialogs_.on_wait = [&reader] {
        if (!reader.Started()) {
            reader.Start();
        }
        return true;
    };
    dialogs_.asked.clear();
    Child<QPushButton>(form, "Button1")->click();
    const QByteArray received = reader.Bytes();
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_EQ(received, PaymentFormBytes(form.Table().Current()));
    EXPECT_EQ(dialogs_.ended_waits, 2);
}

// A field too long for its line: the preview shows the spoiled form under the
// warning, and printing refuses with the same text.
TEST_F(WindowTest, AFieldTooLongForTheFormIsShownSpoiledAndNotPrinted) {
    TForm1& form = Start(std::vector<PaymentRecord>{Payee(QString(75, u'N'), "1", "5,00")});
    const QString warning =
        QStringLiteral("Empfänger ist zu lang für das Formular: höchstens 72 Zeichen.");
    Alt(Qt::Key_V);
    PrintPreview* preview = form.Preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(dialogs_.asked.empty());
    EXPECT_TRUE(preview->WarningLabel()->isVisible());
    EXPECT_EQ(preview->WarningLabel()->text(), warning);
    ASSERT_FALSE(preview->Pages().empty());
    EXPECT_TRUE(preview->Pages()[0].Wrapped());
    preview->close();

    Child<QPushButton>(form, "Button1")->click();
    ASSERT_EQ(dialogs_.asked.size(), 1u);
    EXPECT_EQ(dialogs_.asked[0].caption, QStringLiteral("Warnung"));
    EXPECT_EQ(dialogs_.asked[0].text, warning);
    EXPECT_FALSE(QFile::exists(printer()));
}

}  // namespace
