#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include "AppError.h"
#include "CupsApi.h"
#include "JournalTexts.h"
#include "MemoryJournal.h"
#include "PaymentForm.h"
#include "PaymentRecord.h"
#include "PrintCommand.h"
#include "PrintJob.h"
#include "PrintJournal.h"
#include "PrintQueue.h"
#include "PrivateCups.h"
#include "RecordJournal.h"
#include "Settings.h"
#include "TestSupport.h"

namespace {

// Jobs the scheduler has for queue, finished ones included.
int JobsOf(const QString& queue) {
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    return count;
}

class PrintQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(cups_.Running()) << "cupsd did not start";
        ASSERT_TRUE(cups_.Admin(
            QStringLiteral("lpadmin"),
            {"-p", "Nadel", "-E", "-v",
             QStringLiteral("socket://127.0.0.1:%1").arg(printer_.Port()), "-m", "raw"}));
    }

    const PaymentRecord order_ =
        MakeRecord({"Müller GmbH", "1234567890", "37040044", "Commerzbank Köln", "1234,56", "R-17",
                    "Rechnung", "Straßenbau Ost", "9876543", "15.12.26", "17"});
    ListeningPrinter printer_;
    PrivateCups cups_;
};

// The form reaches the printer through a raw queue exactly as built.
TEST_F(PrintQueueTest, AFormArrivesByteForByte) {
    const PrintTarget target = ResolvePrintTarget(QStringLiteral("Nadel"));
    ASSERT_TRUE(target.queue);
    EXPECT_FALSE(PrintJob(order_, target));
    EXPECT_EQ(printer_.WaitForJob(20000), PaymentFormBytes(order_));
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Nadel", 0, CUPS_WHICHJOBS_ALL);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(jobs[0].title, "Auszahlungsanordnung 17");
    cupsFreeJobs(count, jobs);
}

// Which target a setting names follows from its spelling alone, with or
// without a print service: a plain word never becomes a file.
TEST(PrintTargetTest, SettingsNameQueuesDevicesAndFilesByTheirSpelling) {
    struct Case {
        const char* setting;
        bool queue;
        const char* name;
        int port = 0;
    };
    const Case cases[] = {
        {"socket://drucker", false, "drucker", 9100},
        {"socket://192.168.1.20:9101", false, "192.168.1.20", 9101},
        {"SOCKET://[::1]:9100", false, "::1", 9100},
        {"socket://", false, "", 9100},
        {"\\\\BUERO-PC\\Nadel", true, "Nadel"},
        {"\\\\server\\Fehlt", true, "Fehlt"},
        {"Nadel", true, "Nadel"},
        {"Nadl", true, "Nadl"},
        {"drucker", true, "drucker"},
        {"drucker.prn", false, "drucker.prn"},
        {"./Nadel", false, "./Nadel"},
        {"C:\\drucker.prn", false, "C:\\drucker.prn"},
        {"lpt1", false, "/dev/lp0"},
        {"LPT3:", false, "/dev/lp2"},
        {"PRN", false, "/dev/lp0"},
        {"prn:", false, "/dev/lp0"},
        {"/dev/usb/lp0", false, "/dev/usb/lp0"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        const PrintTarget target = ResolvePrintTarget(QString::fromLatin1(c.setting));
        EXPECT_EQ(target.queue, c.queue) << c.setting;
        EXPECT_EQ(target.name, QString::fromLatin1(c.name)) << c.setting;
        EXPECT_EQ(target.port, c.port) << c.setting;
    }
    EXPECT_EQ(ResolvePrintTarget(QStringLiteral("socket://[::1]:9100")).HostAndPort(),
              QStringLiteral("[::1]:9100"));
}

// A print service that stops answering holds no command for long: the
// window's note may give up at once, and without it the job is given up
// after the limit. Nothing is printed, and the program says why.
TEST_F(PrintQueueTest, AFrozenPrintServiceIsGivenUp) {
    cups_.Freeze();
    struct Thaw {
        PrivateCups& cups;
        ~Thaw() { cups.Thaw(); }
    } thaw{cups_};
    std::vector<int> asked_at;
    QElapsedTimer timer;
    timer.start();
    const QString cancelled = ErrorOf([&] {
        SendToQueue(QStringLiteral("Nadel"), QStringLiteral("Auszahlungsanordnung 17"), "Form\f",
                    [&asked_at](int waited_ms) {
                        asked_at.push_back(waited_ms);
                        return waited_ms < 1000;
                    });
    });
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_EQ(cancelled, QStringLiteral("Das Warten auf den Druckdienst (CUPS) wurde abgebrochen; "
                                        "in die Warteschlange „Nadel“ wurde nichts gedruckt."));
    ASSERT_FALSE(asked_at.empty());
    EXPECT_GE(asked_at.front(), 500);

    timer.restart();
    const QString silent = ErrorOf([&] {
        SendToQueue(QStringLiteral("Nadel"), QStringLiteral("Auszahlungsanordnung 17"), "Form\f",
                    {},
                    /*limit_ms=*/2000);
    });
    EXPECT_LT(timer.elapsed(), 8000);
    EXPECT_TRUE(
        silent.startsWith(QStringLiteral("Der Druckdienst (CUPS) antwortet seit 2 Sekunden "
                                         "nicht; in die Warteschlange „Nadel“ wurde "
                                         "nichts gedruckt.")))
        << silent.toStdString();
    // The queues named in messages are not worth a long wait either.
    timer.restart();
    PrintQueueNames();
    EXPECT_LT(timer.elapsed(), 6000);
    // Once the service answers again it finds nothing to print: the
    // requests it had not answered were taken back.
    cups_.Thaw();
    EXPECT_TRUE(printer_.WaitForJob(3000).isEmpty());
    EXPECT_EQ(JobsOf(QStringLiteral("Nadel")), 0);
}

// The scheduler that freezes once it has the form's data (set by the test).
PrivateCups* freeze_after_data = nullptr;
decltype(CupsApi::cupsWriteRequestData) real_write_request_data = nullptr;

http_status_t WriteThenFreeze(http_t* http, const char* buffer, size_t length) {
    const http_status_t status = real_write_request_data(http, buffer, length);
    freeze_after_data->Freeze();
    return status;
}

// A print service that stalls after it took the form may still print it:
// the journal entry stays "begonnen", so the next print of the order asks.
// (It was taken back before, as if nothing had gone out.)
TEST_F(PrintQueueTest, AFormTheServiceTookStaysBegunWhateverFailsAfter) {
    auto& cups = const_cast<CupsApi&>(Cups());
    real_write_request_data = cups.cupsWriteRequestData;
    freeze_after_data = &cups_;
    cups.cupsWriteRequestData = &WriteThenFreeze;
    struct Restore {
        CupsApi& cups;
        PrivateCups& scheduler;
        ~Restore() {
            cups.cupsWriteRequestData = real_write_request_data;
            scheduler.Thaw();
        }
    } restore{cups, cups_};

    MemoryJournal journal;
    const QString error = ErrorOf([&] {
        PrintWithJournal(journal, order_, 4, PrintTarget::Queue("Nadel"), PaymentFormBytes(order_),
                         [](int waited_ms) { return waited_ms < 1000; });
    });
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("Der Druckdienst (CUPS) hat das Formular "
                                        "angenommen, den Druck aber nicht bestätigt")))
        << error.toStdString();
    ASSERT_EQ(journal.entries.size(), 1u);
    EXPECT_FALSE(journal.entries[0].finished);
    EXPECT_TRUE(ReprintQuestion(OrderOf(order_), journal.entries[0])
                    .contains(QStringLiteral("möglicherweise gedruckt")));
}

// Every refusal says what is wrong and what to do, and nothing prints.
TEST_F(PrintQueueTest, RefusalsNameTheQueueAndPrintNothing) {
    const QString unknown = ErrorOf([&] { PrintJob(order_, PrintTarget::Queue("Fehlt")); });
    EXPECT_TRUE(
        unknown.startsWith(QStringLiteral("Die Druckerwarteschlange „Fehlt“ gibt es beim "
                                          "Druckdienst nicht. Vorhandene "
                                          "Warteschlangen: Nadel.")))
        << unknown.toStdString();

    ASSERT_TRUE(cups_.Admin(QStringLiteral("cupsdisable"), {"Nadel"}));
    EXPECT_EQ(ErrorOf([&] { PrintJob(order_, PrintTarget::Queue("Nadel")); }),
              QStringLiteral("Die Druckerwarteschlange „Nadel“ ist angehalten. Bitte sie freigeben "
                             "(als root: cupsenable Nadel) und erneut drucken."));
    ASSERT_TRUE(cups_.Admin(QStringLiteral("cupsenable"), {"Nadel"}));

    ASSERT_TRUE(cups_.Admin(QStringLiteral("cupsreject"), {"Nadel"}));
    EXPECT_EQ(ErrorOf([&] { PrintJob(order_, PrintTarget::Queue("Nadel")); }),
              QStringLiteral("Die Druckerwarteschlange „Nadel“ nimmt keine Aufträge an. Bitte sie "
                             "freigeben (als root: cupsaccept Nadel) und erneut drucken."));
    EXPECT_EQ(JobsOf(QStringLiteral("Nadel")), 0);

    // A port that is not there names what there is instead.
    const QString missing = ErrorOf([&] { PrintJob(order_, PrintTarget("/dev/lp9")); });
    EXPECT_TRUE(missing.startsWith(
        QStringLiteral("E/A-Fehler 2: Den Druckeranschluss /dev/lp9 gibt es an diesem Rechner "
                       "nicht.")))
        << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("Warteschlangen des Druckdienstes: Nadel.")))
        << missing.toStdString();
    // It names the settings file where it really is, and the dialog that changes it.
    EXPECT_TRUE(missing.contains(ShownSettingsFile() + QStringLiteral(" unter [Drucker]")))
        << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("Einstellungen (Alt+O)")));
    EXPECT_TRUE(ShownSettingsFile().endsWith(QStringLiteral("/Ueberw.Ini")));

    // A typo is no file either: the message names the queues there are.
    const QString typo = ErrorOf([&] { PrintJob(order_, ResolvePrintTarget("Nadl")); });
    EXPECT_TRUE(typo.startsWith(
        QStringLiteral("Die Druckerwarteschlange „Nadl“ gibt es beim Druckdienst nicht. Vorhandene "
                       "Warteschlangen: Nadel.")))
        << typo.toStdString();

    cups_.Stop();
    const QString stopped = ErrorOf([&] { PrintJob(order_, ResolvePrintTarget("Nadel")); });
    EXPECT_TRUE(stopped.startsWith(
        QStringLiteral("Der Druckdienst (CUPS) läuft nicht; in die Warteschlange „Nadel“ "
                       "kann nicht gedruckt werden. Bitte ihn starten (als root: systemctl "
                       "start cups). (Ein Druckerschnitt ohne Punkt")))
        << stopped.toStdString();
    EXPECT_TRUE(printer_.Received().isEmpty());
    EXPECT_FALSE(QFile::exists(QStringLiteral("Nadel")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("Nadl")));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
