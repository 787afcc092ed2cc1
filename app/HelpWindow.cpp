#include "HelpWindow.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "Settings.h"
#include "WindowPlacement.h"

QString HelpHtml() {
    return QStringLiteral(R"(
<h2>Auszahlungsanordnungen</h2>
<p>Das Fenster zeigt eine Anordnung der Tabelle. Was eingetippt wird, gilt, sobald
zu einer anderen Anordnung geblättert, gedruckt oder das Programm beendet wird.
Ein rot umrandetes Feld passt nicht (IBAN, BIC, Betrag); der Mauszeiger darüber
sagt, warum. Gespeichert wird trotzdem.</p>

<h3>Tasten</h3>
<table cellspacing="2">
<tr><td><b>Alt+D</b></td><td>Drucken: die Anordnung auf das Formular im Drucker</td></tr>
<tr><td><b>Alt+V</b></td><td>Vorschau des Formulars, wie der Drucker es bekäme</td></tr>
<tr><td><b>Alt+T</b></td><td>Tabelle: alle Anordnungen; Enter oder Doppelklick zurück</td></tr>
<tr><td><b>Liste</b></td><td>(Knopf) Liste.txt und Liste.csv für die Tabellenkalkulation</td></tr>
<tr><td><b>Alt+N</b></td><td>Empfänger suchen (Anfang des Namens)</td></tr>
<tr><td><b>Alt+I</b></td><td>Ident suchen; setzt das heutige Datum und springt zum Betrag</td></tr>
<tr><td><b>Alt+A</b></td><td>heutiges Datum eintragen</td></tr>
<tr><td><b>Alt+B</b></td><td>zum Betrag (mit Komma und zwei Nachkommastellen: 12,50)</td></tr>
<tr><td><b>Alt+E</b></td><td>Ende: speichern und beenden</td></tr>
<tr><td><b>Alt+P</b></td><td>Druckprotokoll der Anordnung: wann, wohin, von wem, was die Bank sagt</td></tr>
<tr><td><b>Alt+S</b></td><td>diese Anordnung in eine SEPA-Datei für das Online-Banking</td></tr>
<tr><td><b>Alt+U</b></td><td>alle Anordnungen eines Tages in eine SEPA-Datei</td></tr>
<tr><td><b>Alt+G</b></td><td>Rechnung lesen: E-Rechnung (XML, PDF) oder GiroCode als neue Anordnung</td></tr>
<tr><td><b>Alt+Q</b></td><td>GiroCode der Anordnung zum Scannen mit der Banking-App</td></tr>
<tr><td><b>Alt+K</b></td><td>Kontoauszug oder Statusbericht der Bank lesen</td></tr>
<tr><td><b>Alt+F</b></td><td>Anordnung freigeben (Tabelle auf einem Server mit Freigabe)</td></tr>
<tr><td><b>Alt+J</b></td><td>Justierseite drucken (Lage der Felder auf dem Formular)</td></tr>
<tr><td><b>Alt+O</b></td><td>Einstellungen</td></tr>
<tr><td><b>F1</b></td><td>diese Hilfe</td></tr>
</table>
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
        .arg(SettingsSearchFolders().constFirst().toHtmlEscaped());
}

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Hilfe"));
    setWindowTitle(QStringLiteral("Hilfe"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QTextBrowser;
    text->setObjectName(QStringLiteral("HilfeText"));
    text->setHtml(HelpHtml());
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    resize(560, 620);
    PlaceOverOwner(this, owner);
}
