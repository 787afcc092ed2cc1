#pragma once

#include <QString>

// Text from outside (a code, a file, a stored field) as a message quotes it:
// control characters and characters that turn the writing direction are
// shown as \x1b or \u202e, so that no terminal or dialog acts on them, and
// a text longer than most characters is cut, saying how long it was.
QString QuotedText(const QString& text, qsizetype most = 80);
