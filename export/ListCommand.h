#pragma once

#include "Dialogs.h"

class PaymentTable;

// "Liste": saves what is pending, says where Liste.txt and Liste.csv go and
// what opens them, then writes both into the current folder; the order that
// was current stays current. Failures raise AppError.
void ListCommand(Dialogs& dialogs, PaymentTable& table);
