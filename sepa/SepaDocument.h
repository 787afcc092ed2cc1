#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

#include "SepaOrder.h"
#include "SepaText.h"

// What a SEPA file says beyond its transfers.
struct SepaFileOptions {
    QString initiator;          // the initiating party; empty: the first block's debtor
    bool batch_booking = true;  // BtchBookg: each block booked as one sum
    // The characters the bank takes: the German banks' set (umlauts, ß, &),
    // or only the basic Latin set, for a bank that takes no more.
    SepaCharset charset = SepaCharset::German;
    // The payer's address, written structured into every block's Dbtr.
    SepaAddress debtor_address;
};

// The transfers in payment blocks: one per debtor account and execution
// date, in the order their first transfer comes.
using SepaBlock = std::vector<SepaTransfer>;
std::vector<SepaBlock> SepaBlocks(const std::vector<SepaTransfer>& transfers);

// A message id no other file of this program has: "UEBERW-" with the time
// of creation and a random part, 30 characters.
QString NewSepaMessageId(const QDateTime& created);

// A block's PmtInfId: the message id with the block's number (from 1).
QString SepaPaymentInfoId(const QString& message_id, qsizetype block_number);
// A transfer's InstrId, unique to its journal entry: the message id's own
// part (time and random) with the transfer's place in the file (from 1), at
// most 35 characters.
QString SepaInstructionId(const QString& message_id, qsizetype place);

// The credit-transfer initiation (ISO 20022 pain.001.001.09) of blocks, in
// UTF-8, with the ids above; the counts and control sums are added up in
// whole cents.
QByteArray SepaDocument(const std::vector<SepaBlock>& blocks, const SepaFileOptions& options,
                        const QDateTime& created, const QString& message_id);
