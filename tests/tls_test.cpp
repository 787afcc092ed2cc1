// A server on the network is reached encrypted and verified: a private
// PostgreSQL with TLS on 127.0.0.1, certificates made for the test with
// OpenSSL, and each way the check can fail refused with its own message.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AppError.h"
#include "PgStore.h"
#include "PrivatePostgres.h"
#include "Settings.h"
#include "Store.h"
#include "StoreJournal.h"
#include "TestSupport.h"

namespace {

// A loopback port nobody listens on now.
int FreePort() {
    // The listener lives just long enough to learn a port number from the system; closing it
    // leaves the port to the server started next.
    quint16 port = 0;
    ::close(LoopbackListener(1, &port));
    return port;
}

// Two authorities, and server certificates for localhost, for another name
// and long expired, made with the openssl command.
const char kMakeCertificates[] = R"(set -e
exec >/dev/null 2>&1
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 3650 -subj "/CN=Buero CA"
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca2.key -out ca2.crt -days 3650 -subj "/CN=Fremde CA"
for name in localhost falsch.example; do
  openssl req -newkey rsa:2048 -nodes -keyout $name.key -out $name.csr -subj "/CN=$name"
  printf "subjectAltName=DNS:$name" > $name.ext
  openssl x509 -req -in $name.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out $name.crt -days 365 -extfile $name.ext
done
cp localhost.key abgelaufen.key
printf "[ca]\ndefault_ca=d\n[d]\ndatabase=index.txt\nnew_certs_dir=.\ncertificate=ca.crt\nprivate_key=ca.key\nserial=serial\ndefault_md=sha256\npolicy=p\ncopy_extensions=copy\n[p]\ncommonName=supplied\n" > ca.cnf
touch index.txt; echo 01 > serial
openssl ca -batch -config ca.cnf -in localhost.csr -out abgelaufen.crt -startdate 20200101000000Z -enddate 20200201000000Z -extfile localhost.ext
)";

// Holds what the TLS tests share: one directory of certificates and one server, both made once for
// the suite. Each test first checks made_, then lets Serve choose the certificate shown and
// SetServerAuthorityFile the authority it is checked against. The certificate settings stay in the
// server from test to test, so a test that depends on them calls Serve itself; the authority is
// reset after each test.
class Tls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/ueberweis-tls-XXXXXX"));
        QProcess make;
        make.setWorkingDirectory(dir_->path());
        make.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QString::fromLatin1(kMakeCertificates)});
        make.waitForFinished(120000);
        // The script runs under set -e, so exit code 0 means that each openssl step went through,
        // not just the last one.
        made_ = make.exitCode() == 0;
        // The server reads its key as the postgres user, and only when no
        // one else may.
        QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther |
                                                QFile::ReadGroup | QFile::ExeGroup);
        // Only root may give files to another user. The directory itself keeps its owner; its read
        // and execute bits for others, set above, let the postgres user in.
        if (::geteuid() == 0) {
            if (const passwd* user = ::getpwnam("postgres")) {
                for (const QString& name : QDir(dir_->path()).entryList(QDir::Files)) {
                    const QByteArray path = QFile::encodeName(dir_->filePath(name));
                    [[maybe_unused]] const int ignored =
                        ::chown(path.constData(), user->pw_uid, user->pw_gid);
                }
            }
        }
        server_ = new PrivatePostgres(false, FreePort());
    }
    static void TearDownTestSuite() {
        // The server goes first, because its settings name certificate and key files inside the
        // directory.
        delete server_;
        delete dir_;
    }
    void TearDown() override { SetServerAuthorityFile(QString()); }

    // The server shows this certificate, with TLS on or off.
    void Serve(const QString& name, bool ssl = true) {
        // A failed ASSERT returns from Serve only, not from the test that called it.
        ASSERT_TRUE(server_->Running()) << server_->Failure().toStdString();
        // The name is the common stem of certificate and key: "abgelaufen" stands for
        // abgelaufen.crt and abgelaufen.key.
        const QString base = dir_->filePath(name);
        // PostgreSQL refuses ALTER SYSTEM inside a transaction block, and several statements sent
        // as one string count as one, so each setting is sent by itself. They are only stored at
        // first; the reload below puts them into effect.
        ASSERT_TRUE(server_->Sql(
            "postgres", QStringLiteral("ALTER SYSTEM SET ssl = %1").arg(ssl ? "on" : "off")));
        ASSERT_TRUE(server_->Sql(
            "postgres", QStringLiteral("ALTER SYSTEM SET ssl_cert_file = '%1.crt'").arg(base)));
        ASSERT_TRUE(server_->Sql(
            "postgres", QStringLiteral("ALTER SYSTEM SET ssl_key_file = '%1.key'").arg(base)));
        ASSERT_TRUE(server_->Sql("postgres", QStringLiteral("SELECT pg_reload_conf()")));
        ::usleep(300000);  // the reload is taken in by the postmaster on its own
    }
    QString Refusal(const QString& uri) {
        // Turns the outcome into text that can be compared: the message of the AppError, or an
        // empty string when the store opened. Other exceptions pass through and fail the test.
        try {
            OpenStore(uri);
        } catch (const AppError& error) {
            return error.Message();
        }
        return {};
    }

    // Fresh and empty for each test, unlike the static members below; it serves as a home
    // directory without settings.
    QTemporaryDir tmp_;
    static QTemporaryDir* dir_;
    static PrivatePostgres* server_;
    static bool made_;
};

QTemporaryDir* Tls::dir_ = nullptr;
PrivatePostgres* Tls::server_ = nullptr;
bool Tls::made_ = false;

TEST_F(Tls, AVerifiedConnectionCarriesTheTableAndTheJournal) {
    ASSERT_TRUE(made_);
    Serve("localhost");
    SetServerAuthorityFile(dir_->filePath("ca.crt"));
    const QString uri = server_->TcpUri("verifiziert");
    CreateServerStore(uri);
    std::unique_ptr<Store> store = OpenStore(uri);
    const qint64 rowid = store->Insert(MakeRecord(
        {"Abel", "DE89370400440532013000", "", "", "5,00", "", "", "", "", "16.12.26", "1"}));
    StoreJournal journal(*store);
    JournalEntry entry;
    entry.rowid = rowid;
    entry.ident = "1";
    journal.FinishPrint(journal.BeginPrint(entry));
    EXPECT_EQ(store->JournalEntries(std::nullopt).size(), 1u);
    // pg_stat_ssl has a row for each server process, with ssl true where the connection is
    // encrypted. The store is still open at this point, so its connection can be counted.
    EXPECT_EQ(server_->Query("verifiziert", "SELECT count(*) FROM pg_stat_ssl WHERE ssl"), "1");
    EXPECT_EQ(UnverifiedConnectionWarning(uri), QString());
}

TEST_F(Tls, TheCommandLineTakesTheAuthorityFromTheSettings) {
    ASSERT_TRUE(made_);
    Serve("localhost");
    const QString uri = server_->TcpUri("befehle");
    // This authority holds for the test's own process, which creates the store. The command
    // started below is another process and has to find its authority in Ueberw.Ini.
    SetServerAuthorityFile(dir_->filePath("ca.crt"));
    CreateServerStore(uri);
    QTemporaryDir config;
    QFile ini(config.filePath("Ueberw.Ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        QStringLiteral("[Datenbank]\nZertifikat=%1\n").arg(dir_->filePath("ca.crt")).toUtf8());
    ini.close();
    // The same command runs twice and differs only in its settings folder: the one with the
    // Ueberw.Ini written above must work, the empty one must be refused.
    for (const auto& [home, works] :
         {std::pair{config.path(), true}, std::pair{tmp_.path(), false}}) {
        QProcess db;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home);
        environment.insert("HOME", tmp_.path());  // no ~/.postgresql/root.crt either
        db.setProcessEnvironment(environment);
        db.setProcessChannelMode(QProcess::MergedChannels);
        db.start(QStringLiteral(UEBERWEIS_DB), {"protokoll", uri});
        db.waitForFinished(30000);
        const QString output = QString::fromUtf8(db.readAll());
        EXPECT_EQ(db.exitCode() == 0, works) << output.toStdString();
        if (!works) {
            EXPECT_TRUE(output.contains("Die Datei der Zertifizierungsstelle"))
                << output.toStdString();
        }
    }
}

TEST_F(Tls, EachFailedCheckIsRefusedWithWhatToChange) {
    ASSERT_TRUE(made_);
    const QString uri = server_->TcpUri("geprueft");
    // Each row departs in one point from the setup that works, which is localhost with TLS on and
    // ca.crt: another authority, a missing authority file, another name, a past end date, no TLS.
    // The expired certificate comes from the same request and authority as the one for localhost,
    // so only its dates can be the reason for the refusal.
    const struct {
        const char* certificate;
        bool ssl;
        const char* authority;
        const char* said;
    } cases[] = {
        {"localhost", true, "ca2.crt", "stammt nicht von der Zertifizierungsstelle"},
        {"localhost", true, "fehlt.crt", "Die Datei der Zertifizierungsstelle"},
        {"falsch.example", true, "ca.crt", "gilt nicht für den Namen „localhost“"},
        {"abgelaufen", true, "ca.crt", "ist abgelaufen"},
        {"localhost", false, "ca.crt", "verschlüsselt die Verbindung nicht"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.certificate);
        Serve(c.certificate, c.ssl);
        SetServerAuthorityFile(dir_->filePath(c.authority));
        const QString refused = Refusal(uri);
        EXPECT_TRUE(refused.contains(QString::fromUtf8(c.said))) << refused.toStdString();
        // What to change is named where it really is.
        EXPECT_TRUE(refused.contains(ShownSettingsFile()) || refused.contains("Verwalter"))
            << refused.toStdString();
    }
}

TEST_F(Tls, AnAddressMayWeakenItOnPurposeAndIsToldSo) {
    ASSERT_TRUE(made_);
    Serve("falsch.example");
    SetServerAuthorityFile(dir_->filePath("ca.crt"));
    // The certificate is made out to another name, which is refused by default, as the test above
    // shows. With sslmode=require the name is not compared, so the connection is made. TcpUri has
    // no query part yet, hence the "?"; the socket's Uri below already has one and takes "&".
    const QString weak = server_->TcpUri("schwach") + "?sslmode=require";
    CreateServerStore(weak);
    EXPECT_EQ(Refusal(weak), QString());
    // Opening raised nothing, so the missing check is reported by this separate warning, which
    // quotes the setting responsible.
    EXPECT_TRUE(UnverifiedConnectionWarning(weak).contains("wird nicht geprüft (sslmode=require"));
    // Only the network's connections are checked: the socket stays as it is.
    EXPECT_EQ(UnverifiedConnectionWarning(server_->Uri("schwach") + "&sslmode=disable"), QString());
    QString output;
    RunMerged(QStringLiteral(UEBERWEIS_DB), {"protokoll", weak}, &output);
    EXPECT_TRUE(output.contains("ueberweis-db: Warnung: Die Verbindung zum Datenbankserver"))
        << output.toStdString();
}

}  // namespace
