#pragma once

#include <QByteArray>

// Text helpers on single-byte Windows-1252 text, with the exact rules the
// print job's column arithmetic relies on.

// The characters of text from the 1-based index on, at most count of them.
// An index below 1 counts as 1; an index past the end, a negative count or an
// empty text give empty text; the count is cut at the end of the text.
QByteArray Substring(const QByteArray& text, int index, int count);

// The text followed by spaces, cut to exactly n characters.
QByteArray PadCut(QByteArray text, int n);
