/*
 * Keeps the window's keys in one table, from which both the shortcuts and the rows of the help are
 * made. AddWindowShortcuts ties a key to a TForm1 method, and WindowKeysHtml lists every entry,
 * including those that a button serves. A key added to the table therefore shows up in both
 * places.
 */
#include "WindowKeys.h"

#include <QShortcut>

#include "TForm1.h"

// Built on the first call and kept until the program ends, so references to it stay valid. An
// entry with a key needs a command too: the shortcut calls through the pointer without testing it.
const std::vector<WindowKey>& WindowKeys() {
    static const std::vector<WindowKey> keys = {
        {u"Alt+D", u"Drucken: die Anordnung auf das Formular im Drucker"},
        {u"Alt+V", u"Vorschau des Formulars, wie der Drucker es bekäme", Qt::ALT | Qt::Key_V,
         &TForm1::FormPreviewKey},
        {u"Alt+T", u"Tabelle: alle Anordnungen; Enter oder Doppelklick zurück"},
        {u"Liste", u"(Knopf) Liste.txt und Liste.csv für die Tabellenkalkulation"},
        {u"Alt+N", u"Empfänger suchen (Anfang des Namens)"},
        {u"Alt+I", u"Ident suchen; setzt das heutige Datum und springt zum Betrag"},
        {u"Alt+A", u"heutiges Datum eintragen"},
        {u"Alt+B", u"zum Betrag (mit Komma und zwei Nachkommastellen: 12,50)"},
        {u"Alt+E", u"Ende: speichern und beenden"},
        {u"Alt+P", u"Druckprotokoll der Anordnung: wann, wohin, von wem, was die Bank sagt",
         Qt::ALT | Qt::Key_P, &TForm1::FormJournalKey},
        {u"Alt+S", u"diese Anordnung in eine SEPA-Datei für das Online-Banking",
         Qt::ALT | Qt::Key_S, &TForm1::FormSepaKey},
        {u"Alt+U", u"alle Anordnungen eines Tages in eine SEPA-Datei", Qt::ALT | Qt::Key_U,
         &TForm1::FormSepaDayKey},
        {u"Alt+G", u"Rechnung lesen: E-Rechnung (XML, PDF) oder GiroCode als neue Anordnung",
         Qt::ALT | Qt::Key_G, &TForm1::FormInvoiceKey},
        {u"Alt+Q", u"GiroCode der Anordnung zum Scannen mit der Banking-App", Qt::ALT | Qt::Key_Q,
         &TForm1::FormGiroCodeKey},
        {u"Alt+K", u"Kontoauszug oder Statusbericht der Bank lesen", Qt::ALT | Qt::Key_K,
         &TForm1::FormStatementKey},
        {u"Alt+F", u"Anordnung freigeben (Tabelle auf einem Server mit Freigabe)",
         Qt::ALT | Qt::Key_F, &TForm1::FormReleaseKey},
        {u"Alt+J", u"Justierseite drucken (Lage der Felder auf dem Formular)", Qt::ALT | Qt::Key_J,
         &TForm1::FormCalibrationKey},
        {u"Alt+O", u"Einstellungen", Qt::ALT | Qt::Key_O, &TForm1::FormSettingsKey},
        {u"F1", u"diese Hilfe", Qt::Key_F1, &TForm1::FormHelpKey, false},
    };
    return keys;
}

void AddWindowShortcuts(TForm1& window) {
    for (const WindowKey& key : WindowKeys()) {
        if (key.key.toCombined() == 0) {
            continue;
        }
        // The window is the shortcut's parent and deletes it. By default a QShortcut works while
        // the focus is anywhere in its window, so typing in an edit does not block it.
        auto* shortcut = new QShortcut(QKeySequence(key.key), &window);
        // Copied out so that the lambdas below hold the pointer itself and not a reference to the
        // loop's variable.
        const auto command = key.command;
        if (key.reports_errors) {
            QObject::connect(shortcut, &QShortcut::activated, &window,
                             [&window, command] { window.Run([&] { (window.*command)(); }); });
        } else {
            // The help under F1 is the one entry that is called directly and not through Run.
            QObject::connect(shortcut, &QShortcut::activated, &window,
                             [&window, command] { (window.*command)(); });
        }
    }
}

QString WindowKeysHtml() {
    QString rows;
    for (const WindowKey& key : WindowKeys()) {
        // Both texts go into one arg call, so a percent sign in the first is not taken for a place
        // marker. They are inserted as HTML without escaping: write entries without bare angle
        // brackets or ampersands.
        rows += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>\n")
                    .arg(QString::fromUtf16(key.shown), QString::fromUtf16(key.what));
    }
    return rows;
}
