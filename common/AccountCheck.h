#pragma once

#include <QString>

// Checks of account texts as they are typed. A check never refuses a text:
// it only says what looks wrong, in German, for the edit to show.

// For a text that looks like an IBAN (two letters, two digits, then letters
// and digits, spaces allowed): its length for the country and its check
// digits (ISO 13616, mod 97). Empty when it passes or is no IBAN at all
// (an old-style account number, digits only, is left alone).
QString IbanProblem(const QString& text);

// For a text that looks like a BIC (8 or 11 letters and digits, at least one
// a letter; an old 8-digit bank code is left alone): its form, four letters
// for the bank, two for the country, two letters or digits for the place,
// and maybe three for the branch. Empty when it passes or is no BIC.
QString BicProblem(const QString& text);

// True for a creditor reference after ISO 11649: RF, two check digits and
// up to 21 letters and digits (spaces allowed), passing the same mod-97
// check as an IBAN.
bool IsCreditorReference(const QString& text);
// A creditor reference as it is sent: without spaces, in capitals.
QString CompactCreditorReference(const QString& text);

// The IBAN of country ("DE") and bban, its check digits worked out.
QString IbanWithCheckDigits(const QString& country, const QString& bban);

// An account text as statements and SEPA files write it: without any
// spaces, in capitals ("de89 3704…" → "DE893704…"), checked or not.
QString CompactAccount(const QString& text);

// The IBAN text holds, without spaces and in capitals, when it is one that
// passes IbanProblem; empty otherwise (an old account number included).
QString CheckedIban(const QString& text);

// The BIC text holds, in capitals, when it is one that passes BicProblem;
// empty otherwise (an old bank code included).
QString CheckedBic(const QString& text);
