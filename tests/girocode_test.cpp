/*
 * Checks the payment codes on invoices in both directions: an order becomes a payload and a QR
 * image, and a picture, a PDF or bare payload text becomes a code and an order again. Outside
 * tools take one end of the round trip, because a mistake shared by the program's own writer and
 * reader would cancel out and go unseen. Order builds the input, Tool runs the outside program,
 * ReadBack fetches the single code of a file and ExpectSame compares it. zbarimg, qrencode and a
 * python3 with segno have to be installed: without them the round trip fails rather than being
 * skipped.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>

#include "GiroCode.h"
#include "GiroCodeImage.h"
#include "GiroCodeScan.h"
#include "InvoiceCodes.h"
#include "InvoicePdf.h"
#include "TestSupport.h"

namespace {

// Runs an independent tool; its standard output, or a failure.
QByteArray Tool(const QString& program, const QStringList& args) {
    // The checks here are EXPECTs, which note a failure but do not leave the function. After a
    // timeout of 30 seconds or a bad exit code the caller still gets whatever output there was,
    // and its own comparison fails as well.
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// The values follow the order of the record's fields. The bank's name, the account holder with his
// account and the date stay empty, since no code test depends on them; the closing "1" is the
// Ident.
PaymentRecord Order(const QString& name, const QString& konto, const QString& blz,
                    const QString& betrag, const QString& ref, const QString& zweck) {
    return MakeRecord({name, konto, blz, "", betrag, ref, zweck, "", "", "", "1"});
}

// Expects exactly one code in the file. With none it hands back an empty GiroCode, because front()
// on an empty list is undefined; the comparisons that follow then fail field by field, and the
// refusals printed here tell why.
GiroCode ReadBack(const QString& path) {
    const InvoiceCodes found = GiroCodesIn(path);
    EXPECT_EQ(found.codes.size(), 1u)
        << path.toStdString() << found.refusals.join(u' ').toStdString();
    return found.codes.empty() ? GiroCode() : found.codes.front();
}

// EXPECT instead of ASSERT, so that one run shows every field that differs. The last value in the
// expected initializers has no comparison here.
void ExpectSame(const GiroCode& read, const GiroCode& expected) {
    EXPECT_EQ(read.name, expected.name);
    EXPECT_EQ(read.iban, expected.iban);
    EXPECT_EQ(read.bic, expected.bic);
    EXPECT_EQ(read.cents, expected.cents);
    EXPECT_EQ(read.reference, expected.reference);
    EXPECT_EQ(read.text, expected.text);
}

// Written without blanks, the form a code carries. One case below enters it in groups of four and
// expects this spelling back. Its check digits are right, which the faulty payloads rely on when
// they change the last digit.
const QString kIban = QStringLiteral("DE89370400440532013000");

// Codes the program makes are read by an independent decoder byte for byte,
// and read back by the program field for field; codes made by independent
// encoders are read by the program field for field.
TEST(GiroCode, RoundTripsBothWaysWithIndependentTools) {
    QTemporaryDir tmp;
    struct Case {
        PaymentRecord order;
        GiroCode expected;
    };
    // Each order sits at an edge. "1.234,56" gives 123456 cents and "Müller & Söhne" is spelt
    // "Mueller + Soehne". "R-17" is no creditor reference, so it moves in front of the purpose: 4
    // + 1 + 135 characters are exactly the 140 allowed, beside a name of exactly 70. A
    // Bankleitzahl is no BIC and leaves that field empty. 999999999,99 gives 99999999999 cents,
    // too many for 32 bits. An empty amount is read back as 0.
    const Case cases[] = {
        {Order("Müller & Söhne GmbH", kIban, "COBADEFFXXX", "1.234,56", "", "Rechnung 4711"),
         {"COBADEFFXXX", "Mueller + Soehne GmbH", kIban, 123456, "", "Rechnung 4711", ""}},
        {Order(QString(70, u'N'), "DE89 3704 0044 0532 0130 00", "37040044", "0,01", "R-17",
               QString(135, u'z')),
         {"", QString(70, u'N'), kIban, 1, "", "R-17 " + QString(135, u'z'), ""}},
        {Order("Stadtwerke", kIban, "", "999999999,99", "RF18539007547034", ""),
         {"", "Stadtwerke", kIban, 99999999999, "RF18539007547034", "", ""}},
        {Order("Ohne Betrag", kIban, "", "", "", "Spende"),
         {"", "Ohne Betrag", kIban, 0, "", "Spende", ""}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.name.toStdString());
        QString reason;
        // An empty payload means refusal, with the cause in reason. The ASSERT below stops the
        // test there, as an image of nothing would only produce misleading failures further down.
        const QByteArray payload = GiroCodePayload(c.order, &reason);
        ASSERT_FALSE(payload.isEmpty()) << reason.toStdString();
        const QString png = tmp.filePath(QStringLiteral("code%1.png").arg(++n));
        ASSERT_TRUE(QrCodeImage(payload, 4).save(png));
        // --raw leaves out the symbol type that zbarimg otherwise puts before the data, and -q its
        // statistics; either would spoil the comparison of bytes.
        QByteArray decoded = Tool(QStringLiteral("zbarimg"), {"-q", "--raw", png});
        decoded.chop(1);  // zbarimg ends each code with a line feed
        EXPECT_EQ(decoded, payload);
        ExpectSame(ReadBack(png), c.expected);
    }
    // A code's creditor reference stands where the form has the reference.
    const PaymentRecord from_reference = OrderFromGiroCode(
        {"", "Stadtwerke", kIban, 500, "RF18539007547034", "", ""}, QStringLiteral("15.12.26"));
    // The way back is not symmetrical for every order: only a creditor reference returns to
    // Kunden_Ref. Any other reference was merged into the text and comes back in Zweck.
    EXPECT_EQ(from_reference[PaymentField::Kunden_Ref], QStringLiteral("RF18539007547034"));
    EXPECT_EQ(from_reference[PaymentField::Zweck], QString());

    // qrencode on a payload the test writes (UTF-8, umlauts kept).
    const QByteArray written = QStringLiteral(
                                   "BCD\n002\n1\nSCT\nGENODEF1ABC\nJürgen Weiß\n"
                                   "DE02120300000000202051\nEUR12.3\n\n\nMiete März")
                                   .toUtf8();
    ASSERT_TRUE(WriteFileBytes(tmp.filePath("payload.txt"), written));
    // The payload goes through a file, so its line feeds and UTF-8 bytes reach qrencode unchanged
    // by any argument handling.
    Tool(QStringLiteral("qrencode"),
         {"-l", "M", "-r", tmp.filePath("payload.txt"), "-o", tmp.filePath("qrencode.png")});
    // "EUR12.3" has a single decimal, which counts tenths: 1230 cents, not 1203. The umlauts stay
    // as they were written, since respelling them belongs to making a code and not to reading one.
    ExpectSame(
        ReadBack(tmp.filePath("qrencode.png")),
        {"GENODEF1ABC", "Jürgen Weiß", "DE02120300000000202051", 1230, "", "Miete März", ""});

    // segno's EPC helper.
    Tool(QStringLiteral("/usr/bin/python3"),
         {"-c",
          "import sys, segno.helpers; segno.helpers.make_epc_qr(name='Großhandel Nord eG', "
          "iban='DE89370400440532013000', amount=999.99, text='Warenlieferung 12', "
          "bic='COBADEFFXXX').save(sys.argv[1], scale=4)",
          tmp.filePath("segno.png")});
    // With -c, Python puts the first argument after the script into sys.argv[1], here the path of
    // the picture. The amount 999.99 has to arrive as 99999 cents, without a rounding loss.
    ExpectSame(ReadBack(tmp.filePath("segno.png")),
               {"COBADEFFXXX", "Großhandel Nord eG", kIban, 99999, "", "Warenlieferung 12", ""});
}

// Takes its text by value, so the good payload stays intact for the next case. Every occurrence is
// replaced: the character set is therefore matched as "\n1\n", because a bare "1" would also hit
// the IBAN.
QString Replaced(QString text, const QString& from, const QString& to) {
    return text.replace(from, to);
}

// What is no EPC payment, or a faulty one, is refused with its reason.
TEST(GiroCode, FaultyPayloadsAreRefusedWithTheirReason) {
    // Lines in order: mark, version, character set, SCT, BIC, name, IBAN, amount, purpose code,
    // reference, text. The empty BIC is allowed in version 002 only, which is why changing nothing
    // but the version to 001 is already an error.
    const QString good = QStringLiteral("BCD\n002\n1\nSCT\n\nAbel\n%1\nEUR5\n\n\nText").arg(kIban);
    // Each case breaks one rule, so that its message can come from that rule alone. In the last,
    // the text has 140 characters and is not too long by itself, but each "ä" takes two bytes: 50
    // bytes before it, 280 for it, 9 for the line feed and "Hinweis " and 40 more make 379, above
    // 331. The NUL case passes its length of 5, as the string would otherwise end at the NUL.
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("https://example.org"), "kein GiroCode"},
        {Replaced(good, QStringLiteral("002"), QStringLiteral("003")), "unbekannte Version „003“"},
        {Replaced(good, QStringLiteral("\n1\n"), QStringLiteral("\n9\n")),
         "unbekannten Zeichensatz („9“)"},
        {Replaced(good, QStringLiteral("SCT"), QStringLiteral("INST")), "keine SEPA-Überweisung"},
        {Replaced(good, kIban, QStringLiteral("DE89370400440532013001")),
         "IBAN-Prüfziffer stimmt nicht"},
        {Replaced(good, kIban, QStringLiteral("1234567890")), "keine IBAN"},
        {Replaced(good, QStringLiteral("EUR5"), QStringLiteral("EUR0.00")), "kein Betrag in EUR"},
        {Replaced(good, QStringLiteral("EUR5"), QStringLiteral("USD5")), "kein Betrag in EUR"},
        {Replaced(good, QStringLiteral("\n\n\nText"), QStringLiteral("\n\nRF18539007547034\nText")),
         "nur eines"},
        {Replaced(good, QStringLiteral("Abel"), QString(71, u'A')), "länger als 70"},
        {Replaced(good, QStringLiteral("002"), QStringLiteral("001")), "fehlt die BIC"},
        {Replaced(good, QStringLiteral("Text"), QString(141, u't')), "zu lang"},
        // Strangers' codes: a purpose that redraws the terminal to show
        // another IBAN, a bell, a form feed, NUL; the limit of 331 bytes.
        {Replaced(good, QStringLiteral("Text"),
                  QStringLiteral("Rechnung\rIBAN DE00\x1b[2K\x1b[1A")),
         "Steuerzeichen: „Rechnung\\x0dIBAN DE00\\x1b[2K\\x1b[1A“"},
        {Replaced(good, QStringLiteral("Text"), QStringLiteral("T\aext")), "Steuerzeichen"},
        {Replaced(good, QStringLiteral("Text"), QStringLiteral("T\fext")), "Steuerzeichen"},
        {Replaced(good, QStringLiteral("Text"), QString::fromLatin1("T\0ext", 5)), "Steuerzeichen"},
        {Replaced(good, QStringLiteral("Text"), QStringLiteral("Text \u202eNABI")),
         "Steuerzeichen"},
        {Replaced(good, QStringLiteral("\n\n\nText"),
                  QStringLiteral("\n\n\n") + QString(140, u'ä') + QStringLiteral("\nHinweis ") +
                      QString(40, u'h')),
         "Bytes lang; ein GiroCode hat höchstens 331"},
    };
    for (const auto& [payload, reason_part] : cases) {
        QString reason;
        EXPECT_FALSE(ParseGiroCode(payload.toUtf8(), &reason)) << payload.toStdString();
        // Only a part of the message is compared, enough to tell the rules apart. For control
        // characters that part includes their escaped form, so printing the reason cannot move the
        // cursor itself.
        EXPECT_TRUE(reason.contains(QString::fromUtf8(reason_part))) << reason.toStdString();
    }
    {
        // Bytes that are no UTF-8 are refused, not stored as U+FFFD.
        QString reason;
        // The bytes are put in after toUtf8(), because 0xFF and 0xFE never occur in UTF-8 and a
        // QString could not carry them there.
        EXPECT_FALSE(ParseGiroCode(good.toUtf8().replace("Text", "T\xff\xfe"), &reason));
        EXPECT_TRUE(reason.contains(QStringLiteral("kein Text"))) << reason.toStdString();
    }
    QString reason;
    // The counterpart to all refusals above: the unchanged payload has to be accepted, otherwise
    // they might all stem from a mistake in the pattern itself.
    ASSERT_TRUE(ParseGiroCode(good.toUtf8(), &reason)) << reason.toStdString();
    // Character set 2 is Latin-1.
    const QByteArray latin1 =
        QStringLiteral("BCD\n002\n2\nSCT\n\nBäcker\n%1").arg(kIban).toLatin1();
    // "ä" is the single byte 0xE4 here, which is not valid UTF-8 on its own, so the name comes out
    // right only if the third line is obeyed. The payload also ends after the IBAN: amount,
    // reference and text may be missing.
    const std::optional<GiroCode> code = ParseGiroCode(latin1, &reason);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->name, QStringLiteral("Bäcker"));

    // What the program cannot turn into a code, it says.
    EXPECT_TRUE(
        GiroCodePayload(Order("Abel", "1234567890", "", "5,00", "", ""), &reason).isEmpty());
    EXPECT_TRUE(reason.contains(QStringLiteral("ist keine IBAN"))) << reason.toStdString();
    EXPECT_TRUE(GiroCodePayload(Order("Abel", kIban, "", "12x,00", "", ""), &reason).isEmpty());
    EXPECT_TRUE(reason.contains(QStringLiteral("ist kein Betrag"))) << reason.toStdString();
    // One character more than the longest text that passes in the round trip, so the two tests
    // together fix the limit at 140.
    EXPECT_TRUE(GiroCodePayload(Order("Abel", kIban, "", "5,00", "", QString(141, u'z')), &reason)
                    .isEmpty());
    EXPECT_TRUE(reason.contains(QStringLiteral("länger als 140"))) << reason.toStdString();
}

// A PDF invoice of three pages with the code on its second; a photo of it
// (smaller, turned a little, JPEG); a PDF without a code; a damaged code.
TEST(GiroCode, InvoicesAreReadAsPdfAndAsPhoto) {
    QTemporaryDir tmp;
    QString reason;
    const QByteArray payload = GiroCodePayload(
        Order("Stadtwerke Lüneburg", kIban, "COBADEFFXXX", "318,40", "KD 100234", "Strom Dezember"),
        &reason);
    ASSERT_FALSE(payload.isEmpty()) << reason.toStdString();
    const QImage code = QrCodeImage(payload, 10);
    // The page is counted from zero, so 1 is the second page. A reader that stopped after the
    // first would find nothing.
    WriteInvoicePdf(tmp.filePath("rechnung.pdf"), code, 1);
    const GiroCode read = ReadBack(tmp.filePath("rechnung.pdf"));
    EXPECT_EQ(read.name, QStringLiteral("Stadtwerke Lueneburg"));
    EXPECT_EQ(read.cents, 31840);
    EXPECT_EQ(read.text, QStringLiteral("KD 100234 Strom Dezember"));
    // What the order loses on its way through a code: the umlaut, the separate customer reference,
    // now at the front of Zweck, and the Ident. The date does not come from the code but from the
    // caller.
    EXPECT_EQ(OrderFromGiroCode(read, QStringLiteral("15.12.26")).values,
              (MakeRecord({"Stadtwerke Lueneburg", kIban, "COBADEFFXXX", "", "318,40", "",
                           "KD 100234 Strom Dezember", "", "", "15.12.26", ""})
                   .values));

    // A photo: the page scaled down, turned by four degrees, JPEG at 60 %.
    QImage page(1240, 1754, QImage::Format_RGB32);
    // An off-white sheet, so the code's surroundings are not the pure white of a generated image.
    page.fill(QColor(245, 242, 235));
    {
        // The painter has its own block because it must have finished before the page is scaled
        // below.
        QPainter painter(&page);
        painter.drawImage(QRect(800, 1200, 300, 300), code);
    }
    // 900 of 1240 pixels shrink the code from 300 to about 218 pixels across, and the turn takes
    // its modules off the pixel grid.
    const QImage photo = page.scaled(900, 1273, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             .transformed(QTransform().rotate(4), Qt::SmoothTransformation);
    ASSERT_TRUE(photo.save(tmp.filePath("foto.jpg"), "JPEG", 60));
    EXPECT_EQ(ReadBack(tmp.filePath("foto.jpg")).iban, kIban);

    // -1 names no page, so the PDF is built without the code although the image is passed.
    WriteInvoicePdf(tmp.filePath("ohne.pdf"), code, -1);
    EXPECT_TRUE(GiroCodesIn(tmp.filePath("ohne.pdf")).codes.empty());

    // Damaged beyond what error correction repairs: nothing is read.
    QImage damaged = code;
    {
        QPainter painter(&damaged);
        // A white band over the full width and the middle third of the height, more than the
        // roughly 30 % that even the strongest QR level can restore. An unreadable code counts as
        // no code, not as an error.
        painter.fillRect(0, damaged.height() / 3, damaged.width(), damaged.height() / 3, Qt::white);
    }
    ASSERT_TRUE(damaged.save(tmp.filePath("kaputt.png")));
    EXPECT_TRUE(GiroCodesIn(tmp.filePath("kaputt.png")).codes.empty());

    // Neither PDF nor picture.
    ASSERT_TRUE(WriteFileBytes(tmp.filePath("text.pdf.txt"), "kein Bild"));
    // Unlike a PDF without a code, which gives an empty list, a file of neither kind raises an
    // error. The ".pdf" inside its name does not make it one.
    EXPECT_TRUE(ErrorOf([&] {
                    GiroCodesIn(tmp.filePath("text.pdf.txt"));
                }).contains(QStringLiteral("weder ein PDF noch ein Bild")));
}

}  // namespace
