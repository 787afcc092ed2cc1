#pragma once

#include <QByteArray>

#include <optional>

// Where the decimal number rule of the amount check fails in text (1-based;
// running out of text fails at length + 1), or nothing when text is a number:
// leading spaces, an optional sign, digits, optionally "." and digits,
// optionally an exponent "E"/"e" with optional sign and at least one digit.
std::optional<int> NumberRuleFailure(const QByteArray& text);

// Where the amount text of a form (Windows-1252 bytes) is unfit to print, or
// nothing when it prints correctly. An empty amount is fit: that form has no
// second section. Otherwise the euro part (all but the last three characters)
// must pass the number rule, the third-last character must be "," or "." and
// the last two must be digits; the first failing position is named.
std::optional<int> AmountFailure(const QByteArray& betrag);
