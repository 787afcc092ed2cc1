/*
 * Judges account texts typed by hand: IBANs, BICs and creditor references. A cheap look at the
 * shape first decides whether a text is meant as an IBAN or BIC at all; only then do the problem
 * functions look for a fault and return a German message. An empty message therefore means either
 * "no fault" or "not such a text", and the functions returning the checked value repeat the shape
 * test to tell these apart. One remainder calculation serves IBANs, references and the making of
 * check digits. Nothing is kept between calls but constant tables.
 */
#include "AccountCheck.h"

#include <QRegularExpression>

#include <map>

namespace {

// IBAN lengths by country, from the ISO 13616 registry.
const std::map<QString, int>& IbanLengths() {
    // Filled on the first call and then shared. The keys are capitals, so a country must be looked
    // up in capitals, and one not listed here is reported as unknown by IbanProblem.
    static const std::map<QString, int> lengths = {
        {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16},
        {"BG", 22}, {"BH", 22}, {"BI", 27}, {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22},
        {"CY", 28}, {"CZ", 24}, {"DE", 22}, {"DJ", 27}, {"DK", 18}, {"DO", 28}, {"EE", 20},
        {"EG", 29}, {"ES", 24}, {"FI", 18}, {"FK", 18}, {"FO", 18}, {"FR", 27}, {"GB", 22},
        {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27}, {"GT", 28}, {"HR", 21}, {"HU", 28},
        {"IE", 22}, {"IL", 23}, {"IQ", 23}, {"IS", 26}, {"IT", 27}, {"JO", 30}, {"KW", 30},
        {"KZ", 20}, {"LB", 28}, {"LC", 32}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21},
        {"LY", 25}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19}, {"MN", 20}, {"MR", 27},
        {"MT", 31}, {"MU", 30}, {"NI", 28}, {"NL", 18}, {"NO", 15}, {"OM", 23}, {"PK", 24},
        {"PL", 28}, {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"RU", 33},
        {"SA", 24}, {"SC", 31}, {"SD", 18}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27},
        {"SO", 23}, {"ST", 25}, {"SV", 28}, {"TL", 23}, {"TN", 24}, {"TR", 26}, {"UA", 29},
        {"VA", 22}, {"VG", 24}, {"XK", 20}, {"YE", 30},
    };
    return lengths;
}

// Takes out plain spaces only. That is enough here, as both callers have passed the text through
// LooksLikeIban, which refuses tabs and other white space.
QString Compact(const QString& text) {
    QString compact = text.toUpper();
    compact.remove(u' ');
    return compact;
}

// The remainder mod 97 of an IBAN or a creditor reference (capitals and
// digits), with its first four characters moved to the end and every letter
// read as a two-digit number (A = 10 ... Z = 35).
int Mod97(const QString& iban) {
    // DE89370400440532013000 becomes 370400440532013000DE89. The text must be in capitals and
    // without spaces: a small "a" would count as 42 instead of 10.
    const QString rearranged = iban.mid(4) + iban.left(4);
    // The number is far too long for an int, so the remainder is taken after every character; the
    // result is the same, and no step goes beyond 96 * 100 + 35.
    int remainder = 0;
    for (const QChar c : rearranged) {
        if (c.isDigit()) {
            remainder = (remainder * 10 + c.digitValue()) % 97;
        } else {
            // A letter adds two decimal digits, hence the factor 100: remainder 5 followed by D
            // (13) gives 513, which leaves 28.
            const int value = c.unicode() - u'A' + 10;
            remainder = (remainder * 100 + value) % 97;
        }
    }
    return remainder;
}

// QChar::isLetter would also accept umlauts and other alphabets, which Mod97 has no value for.
bool IsAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Two letters, two digits, then letters, digits and spaces, ending in no
// space (checked by hand: this runs for every order of a SEPA file).
bool LooksLikeIban(const QString& trimmed) {
    // The size is tested first because the indexes 0 to 3 after it need those characters to exist.
    if (trimmed.size() < 5 || !IsAsciiLetter(trimmed[0]) || !IsAsciiLetter(trimmed[1]) ||
        !IsAsciiDigit(trimmed[2]) || !IsAsciiDigit(trimmed[3]) || trimmed.back() == u' ') {
        return false;
    }
    for (qsizetype i = 4; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != u' ') {
            return false;
        }
    }
    return true;
}

// 8 or 11 letters and digits, at least one of them a letter.
bool LooksLikeBic(const QString& trimmed) {
    if (trimmed.size() != 8 && trimmed.size() != 11) {
        return false;
    }
    // Without this demand an eight-digit bank code such as 37040044 would pass for a BIC.
    bool letter = false;
    for (const QChar c : trimmed) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c)) {
            return false;
        }
        letter = letter || IsAsciiLetter(c);
    }
    return letter;
}

}  // namespace

// Reports the first fault in the order country, length, check digits. Text that does not look like
// an IBAN, such as an old account number, gives no message.
QString IbanProblem(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!LooksLikeIban(trimmed)) {
        return {};
    }
    // Lengths are compared without spaces: a German IBAN in groups of four has 27 characters, but
    // only 22 count.
    const QString iban = Compact(trimmed);
    const QString country = iban.left(2);
    const auto known = IbanLengths().find(country);
    if (known == IbanLengths().end()) {
        return QStringLiteral("IBAN mit unbekanntem Länderkennzeichen %1").arg(country);
    }
    const int expected = known->second;
    if (iban.size() < expected) {
        return QStringLiteral("IBAN zu kurz für %1: %2 Zeichen erwartet")
            .arg(country)
            .arg(expected);
    }
    if (iban.size() > expected) {
        return QStringLiteral("IBAN zu lang für %1: %2 Zeichen erwartet")
            .arg(country)
            .arg(expected);
    }
    // A correct IBAN leaves exactly 1, because its check digits are chosen that way (see
    // IbanWithCheckDigits).
    if (Mod97(iban) != 1) {
        return QStringLiteral("IBAN-Prüfziffer stimmt nicht");
    }
    return {};
}

QString BicProblem(const QString& text) {
    // Stricter than LooksLikeBic: ABC1DE2X passes there, but fails here for the digit among its
    // first six characters.
    static const QRegularExpression form(
        QStringLiteral("^[A-Z]{4}[A-Z]{2}[A-Z0-9]{2}([A-Z0-9]{3})?$"));
    const QString trimmed = text.trimmed();
    if (!LooksLikeBic(trimmed)) {
        return {};
    }
    if (!form.match(trimmed.toUpper()).hasMatch()) {
        return QStringLiteral(
            "BIC-Form stimmt nicht: 4 Buchstaben Bank, 2 Buchstaben Land, "
            "2 Zeichen Ort, wahlweise 3 Zeichen Filiale");
    }
    return {};
}

// The shape test is needed although IbanProblem makes it too: for "4711" that returns no problem,
// and the number would come back as a checked IBAN.
QString CheckedIban(const QString& text) {
    const QString trimmed = text.trimmed();
    return LooksLikeIban(trimmed) && IbanProblem(trimmed).isEmpty() ? Compact(trimmed) : QString();
}

// Same pattern as CheckedIban: the shape test keeps texts that BicProblem passes over from being
// returned.
QString CheckedBic(const QString& text) {
    const QString trimmed = text.trimmed();
    return LooksLikeBic(trimmed) && BicProblem(trimmed).isEmpty() ? trimmed.toUpper() : QString();
}

QString CompactCreditorReference(const QString& text) {
    return QString(text).remove(u' ').toUpper();
}

// Country and bban must be capitals and digits without spaces. With "00" in their place the
// remainder is r, and 98 - r raises it to 1: DE and 370400440532013000 leave 9, so the digits are
// 89.
QString IbanWithCheckDigits(const QString& country, const QString& bban) {
    const int check = 98 - Mod97(country + QStringLiteral("00") + bban);
    // The result lies between 2 and 98, so a single digit needs its leading zero: 2 becomes "02".
    return country + QStringLiteral("%1").arg(check, 2, 10, QChar(u'0')) + bban;
}

// Unlike Compact this drops tabs and line breaks too, since simplified() turns them into spaces
// first.
QString CompactAccount(const QString& text) {
    return text.simplified().remove(u' ').toUpper();
}

// Accepts spaces and small letters, and tests the characters before Mod97, which would give others
// a meaningless value. RF18 5390 0754 7034 is read as 539007547034RF18 and leaves 1.
bool IsCreditorReference(const QString& text) {
    const QString compact = CompactCreditorReference(text);
    if (compact.size() < 5 || compact.size() > 25 || !compact.startsWith(QStringLiteral("RF"))) {
        return false;
    }
    for (const QChar c : compact) {
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c)) {
            return false;
        }
    }
    return Mod97(compact) == 1;
}
