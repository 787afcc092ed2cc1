/*
 * Checks the text helpers against small tables of input and expected output: substrings, fixed
 * widths, the way to Windows-1252 bytes and back, and German counts.
 */
#include <gtest/gtest.h>

#include "CountText.h"
#include "Text.h"
#include "Windows1252.h"

namespace {

struct SubstringCase {
    const char* text;
    int index;
    int count;
    const char* expected;
};

TEST(Substring, FollowsTheOneBasedRules) {
    // A start before 1 moves to 1 without using up the count: index -5 with count 2 still gives
    // "ab". A count past the end is cut, so 6 and 9 give "f".
    const SubstringCase cases[] = {
        {"abcdef", 1, 3, "abc"},   {"abcdef", 3, 2, "cd"}, {"abcdef", 0, 2, "ab"},
        {"abcdef", -5, 2, "ab"},   {"abcdef", 7, 1, ""},   {"abcdef", 6, 9, "f"},
        {"abcdef", 2, -1, ""},     {"abcdef", 2, 0, ""},   {"", 1, 3, ""},
        {"abcdef", 4, 100, "def"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Substring(QByteArray(c.text), c.index, c.count), QByteArray(c.expected))
            << c.text << " " << c.index << " " << c.count;
    }
}

TEST(PadCut, PadsWithSpacesOrCutsToExactWidth) {
    EXPECT_EQ(PadCut("abc", 6), QByteArray("abc   "));
    EXPECT_EQ(PadCut("abcdef", 3), QByteArray("abc"));
    EXPECT_EQ(PadCut("", 2), QByteArray("  "));
    EXPECT_EQ(PadCut("abc", 3), QByteArray("abc"));
}

TEST(Windows1252, EncodesOneBytePerCharacter) {
    // The expected bytes are split after \x80 because a hex escape takes in every hex digit that
    // follows, and the 5 would become part of it.
    EXPECT_EQ(ToWindows1252(QStringLiteral("Müller €5 ß")), QByteArray("M\xFCller \x80"
                                                                       "5 \xDF"));
    // No Windows-1252 form: one "?" each, a character outside the BMP included.
    EXPECT_EQ(ToWindows1252(QStringLiteral("a\u0416b\U0001F600c")), QByteArray("a?b?c"));
}

TEST(Windows1252, DecodesEveryByte) {
    EXPECT_EQ(FromWindows1252("\x80\x9F\xE4\x81"), QStringLiteral("€Ÿä\u0081"));
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    // Getting all 256 bytes back proves that no two of them decode to the same character.
    EXPECT_EQ(ToWindows1252(FromWindows1252(all)), all);
}

TEST(CountText, SingularOnlyForOne) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 Datensätze"}, {1, "1 Datensatz"}, {2, "2 Datensätze"}, {-1, "-1 Datensätze"}};
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(RecordCount(count), QString::fromUtf8(text));
    }
    EXPECT_EQ(CountText(1, QStringLiteral("Block"), QStringLiteral("Blöcke")),
              QStringLiteral("1 Block"));
}

}  // namespace
