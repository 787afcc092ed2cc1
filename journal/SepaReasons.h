#pragma once

#include <QString>

// A bank's ISO 20022 reason code (why a transfer was rejected or came back)
// as the user reads it: "Konto erloschen (AC04)". A code not in the German
// banks' list is shown as it stands, anything that is no code quoted.
QString SepaReasonText(const QString& code);
