#pragma once

#include <QString>

// The characters a text may hold in a SEPA file: the basic Latin set every
// bank in SEPA takes (a-z A-Z 0-9, space and / - ? : ( ) . , ' +), or the
// German banks' wider set, which adds Ä Ö Ü ä ö ü ß & * $ % (the default:
// the bank's name check compares the payee's name as it was written).
enum class SepaCharset { German, Basic };

// Text as the bank takes it in a SEPA file: letters outside the set are
// spelt out (ä as ae, ß as ss where the set lacks them), reduced to their
// base letter (é as e, ł as l), "&" becomes "+" in the basic set, and
// whatever else is left becomes a space; runs of spaces become one, and
// leading and trailing spaces go.
QString SepaText(const QString& text, SepaCharset charset = SepaCharset::German);

// True when every character of text is one of the set.
bool IsSepaText(const QString& text, SepaCharset charset = SepaCharset::German);

// True when text can stand as a reference (EndToEndId and the like): 1 to 35
// characters of the basic set, neither starting with "/" nor holding "//".
bool IsSepaReference(const QString& text);
