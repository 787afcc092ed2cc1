/*
 * Runs two text checks over tables of literal inputs. IbanProblem must return exactly the German
 * message in the row, where an empty string means no objection; for BicProblem the table compares
 * only whether there is an objection at all. No files, windows or shared state are involved, so a
 * row added to one table can't disturb another.
 */
#include <gtest/gtest.h>

#include "AccountCheck.h"

namespace {

// Length is judged ahead of the check digits: "DE89 3704 0044 0532 0130 0" has 21 characters
// without its spaces, and the row expects "zu kurz", not a wrong check digit.
TEST(AccountCheck, IbansOfSeveralCountriesWithAndWithoutSpaces) {
    const std::pair<const char*, const char*> cases[] = {
        // Valid, written in groups or in one piece, upper or lower case.
        {"DE89 3704 0044 0532 0130 00", ""},
        {"DE89370400440532013000", ""},
        {"de89370400440532013000", ""},
        {"GB82 WEST 1234 5698 7654 32", ""},
        {"FR14 2004 1010 0505 0001 3M02 606", ""},
        {"NL91ABNA0417164300", ""},
        {"AT61 1904 3002 3457 3201", ""},
        {"CH93 0076 2011 6238 5295 7", ""},
        {"BE68 5390 0754 7034", ""},
        {"NO93 8601 1117 947", ""},
        {"IT60 X054 2811 1010 0000 0123 456", ""},
        {"PL61 1090 1014 0000 0712 1981 2874", ""},
        // A mistyped digit, two swapped digits, a wrong length, a country
        // without IBANs.
        {"DE89 3704 0044 0532 0130 01", "IBAN-Prüfziffer stimmt nicht"},
        {"DE89 3704 0044 0523 0130 00", "IBAN-Prüfziffer stimmt nicht"},
        {"GB82 WEST 1234 5698 7654 33", "IBAN-Prüfziffer stimmt nicht"},
        {"DE89 3704 0044 0532 0130 0", "IBAN zu kurz für DE: 22 Zeichen erwartet"},
        {"DE89 3704 0044 0532 0130 000", "IBAN zu lang für DE: 22 Zeichen erwartet"},
        {"NO93 8601 1117 94", "IBAN zu kurz für NO: 15 Zeichen erwartet"},
        {"US12 3456 7890 1234", "IBAN mit unbekanntem Länderkennzeichen US"},
        // Not IBAN-shaped: left alone.
        {"0532013000", ""},
        {"", ""},
        {"Konto 4711", ""},
        {"DE", ""},
        {"DE8", ""},
    };
    for (const auto& [text, problem] : cases) {
        EXPECT_EQ(IbanProblem(QString::fromUtf8(text)), QString::fromUtf8(problem)) << text;
    }
}

// An empty field and eight digits pass, spaces or not; "1234ABCD" also has eight characters but
// mixes both forms and fails.
TEST(AccountCheck, BicsAndOldBankCodes) {
    const std::pair<const char*, bool> cases[] = {
        {"COBADEFFXXX", true}, {"COBADEFF", true},   {"cobadeff", true},
        {"37040044", true},    {"370 400 44", true}, {"", true},
        {"1234ABCD", false},   {"COBA1EFF", false},  {"COBADEFFXX1", true},
    };
    for (const auto& [text, passes] : cases) {
        EXPECT_EQ(BicProblem(QString::fromUtf8(text)).isEmpty(), passes) << text;
    }
    // The table can't see the wording, so one failing input pins the whole message.
    EXPECT_EQ(BicProblem(QStringLiteral("1234ABCD")),
              QStringLiteral("BIC-Form stimmt nicht: 4 Buchstaben Bank, 2 Buchstaben Land, "
                             "2 Zeichen Ort, wahlweise 3 Zeichen Filiale"));
}

}  // namespace
