#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a printer does with a line whose last column is printed: feed only
// when another character comes (it goes to the next line), feed at once (so
// the CR LF after a full line adds a blank line), or drop the characters past
// the margin.
enum class FullLine { Wrap, Feed, Drop };

// The behaviour a name stands for, in any case: "Umbruch", "Vorschub" or
// "Abschneiden"; nothing for any other text.
std::optional<FullLine> FullLineNamed(const QString& name);

// The values of "Ueberw.Ini", as written there (or their defaults).
struct Settings {
    QString DatenPath = QStringLiteral("C:\\überweis");
    QString Druckerschnitt = QStringLiteral("lpt1");
    // [Drucker]: how far the whole form is moved on the paper, in tenths of a
    // millimetre, to the right and down (negative: left and up).
    int VersatzRechts = 0;
    int VersatzUnten = 0;
    // [Drucker] Nadeln: the printer's kind, 24 pins or 9, whose line spacing
    // codes count in other steps.
    int Nadeln = 24;
    // [Drucker] VolleZeile: Umbruch, Vorschub or Abschneiden (see FullLine).
    FullLine VolleZeile = FullLine::Wrap;
    // [SEPA]: the initiating party named in a SEPA file (empty: the debtor,
    // Inhaber); one file per payment block, for banks that take only one;
    // whether the bank books each block as one sum (BtchBookg).
    QString SepaAuftraggeber;
    bool SepaDateiJeBlock = false;
    bool SepaSammelbuchung = true;
    // [SEPA] Zeichensatz: "deutsch" (umlauts, ß and & as written, which the
    // German banks take) or "einfach" (only the basic Latin set).
    bool SepaNurGrundzeichen = false;
    // [SEPA] Strasse, Hausnummer, PLZ, Ort, Land: the office's address, as
    // the file names the payer (structured; town and country at least);
    // a payee whose bank is outside the EEA is paid only with it.
    QString SepaStrasse;
    QString SepaHausnummer;
    QString SepaPlz;
    QString SepaOrt;
    QString SepaLand;
    // [Datenbank] Zertifikat: the file of the certificate authority that
    // signed the database server's certificate (empty: libpq's own
    // ~/.postgresql/root.crt).
    QString DatenbankZertifikat;
};

// The farthest the form may be moved either way: 10 cm.
inline constexpr int kMostOffset = 1000;

inline const QString kSettingsFileName = QStringLiteral("Ueberw.Ini");

// The folders searched for "Ueberw.Ini", first match wins: the user's
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), then the system's
// ($XDG_CONFIG_DIRS, else /etc/xdg).
QStringList SettingsSearchFolders();

// The settings file found in those folders (its name matched without regard
// to case, as on Windows), or an empty text when there is none.
QString FindSettingsFile();

// The settings file as a message names it for the user to change: the one
// in use, else the user's own that the settings dialog (Alt+O) would write.
QString ShownSettingsFile();

// Reads DatenPath, then Druckerschnitt. A missing file or key gives the
// default; a key present with an empty value gives an empty value. A file
// that cannot be read raises AppError (see ReadSettingsText).
Settings LoadSettings();
Settings LoadSettingsFile(const QString& path);

// The longest settings file read; a real one has a few hundred bytes.
inline constexpr qint64 kMostSettingsBytes = 1 << 20;

// The text of the settings file at path, in whichever encoding it was
// written; empty when path is empty. What is no regular file, or longer
// than kMostSettingsBytes, or cannot be read, raises AppError saying so.
QString ReadSettingsText(const QString& path);

// The table folder a DatenPath names here: a Windows path "X:\dir\sub" (or
// "X:dir\sub") is ~/dir/sub and never leaves the home folder, a Linux path
// stands as it is, an empty one is the current folder.
QString TableDirectory(const QString& daten_path);

// A Windows network path ("\\server\share\dir"), which has no meaning here
// until the share is mounted; and what to tell the user about it.
bool IsWindowsNetworkPath(const QString& daten_path);
QString NetworkPathMessage(const QString& daten_path);

// The output a Druckerschnitt names: "lpt1" to "lpt3" and "PRN" (any case,
// a colon allowed) are the parallel ports /dev/lp0 to /dev/lp2; anything else
// is a path as it stands.
QString PrinterDevice(const QString& druckerschnitt);
