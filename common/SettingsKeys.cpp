/*
 * Ties each key of the settings file to its field in Settings by a table row of section, key and
 * two functions, one taking the text in and one spelling the value out. The small helpers before
 * the table do the parsing, and odd text falls back to some usable value instead of raising an
 * error. What the second function writes is a spelling the first accepts, so a value that was
 * read, written and read again stays the same.
 */
#include "SettingsKeys.h"

#include <algorithm>

namespace {

// "1", "ja" or "true" switch a choice on, "0", "nein" or "false" off; any
// other text leaves it as it was.
void ReadChoice(bool& choice, const QString& text) {
    // Blanks and case don't matter, so " JA " counts as "ja". With "vielleicht" neither branch
    // runs, and SepaSammelbuchung, for one, keeps the true it has in a fresh Settings.
    const QString value = text.trimmed().toLower();
    if (value == u"1" || value == u"ja" || value == u"true") {
        choice = true;
    } else if (value == u"0" || value == u"nein" || value == u"false") {
        choice = false;
    }
}

// Must return words that ReadChoice knows, or a choice written to the file would be ignored when
// it is read back.
QString YesNo(bool on) {
    return on ? QStringLiteral("ja") : QStringLiteral("nein");
}

// A value that is no whole number leaves the form where it is.
int Offset(const QString& text) {
    bool ok = false;
    // toInt also fails on a number too large for an int, so "99999999999" gives 0, as "12,5" does,
    // while "1500" is read and cut to 1000 and "-1500" to -1000.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::clamp(value, -kMostOffset, kMostOffset) : 0;
}

}  // namespace

// The spellings must stay ones that FullLineNamed accepts, because the reading side of VolleZeile
// turns an unknown name into Wrap.
QString FullLineName(FullLine line) {
    switch (line) {
        case FullLine::Feed:
            return QStringLiteral("Vorschub");
        case FullLine::Drop:
            return QStringLiteral("Abschneiden");
        // Leaves the switch for the return below it, which also serves a value outside the
        // enumeration. Without a default label the compiler can warn when a new FullLine has no
        // case here.
        case FullLine::Wrap:
            break;
    }
    return QStringLiteral("Umbruch");
}

// The list is built on the first call and shared by later ones. Its lambdas must capture nothing,
// since only then do they convert to the plain function pointers in SettingsKey.
const std::vector<SettingsKey>& SettingsKeys() {
    static const QString configuration = QStringLiteral("Configuration");
    static const QString printer = QStringLiteral("Drucker");
    static const QString sepa = QStringLiteral("SEPA");
    static const QString database = QStringLiteral("Datenbank");
    static const std::vector<SettingsKey> keys = {
        {configuration, QStringLiteral("DatenPath"),
         [](Settings& s, const QString& t) { s.DatenPath = t; },
         [](const Settings& s) { return s.DatenPath; }},
        {printer, QStringLiteral("Druckerschnitt"),
         [](Settings& s, const QString& t) { s.Druckerschnitt = t; },
         [](const Settings& s) { return s.Druckerschnitt; }},
        {printer, QStringLiteral("Nadeln"),
         [](Settings& s, const QString& t) { s.Nadeln = t.trimmed() == u"9" ? 9 : 24; },
         [](const Settings& s) { return QString::number(s.Nadeln); }},
        {printer, QStringLiteral("VolleZeile"),
         [](Settings& s, const QString& t) {
             // An unknown name sets Wrap whatever the field held before, unlike ReadChoice, which
             // leaves the field alone.
             s.VolleZeile = FullLineNamed(t.trimmed()).value_or(FullLine::Wrap);
         },
         [](const Settings& s) { return FullLineName(s.VolleZeile); }},
        {printer, QStringLiteral("VersatzRechts"),
         [](Settings& s, const QString& t) { s.VersatzRechts = Offset(t); },
         [](const Settings& s) { return QString::number(s.VersatzRechts); }},
        {printer, QStringLiteral("VersatzUnten"),
         [](Settings& s, const QString& t) { s.VersatzUnten = Offset(t); },
         [](const Settings& s) { return QString::number(s.VersatzUnten); }},
        {sepa, QStringLiteral("Auftraggeber"),
         [](Settings& s, const QString& t) { s.SepaAuftraggeber = t; },
         [](const Settings& s) { return s.SepaAuftraggeber; }},
        {sepa, QStringLiteral("DateiJeBlock"),
         [](Settings& s, const QString& t) { ReadChoice(s.SepaDateiJeBlock, t); },
         [](const Settings& s) { return YesNo(s.SepaDateiJeBlock); }},
        {sepa, QStringLiteral("Sammelbuchung"),
         [](Settings& s, const QString& t) { ReadChoice(s.SepaSammelbuchung, t); },
         [](const Settings& s) { return YesNo(s.SepaSammelbuchung); }},
        {sepa, QStringLiteral("Zeichensatz"),
         [](Settings& s, const QString& t) {
             // Only "einfach" in any case switches to the basic set; every other text, an empty
             // one included, sets false and so means "deutsch".
             s.SepaNurGrundzeichen = t.trimmed().compare(u"einfach", Qt::CaseInsensitive) == 0;
         },
         [](const Settings& s) {
             return s.SepaNurGrundzeichen ? QStringLiteral("einfach") : QStringLiteral("deutsch");
         }},
        {sepa, QStringLiteral("Strasse"),
         [](Settings& s, const QString& t) { s.SepaStrasse = t.trimmed(); },
         [](const Settings& s) { return s.SepaStrasse; }},
        {sepa, QStringLiteral("Hausnummer"),
         [](Settings& s, const QString& t) { s.SepaHausnummer = t.trimmed(); },
         [](const Settings& s) { return s.SepaHausnummer; }},
        {sepa, QStringLiteral("PLZ"),
         [](Settings& s, const QString& t) { s.SepaPlz = t.trimmed(); },
         [](const Settings& s) { return s.SepaPlz; }},
        {sepa, QStringLiteral("Ort"),
         [](Settings& s, const QString& t) { s.SepaOrt = t.trimmed(); },
         [](const Settings& s) { return s.SepaOrt; }},
        {sepa, QStringLiteral("Land"),
         [](Settings& s, const QString& t) { s.SepaLand = t.trimmed().toUpper(); },
         [](const Settings& s) { return s.SepaLand; }},
        {database, QStringLiteral("Zertifikat"),
         [](Settings& s, const QString& t) { s.DatenbankZertifikat = t.trimmed(); },
         [](const Settings& s) { return s.DatenbankZertifikat; }},
    };
    return keys;
}
