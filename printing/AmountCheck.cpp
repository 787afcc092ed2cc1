/*
 * Checks amount text character by character and reports the first unfit position, counted from 1.
 * AmountFailure sets the last three characters apart, puts the rest through NumberRuleFailure and
 * then checks the separator and the cents itself.
 */
#include "AmountCheck.h"

#include "Text.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::optional<int> NumberRuleFailure(const QByteArray& text) {
    const int n = static_cast<int>(text.size());
    if (n == 0) {
        return 1;
    }
    int i = 0;  // 0-based; positions reported are i + 1
    while (i < n && text[i] == ' ') {
        ++i;
    }
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    if (i == n) {
        // Nothing but spaces and perhaps a sign: the text ended where a number was due, so "-"
        // gives 2.
        return n + 1;
    }
    while (i < n && IsDigit(text[i])) {
        ++i;
    }
    if (i == n) {
        return std::nullopt;
    }
    if (text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            ++i;
        }
        if (i == n) {
            return std::nullopt;
        }
    }
    if (text[i] == 'E' || text[i] == 'e') {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (i == n || !IsDigit(text[i])) {
            return i + 1;
        }
        while (i < n && IsDigit(text[i])) {
            ++i;
        }
        if (i == n) {
            return std::nullopt;
        }
    }
    return i + 1;
}

std::optional<int> AmountFailure(const QByteArray& betrag) {
    const int n = static_cast<int>(betrag.size());
    if (n == 0) {
        return std::nullopt;
    }
    // For "123,45" the euro part is "123"; it begins at position 1, so its failure position holds
    // for the whole text unchanged.
    if (auto failure = NumberRuleFailure(Substring(betrag, 1, n - 3))) {
        return failure;
    }
    // The euro part passed, so the text has at least four characters.
    if (betrag[n - 3] != ',' && betrag[n - 3] != '.') {
        // In "12,5" the third-last character is the 2, so the result is 2.
        return n - 2;
    }
    for (int i = n - 2; i < n; ++i) {
        if (!IsDigit(betrag[i])) {
            return i + 1;
        }
    }
    return std::nullopt;
}
