// The npm package "sepa" (version 3) writing N credit transfers as a
// pain.001.001.09 document to FILE; prints its own milliseconds.
//   node write.js N FILE   (in a folder where "npm install sepa@3" was done)
const SEPA = require(require("path").join(process.cwd(), "node_modules", "sepa"));
const fs = require("fs");
const n = Number(process.argv[2]);
const started = process.hrtime.bigint();
const doc = new SEPA.Document("pain.001.001.09");
doc.grpHdr.id = "UEBERW-20261215104200-0000ABCD";
doc.grpHdr.created = new Date("2026-12-15T10:42:00");
doc.grpHdr.initiatorName = "Buero Nord";
const info = doc.createPaymentInfo();
info.requestedExecutionDate = new Date("2026-12-16");
info.debtorIBAN = "DE02120300000000202051";
info.debtorName = "Buero Nord";
doc.addPaymentInfo(info);
for (let i = 0; i < n; ++i) {
  const tx = info.createTransaction();
  tx.creditorName = "Empfaenger " + i;
  tx.creditorIBAN = "DE89370400440532013000";
  tx.creditorBIC = "COBADEFFXXX";
  tx.amount = 12 + i + 0.34;
  tx.remittanceInfo = "E2E-" + i + " Rechnung " + i;
  tx.end2endId = "E2E-" + i;
  info.addTransaction(tx);
}
fs.writeFileSync(process.argv[3], doc.toString());
console.log(Number(process.hrtime.bigint() - started) / 1e6);
