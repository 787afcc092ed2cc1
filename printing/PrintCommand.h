#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "Dialogs.h"
#include "Journal.h"
#include "PaymentRecord.h"
#include "PrintQueue.h"
#include "TextSink.h"

// The print command: one order onto one payment order form, with everything
// around it. It checks the form first (an unfit amount, a field too long:
// nothing is opened), asks before an order the journal holds as printed is
// printed again (naming account fields that fail their check), says so when
// the printer keeps it waiting and offers "Abbrechen", and journals the
// form. Failures of the output raise AppError.
class PrintCommand {
  public:
    PrintCommand(Dialogs& dialogs, Journal& journal) : dialogs_(dialogs), journal_(journal) {}

    // Prints record, row rowid of the table, at target. Returns what the
    // user is to be told afterwards: a warning instead of the form, or that
    // the form went out but the journal could not be written.
    std::optional<MessageRequest> Run(const PaymentRecord& record, qint64 rowid,
                                      const PrintTarget& target);

  private:
    Dialogs& dialogs_;
    Journal& journal_;
};

// Prints the calibration page (see CalibrationPage) at target, moved by
// target's offset, with the same waiting note as a form; it is no order, so
// nothing is journaled. Returns what the user is to be told.
MessageRequest PrintCalibrationPage(Dialogs& dialogs, const PrintTarget& target);

// Sends form, the printed form of record (row rowid), to target with its
// journal entry around it: the entry is committed as begun before the
// output is opened, marked done once the output took the form whole, and
// removed when the print fails before any byte went out. A print failure
// raises AppError as SendForm does. A journal that cannot be written does not
// hold the form back: what went wrong with it is returned (empty when
// nothing did), for the user to be told.
QString PrintWithJournal(Journal& journal, const PaymentRecord& record, qint64 rowid,
                         const PrintTarget& target, const QByteArray& form,
                         const OutputWait& wait = {});

// The account fields of record that fail their check, one line each
// ("\nKonto-Nr. des Empfängers: …"), as the reprint question adds them.
QString AccountProblemLines(const PaymentRecord& record);
