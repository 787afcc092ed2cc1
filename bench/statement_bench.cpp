// A busy office's year of bank statements: 100,000 entries in 250 camt.053
// files, a third of them transfers the journal holds, read and matched by
// "ueberweis-db kontoauszug" on a fresh copy of the table each time, against
// "xmllint --stream --noout" only parsing the same files in the same run.
// "ratio" is ours over xmllint's (median of the repetitions), "peak_MB" our
// process's largest resident size.
// Run: build/bench/statement_bench --benchmark_repetitions=5

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "BenchTables.h"
#include "JournalTexts.h"
#include "Money.h"
#include "Store.h"
#include "StoreFile.h"

namespace {

// 250 files of 400 entries make the 100,000 entries; the running number n goes from 0 to 99,999.
constexpr int kFiles = 250;
constexpr int kEntriesPerFile = 400;
// The statements are for this account, and the table's only order carries it too.
const QString kAccount = QStringLiteral("DE02120300000000202051");
const QString kPayee = QStringLiteral("DE89370400440532013000");

QString Amount(qint64 cents) {
    return Money{cents}.DecimalText();
}

// The table with one order from the office's account and a journal of the
// transfers that went out, and the year's statements beside it.
struct Year {
    // Deletes itself with all the files when the Year is destroyed. The benchmark keeps its Year
    // static, so that is at program exit.
    QTemporaryDir dir;
    QString table;  // the template, copied before each reading
    QStringList files;

    // Builds journal and statements in one pass, so that both sides of a match come from the same
    // n. The store is a local of the constructor and is gone before the benchmark copies the
    // table's file.
    Year() {
        table = dir.filePath(QStringLiteral("vorlage"));
        CreateStore(table);
        std::unique_ptr<Store> store = OpenStore(table);
        PaymentRecord order;
        order[PaymentField::Emp_Name] = QStringLiteral("Empfänger");
        order[PaymentField::Konto] = kAccount;
        store->Insert(order);
        std::vector<JournalEntry> entries;
        // One entry serves as the pattern: each transfer copies it and sets only the fields that
        // differ from the pattern, so the output is described once.
        const JournalEntry output =
            OutputEntry(OutputKind::SepaFile, SepaDestination(QStringLiteral("/tmp/sepa.xml")),
                        QStringLiteral("ab"));
        // Counts on across the files and is not reset per file, which keeps ids and amounts unique
        // over the whole year.
        int n = 0;
        for (int f = 0; f < kFiles; ++f) {
            // The XML is joined as plain text without escaping, so values put in here must not
            // contain characters such as & or <.
            QByteArray xml =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document "
                "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08\"><BkToCstmrStmt>"
                "<GrpHdr><MsgId>STMT-" +
                QByteArray::number(f) +
                "</MsgId><CreDtTm>2026-12-17T18:00:00</CreDtTm></GrpHdr><Stmt><Id>" +
                QByteArray::number(f) + "</Id><Acct><Id><IBAN>" + kAccount.toUtf8() +
                "</IBAN></Id></Acct>\n";
            for (int e = 0; e < kEntriesPerFile; ++e, ++n) {
                // One cent more per entry: n = 0 gives 1000 cents (10.00 EUR), n = 99,999 gives
                // 100,999 cents (1,009.99 EUR). No two entries share an amount.
                const qint64 cents = 1000 + n;
                // The remainder by 3 picks the kind: 0 is a debit the journal holds (33,334 of
                // them), 1 a credit, 2 a debit that the journal does not know. As 400 leaves
                // remainder 1, the pattern shifts by one from file to file.
                const bool ours = n % 3 == 0;
                const bool credit = n % 3 == 1;
                const QByteArray id = QByteArray::number(n);
                if (ours) {
                    JournalEntry entry = output;
                    entry.ident = QString::number(n);
                    entry.name = QStringLiteral("Empfänger %1").arg(n);
                    entry.betrag = Money{cents}.FormText();
                    entry.leer = QStringLiteral("16.12.26");
                    // These ids must stay equal to InstrId and EndToEndId in the XML below.
                    // Entries that are not ours get "X-" there instead of "I-", and their "E-"
                    // number has no journal entry.
                    entry.instruction_id = QStringLiteral("I-%1").arg(n);
                    entry.end_to_end_id = QStringLiteral("E-%1").arg(n);
                    entry.payment_info_id = QStringLiteral("UEBERW-%1-1").arg(n);
                    entry.creditor_iban = kPayee;
                    entry.time_utc = QStringLiteral("2026-01-02T09:00:00Z");
                    entries.push_back(entry);
                }
                // The booking day is a single digit after the fixed "0": file 8 gives 2026-03-09,
                // file 9 starts again at 2026-03-01. The name is written "Empfaenger" here but
                // "Empfänger" in the journal, so the two are not equal as texts.
                xml += "<Ntry><Amt Ccy=\"EUR\">" + Amount(cents).toUtf8() + "</Amt><CdtDbtInd>" +
                       (credit ? "CRDT" : "DBIT") +
                       "</CdtDbtInd><Sts><Cd>BOOK</Cd></Sts><BookgDt><Dt>2026-03-0" +
                       QByteArray::number(1 + f % 9) +
                       "</Dt></BookgDt><ValDt><Dt>2026-03-01</Dt></ValDt><AcctSvcrRef>REF-" + id +
                       "</AcctSvcrRef><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>ICDT</Cd>"
                       "<SubFmlyCd>ESCT</SubFmlyCd></Fmly></Domn></BkTxCd><NtryDtls><TxDtls><Refs>"
                       "<InstrId>" +
                       (ours ? "I-" : "X-") + id + "</InstrId><EndToEndId>E-" + id +
                       "</EndToEndId></Refs><Amt Ccy=\"EUR\">" + Amount(cents).toUtf8() +
                       "</Amt><CdtDbtInd>DBIT</CdtDbtInd><RltdPties><Cdtr><Pty><Nm>Empfaenger " +
                       id + "</Nm></Pty></Cdtr><CdtrAcct><Id><IBAN>" + kPayee.toUtf8() +
                       "</IBAN></Id></CdtrAcct></RltdPties><RmtInf><Ustrd>Rechnung " + id +
                       " vom 01.03.2026</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>\n";
            }
            xml += "</Stmt></BkToCstmrStmt></Document>\n";
            // The number is padded to three digits, as in auszug-007.xml.
            const QString path =
                dir.filePath(QStringLiteral("auszug-%1.xml").arg(f, 3, 10, QChar(u'0')));
            // The file is closed, and its buffer written out, when it goes out of scope at the end
            // of each round.
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(xml);
            files << path;
        }
        // All transfers go into the journal in one call after the last file.
        store->AddToJournal(entries);
    }
};

void BM_StatementYear(benchmark::State& state) {
    // Built on the first call and shared by all repetitions; making the year costs no measured
    // time.
    static Year year;
    const QString copy = year.dir.filePath(QStringLiteral("tabelle"));
    double ours_total = 0;
    double floor_total = 0;
    double peak = 0;
    for (auto _ : state) {
        // The directory has to go first: QFile::copy does not overwrite an existing file, so the
        // reading would otherwise meet the journal as the last iteration left it.
        QDir(copy).removeRecursively();
        QDir().mkpath(copy);
        QFile::copy(StoreFilePath(year.table), StoreFilePath(copy));
        // Both programs get the same file list within one iteration, so a change in the machine's
        // speed tends to touch both.
        const Run ours = Measured(QStringLiteral(UEBERWEIS_DB),
                                  QStringList{QStringLiteral("kontoauszug"), copy} + year.files);
        const Run floor = Measured(
            QStringLiteral("/usr/bin/xmllint"),
            QStringList{QStringLiteral("--stream"), QStringLiteral("--noout")} + year.files);
        // Returns before the counters are set, as a failed run would distort the totals and the
        // ratio.
        if (ours.exit_code != 0 || floor.exit_code != 0) {
            state.SkipWithError("ueberweis-db or xmllint failed");
            return;
        }
        state.SetIterationTime(ours.seconds);
        ours_total += ours.seconds;
        floor_total += floor.seconds;
        peak = std::max(peak, ours.peak_mb);
    }
    // The ratio is of the sums, not a mean of ratios: 0.9, 1.0 and 1.1 s against three times 0.5 s
    // gives 3.0 / 1.5 = 2.
    state.counters["xmllint_ms"] = 1000 * floor_total / state.iterations();
    state.counters["ratio"] = ours_total / floor_total;
    state.counters["peak_MB"] = peak;
}
// With manual time only the seconds given to SetIterationTime count; copying the table and running
// xmllint stay out of the reported time.
BENCHMARK(BM_StatementYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
