/*
 * Shows the program's help as one HTML page in a dialog that deletes itself. HelpHtml fills a
 * fixed German text with the first settings folder and the key table from WindowKeysHtml, and the
 * constructor puts the result into a text browser above a close button.
 */
#include "HelpWindow.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "Settings.h"
#include "WindowKeys.h"
#include "WindowPlacement.h"

QString HelpHtml() {
    // The folder goes in before the key table, so a "%" in the table is not taken for a place
    // marker. The table's HTML lands between the table tags and has to consist of rows. constFirst
    // needs at least one search folder, and escaping keeps a "<" or "&" in its name from being
    // read as HTML.
    return QStringLiteral(R"(
<h2>Auszahlungsanordnungen</h2>
<p>Das Fenster zeigt eine Anordnung der Tabelle. Was eingetippt wird, gilt, sobald
zu einer anderen Anordnung geblättert, gedruckt oder das Programm beendet wird.
Ein rot umrandetes Feld passt nicht (IBAN, BIC, Betrag); der Mauszeiger darüber
sagt, warum. Gespeichert wird trotzdem.</p>

<h3>Tasten</h3>
<table cellspacing="2">
@TASTEN@</table>
<p>Die Knöpfe unter den Feldern blättern (erste, vorige, nächste, letzte Anordnung),
fügen eine neue Anordnung ein (+), löschen die angezeigte (–, nach Rückfrage) und
lesen die Tabelle neu.</p>

<h3>Einstellungen</h3>
<p>Alt+O öffnet die Einstellungen: Ordner der Tabelle oder Anschrift eines
Datenbankservers (das Kennwort steht nie dort, sondern in <i>~/.pgpass</i>), der
Drucker (eine Warteschlange des Druckdienstes, ein Gerät wie /dev/usb/lp0, eine
Datei oder ein Netzwerkdrucker socket://drucker:9100), Nadeln, Verhalten bei voller
Zeile, Versatz des Formulars und die Angaben für SEPA-Dateien. Sie stehen in der
Datei Ueberw.Ini im Konfigurationsordner des Benutzers (%1).</p>

<h3>Druckprotokoll</h3>
<p>Jeder Druck und jede SEPA-Datei wird vermerkt, bevor etwas hinausgeht. Eine
Anordnung, die schon gedruckt oder ausgegeben wurde, geht erst nach Rückfrage noch
einmal hinaus – so wird nichts zweimal bezahlt. Was die Bank laut Kontoauszug
gebucht, abgelehnt oder zurückgeschickt hat, steht in Alt+P dabei.</p>

<h3>SEPA-Dateien</h3>
<p>Alt+S schreibt die angezeigte Anordnung, Alt+U alle Anordnungen eines Datums in
eine Datei nach pain.001, die im Online-Banking hochgeladen wird. Anordnungen ohne
IBAN oder mit einem unpassenden Betrag werden mit Grund genannt und bleiben draußen.</p>

<h3>Rechnungen</h3>
<p>Alt+G liest eine E-Rechnung (XRechnung, ZUGFeRD, Factur-X) oder den GiroCode einer
Rechnung und legt eine neue Anordnung an; Kontoinhaber, Konto und Ident werden
ergänzt. Rechnungen, die per Lastschrift eingezogen werden, Gutschriften und schon
erfasste Rechnungen werden nicht oder erst nach Rückfrage übernommen.</p>

<p>Mehr: <i>man ueberweis</i> und <i>man ueberweis-db</i>.</p>
)")
        .arg(SettingsSearchFolders().constFirst().toHtmlEscaped())
        .replace(QStringLiteral("@TASTEN@"), WindowKeysHtml());
}

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Hilfe"));
    setWindowTitle(QStringLiteral("Hilfe"));
    // Closing deletes the window, so it has to be made with new, and a plain pointer to it must
    // not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextBrowser;
    text->setObjectName(QStringLiteral("HilfeText"));
    text->setHtml(HelpHtml());
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Set by hand, so the button is German even when Qt's own translation is not installed.
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    // A Close button has the reject role, so the box reports its click as rejected; without this
    // connection the button would do nothing.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(560, 620);
    // Comes after resize, so that the window already has its size of 560 by 620 when it is placed.
    PlaceOverOwner(this, owner);
}
