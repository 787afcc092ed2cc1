#pragma once

#include <QByteArray>

#include "PaymentForm.h"

// The page that shows where this printer puts the form: every field of the
// form as a row of X's (the amount as eights) in its exact place, moved by
// offset as the forms are, then a millimetre ruler across and one down, and
// what to change in Ueberw.Ini. Laid on a form against the light, it shows
// how far the printer is off. Ends with a form feed.
QByteArray CalibrationPageBytes(const FormOffset& offset);
