#pragma once

#include <QString>

// Text as German banks take it in a SEPA file: letters a-z A-Z, digits,
// space and / - ? : ( ) . , ' +. Umlauts are spelt out (ä as ae, ß as ss),
// other letters are reduced to their base letter (é as e, ł as l), and whatever is
// left becomes a space. Leading and trailing spaces go.
QString SepaText(const QString& text);

// True when every character of text is one German banks take.
bool IsSepaText(const QString& text);

// True when text can stand as a reference (EndToEndId and the like): 1 to 35
// characters German banks take, neither starting with "/" nor holding "//".
bool IsSepaReference(const QString& text);
