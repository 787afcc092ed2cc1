/*
 * Turns a payment record into what the journal keeps of it: a key that tells orders apart, or a
 * full entry laid over data about the output, such as its kind, destination and checksum.
 */
#include "RecordJournal.h"

#include "AccountCheck.h"
#include "JournalTexts.h"

JournalOrder OrderOf(const PaymentRecord& record, qint64 rowid) {
    return {record[PaymentField::Ident],    record[PaymentField::Betrag],
            record[PaymentField::Leer],     rowid,
            record[PaymentField::Emp_Name], CompactAccount(record[PaymentField::Emp_Konto])};
}

// output comes by value, so this copy is filled and the members not set here keep what the caller
// put in.
JournalEntry EntryFor(const PaymentRecord& record, qint64 rowid, JournalEntry output) {
    output.rowid = rowid;
    output.ident = record[PaymentField::Ident];
    output.name = record[PaymentField::Emp_Name];
    output.betrag = record[PaymentField::Betrag];
    output.leer = record[PaymentField::Leer];
    // As a statement writes it: the payee's IBAN without spaces.
    output.creditor_iban = CompactAccount(record[PaymentField::Emp_Konto]);
    // Kunden_Ref "R1" with an empty Zweck joins to "R1 " and is trimmed to "R1"; two empty fields
    // give an empty purpose.
    output.purpose =
        (record[PaymentField::Kunden_Ref] + u' ' + record[PaymentField::Zweck]).trimmed();
    return output;
}

JournalEntry MakeJournalEntry(const PaymentRecord& record, qint64 rowid, const QString& destination,
                              const QString& sha256) {
    return EntryFor(record, rowid, OutputEntry(OutputKind::Print, destination, sha256));
}
