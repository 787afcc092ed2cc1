#pragma once

#include <vector>

#include "AppError.h"
#include "PaymentRecord.h"

// A save refused because, while the record was being edited here, someone
// else saved another value into a field typed here. Nothing was written;
// the typing stays pending until the user decides (PaymentTable::KeepMine
// or PaymentTable::DiscardEdit).
class SaveConflict : public AppError {
  public:
    SaveConflict(PaymentRecord stored, PaymentRecord typed, std::vector<int> fields)
        : AppError(QStringLiteral("Der Datensatz wurde inzwischen an einem anderen Arbeitsplatz "
                                  "geändert; Ihre Eingabe ist noch nicht gespeichert.")),
          stored_(std::move(stored)),
          typed_(std::move(typed)),
          fields_(std::move(fields)) {}

    // The record as the other workstation saved it, and as typed here.
    const PaymentRecord& Stored() const { return stored_; }
    const PaymentRecord& Typed() const { return typed_; }
    // The fields typed here whose stored value changed meanwhile.
    const std::vector<int>& Fields() const { return fields_; }

  private:
    PaymentRecord stored_;
    PaymentRecord typed_;
    std::vector<int> fields_;
};
