#pragma once

#include <QString>

#include <vector>

#include "PaymentRecord.h"

// The fields a release vouches for: where the money goes, how much, on
// which day and as which order (its Ident).
const std::vector<PaymentField>& ReleasedFields();
// Their fingerprint as the server computes it: SHA-256 in hex of the
// fields joined by U+001F.
QString ReleaseFingerprint(const PaymentRecord& record);
