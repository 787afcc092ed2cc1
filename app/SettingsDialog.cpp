/*
 * Builds the settings form from the values of a request and reads the edited controls back into a
 * copy of that request. The constructor stores the request and fills the controls from it;
 * Values() goes the other way and starts from the stored request, so whatever has no control here
 * passes through unchanged. Nothing is saved here: the edits leave the dialog through Values(), or
 * through the calibration callback, which is given the same values while the dialog is still open.
 */
#include "SettingsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "Settings.h"
#include "SettingsKeys.h"

namespace {

// The label is made without a parent and gets one from the layout it is put into, so a caller has
// to add it to a layout. The text is set at nine tenths of the default size: 10 points become 9.
QLabel* Note(const QString& text) {
    auto* label = new QLabel(text);
    // Without the wrap a long note would be one line and force the whole dialog to that width.
    label->setWordWrap(true);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

QSpinBox* OffsetBox(int value, const char* name) {
    auto* box = new QSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    // The range has to come before the value: a new spin box allows 0 to 99, so an offset of -20
    // set first would be stored as 0. A value beyond kMostOffset is cut to the limit, and Values()
    // then returns the cut one.
    box->setRange(-kMostOffset, kMostOffset);
    box->setSuffix(QStringLiteral(" Zehntelmillimeter"));
    box->setValue(value);
    return box;
}

}  // namespace

SettingsDialog::SettingsDialog(const SettingsRequest& request, QWidget* parent)
    : QDialog(parent), request_(request) {
    setObjectName(QStringLiteral("Einstellungen"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    // This refers to the caller's request and holds only while the constructor runs; the button
    // handlers below run later and use the copy in request_.
    const Settings& shown = request.values;
    auto* layout = new QVBoxLayout(this);

    auto* table = new QGroupBox(QStringLiteral("Tabelle"));
    auto* table_form = new QFormLayout(table);
    auto* place_row = new QHBoxLayout;
    daten_path_ = new QLineEdit(shown.DatenPath);
    daten_path_->setObjectName(QStringLiteral("DatenPath"));
    auto* folder = new QPushButton(QStringLiteral("&Ordner …"));
    place_row->addWidget(daten_path_, 1);
    place_row->addWidget(folder);
    auto* place_label = new QLabel(QStringLiteral("&Tabelle (Ordner oder Server):"));
    // The form layout ties a label to its field by itself only when the field is a widget. Here it
    // is a layout of edit and button, so without this line Alt+T would not reach the edit.
    place_label->setBuddy(daten_path_);
    table_form->addRow(place_label, place_row);
    table_form->addRow(Note(
        QStringLiteral(
            "Ein Ordner wie %1/Überweisungen, oder ein Datenbankserver als "
            "postgresql://benutzer@server/datenbank. Das Kennwort steht nie hier, sondern in "
            "~/.pgpass: eine Zeile server:5432:datenbank:benutzer:kennwort, nur für Sie lesbar "
            "(chmod 600 ~/.pgpass).")
            .arg(QDir::homePath())));
    certificate_ = new QLineEdit(shown.DatenbankZertifikat);
    certificate_->setObjectName(QStringLiteral("Zertifikat"));
    table_form->addRow(QStringLiteral("&Zertifikat des Servers:"), certificate_);
    layout->addWidget(table);

    auto* printer = new QGroupBox(QStringLiteral("Drucker"));
    auto* printer_form = new QFormLayout(printer);
    printer_ = new QComboBox;
    printer_->setObjectName(QStringLiteral("Druckerschnitt"));
    // Editable, so that a queue, path or address missing from the list can be typed, and so that
    // setCurrentText shows a stored value even if no item matches it.
    printer_->setEditable(true);
    printer_->addItems(request.queues);
    printer_->addItems({QStringLiteral("/dev/usb/lp0"), QStringLiteral("/dev/lp0"),
                        QStringLiteral("socket://drucker:9100")});
    printer_->setCurrentText(shown.Druckerschnitt);
    printer_form->addRow(QStringLiteral("&Drucker:"), printer_);
    printer_form->addRow(
        Note(QStringLiteral("Eine Warteschlange des Druckdienstes (ein Wort), ein Gerät wie "
                            "/dev/usb/lp0, eine Datei (ein Pfad mit /) oder ein Netzwerkdrucker "
                            "(socket://name:9100).")));
    pins_ = new QComboBox;
    pins_->setObjectName(QStringLiteral("Nadeln"));
    pins_->addItems({QStringLiteral("24"), QStringLiteral("9")});
    // This box is not editable, so a number without an item selects nothing new: a stored 48
    // leaves the first item, 24, and Values() returns 24.
    pins_->setCurrentText(QString::number(shown.Nadeln));
    printer_form->addRow(QStringLiteral("&Nadeln:"), pins_);
    full_line_ = new QComboBox;
    full_line_->setObjectName(QStringLiteral("VolleZeile"));
    full_line_->addItems(
        {QStringLiteral("Umbruch"), QStringLiteral("Vorschub"), QStringLiteral("Abschneiden")});
    // The name has to match an item's text exactly, or the first item stays selected. Values()
    // turns the same texts back with FullLineNamed, so the items and the names must be changed
    // together.
    full_line_->setCurrentText(FullLineName(shown.VolleZeile));
    printer_form->addRow(QStringLiteral("&Volle Zeile:"), full_line_);
    offset_right_ = OffsetBox(shown.VersatzRechts, "VersatzRechts");
    offset_down_ = OffsetBox(shown.VersatzUnten, "VersatzUnten");
    printer_form->addRow(QStringLiteral("Versatz nach &rechts:"), offset_right_);
    printer_form->addRow(QStringLiteral("Versatz nach &unten:"), offset_down_);
    auto* calibration = new QPushButton(QStringLiteral("&Justierseite drucken"));
    calibration->setObjectName(QStringLiteral("Justierseite"));
    printer_form->addRow(QString(), calibration);
    layout->addWidget(printer);

    auto* sepa = new QGroupBox(QStringLiteral("SEPA-Dateien"));
    auto* sepa_form = new QFormLayout(sepa);
    sepa_party_ = new QLineEdit(shown.SepaAuftraggeber);
    sepa_party_->setObjectName(QStringLiteral("Auftraggeber"));
    sepa_party_->setPlaceholderText(QStringLiteral("leer: der Kontoinhaber der Anordnung"));
    sepa_form->addRow(QStringLiteral("&Auftraggeber:"), sepa_party_);
    file_per_block_ =
        new QCheckBox(QStringLiteral("eine Datei je Block (für Banken, die nur "
                                     "einen Block nehmen)"));
    file_per_block_->setObjectName(QStringLiteral("DateiJeBlock"));
    file_per_block_->setChecked(shown.SepaDateiJeBlock);
    sepa_form->addRow(file_per_block_);
    batch_booking_ =
        new QCheckBox(QStringLiteral("Sammelbuchung (ein Betrag je Block auf dem "
                                     "Kontoauszug)"));
    batch_booking_->setObjectName(QStringLiteral("Sammelbuchung"));
    batch_booking_->setChecked(shown.SepaSammelbuchung);
    sepa_form->addRow(batch_booking_);
    // The doubled ampersand shows as a single one; alone it would mark a shortcut key.
    basic_charset_ =
        new QCheckBox(QStringLiteral("nur Grundzeichen (für Banken ohne Umlaute, ß und &&)"));
    basic_charset_->setObjectName(QStringLiteral("Zeichensatz"));
    basic_charset_->setChecked(shown.SepaNurGrundzeichen);
    sepa_form->addRow(basic_charset_);
    // The office's address: for payees whose bank is outside the EEA.
    const std::pair<QLineEdit**, std::pair<const char*, const QString*>> address[] = {
        {&street_, {"Strasse", &shown.SepaStrasse}},
        {&building_, {"Hausnummer", &shown.SepaHausnummer}},
        {&postcode_, {"PLZ", &shown.SepaPlz}},
        {&town_, {"Ort", &shown.SepaOrt}},
        {&country_, {"Land", &shown.SepaLand}},
    };
    auto* address_row = new QHBoxLayout;
    // Each edit is created through the address of its member, so the five pointers are null until
    // this loop has reached them. The edits have no labels of their own, hence the same word as
    // placeholder and as accessible name.
    for (const auto& [edit, key] : address) {
        *edit = new QLineEdit(*key.second);
        (*edit)->setObjectName(QString::fromLatin1(key.first));
        (*edit)->setPlaceholderText(QString::fromLatin1(key.first));
        (*edit)->setAccessibleName(QString::fromLatin1(key.first));
        // Street and town get three parts of the spare width and the others one, so the street
        // takes 3 of 9.
        address_row->addWidget(*edit, *edit == street_ || *edit == town_ ? 3 : 1);
    }
    // Must follow the loop that creates the edit. A longer stored text is cut as well: DEU becomes
    // DE.
    country_->setMaxLength(2);
    sepa_form->addRow(QStringLiteral("Anschrift:"), address_row);
    sepa_form->addRow(Note(QStringLiteral(
        "Die Anschrift des Büros (Straße, Hausnummer, PLZ, Ort, Land wie DE); für Empfänger "
        "mit einer Bank außerhalb des EWR (Schweiz, Großbritannien …) mindestens Ort und "
        "Land.")));
    layout->addWidget(sepa);

    layout->addWidget(Note(QStringLiteral("Gespeichert in %1; gilt sofort.")
                               .arg(QDir::toNativeSeparators(request.file))));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("&Speichern"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(folder, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Ordner der Tabelle wählen"), QDir::homePath());
        // A cancelled choice comes back empty and must not wipe the entry.
        if (!chosen.isEmpty()) {
            daten_path_->setText(chosen);
        }
    });
    connect(calibration, &QPushButton::clicked, this, [this] {
        // The callback may be unset, and then the button does nothing. Otherwise it runs before
        // the message box opens, since its result is the text shown. It gets the offsets and
        // printer now on the screen, so a fit can be tried before it is saved.
        if (request_.calibration) {
            QMessageBox::information(this, QStringLiteral("Justierseite"),
                                     request_.calibration(Values().values));
        }
    });
}

// Works on a copy, so request_ stays as it was passed in and the calibration button can call this
// any number of times.
SettingsRequest SettingsDialog::Values() const {
    SettingsRequest request = request_;
    Settings& values = request.values;
    values.DatenPath = daten_path_->text().trimmed();
    values.DatenbankZertifikat = certificate_->text().trimmed();
    values.Druckerschnitt = printer_->currentText().trimmed();
    values.Nadeln = pins_->currentText() == u"9" ? 9 : 24;
    // A text that names no known way of handling a full line counts as Wrap.
    values.VolleZeile = FullLineNamed(full_line_->currentText()).value_or(FullLine::Wrap);
    values.VersatzRechts = offset_right_->value();
    values.VersatzUnten = offset_down_->value();
    values.SepaAuftraggeber = sepa_party_->text().trimmed();
    values.SepaDateiJeBlock = file_per_block_->isChecked();
    values.SepaSammelbuchung = batch_booking_->isChecked();
    values.SepaNurGrundzeichen = basic_charset_->isChecked();
    // Trimming makes an entry of blanks only the same as an empty one.
    values.SepaStrasse = street_->text().trimmed();
    values.SepaHausnummer = building_->text().trimmed();
    values.SepaPlz = postcode_->text().trimmed();
    values.SepaOrt = town_->text().trimmed();
    // Upper case, so that de and DE give the same setting.
    values.SepaLand = country_->text().trimmed().toUpper();
    return request;
}
