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
// form. Nothing is printed unless the journal could be read and the entry
// begun. Failures of the output or the journal raise AppError.
// The caption of the question before a form with faults is printed.
inline const QString kFaultyFormCaption = QStringLiteral("Formular mit Mängeln");

class PrintCommand {
  public:
    PrintCommand(Dialogs& dialogs, Journal& journal) : dialogs_(dialogs), journal_(journal) {}

    // Prints record, row rowid of the table, at target. Returns what the
    // user is to be told afterwards: a warning instead of the form, or that
    // the form went out but its entry could not be marked done.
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
// output is opened (a journal that cannot take it raises, and nothing goes
// out), marked done once the output took the form whole, and removed when
// the print fails before any byte went out. A print failure raises AppError
// as SendForm does. Returns what kept the entry from being marked done
// (empty when nothing did); it then stays begun.
QString PrintWithJournal(Journal& journal, const PaymentRecord& record, qint64 rowid,
                         const PrintTarget& target, const QByteArray& form,
                         const OutputWait& wait = {});
// The same for the entry number, begun already.
QString SendWithEntry(Journal& journal, qint64 number, const QString& ident,
                      const PrintTarget& target, const QByteArray& form, const OutputWait& wait);

// The account fields of record that fail their check, one line each
// ("\nKonto-Nr. des Empfängers: …"), as the reprint question adds them.
QString AccountProblemLines(const PaymentRecord& record);
