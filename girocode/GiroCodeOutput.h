#pragma once

#include <QString>

#include <functional>

#include "Dialogs.h"
#include "GiroCode.h"
#include "PaymentRecord.h"

class Journal;
class PaymentTable;

// A GiroCode is paid by scanning it: an output like a form or a file. The
// order (row rowid) goes out only where the table's release allows it; an
// order that went out before (in any way) goes again only when the user
// says so; the journal's entry "GiroCode" (to destination) is begun before
// put_out is given the code's payload to show or write, and finished after.
// False when the user said no; AppError when the order cannot be paid that
// way, nothing may go out, or put_out failed (then nothing went out).
struct GiroCodeTarget {
    QString destination;  // as the journal's Ziel says it
    QString not_done;     // "Der GiroCode wird nicht gezeigt", as a refusal begins
};
bool PutOutGiroCode(Dialogs& dialogs, Journal& journal, const PaymentRecord& record, qint64 rowid,
                    const GiroCodeTarget& target,
                    const std::function<void(const QByteArray& payload)>& put_out);

// A GiroCode on the screen, or written to the file at path.
GiroCodeTarget GiroCodeOnScreen();
GiroCodeTarget GiroCodeFile(const QString& path);

// Shows the current order's GiroCode: the code as a picture large enough to
// scan from the screen, its payload beside it; an output as PutOutGiroCode
// says.
void ShowCurrentOrderGiroCode(Dialogs& dialogs, PaymentTable& table);
