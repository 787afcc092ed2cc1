/*
 * Reads a file of the bank into documents in memory: the file itself, or each file within a ZIP
 * file. ReadBankDocuments looks at the first bytes and hands archives to ZipMembers, which unpacks
 * them through libzip functions looked up at run time. Trouble with one member becomes that
 * document's refusal and the others are still read, while trouble with the archive as a whole
 * raises AppError.
 */
#include "BankFiles.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include "AppError.h"
#include "RegularFile.h"
#include "RuntimeLibrary.h"

namespace {

// libzip, loaded when the first ZIP file is opened.
#define UEBERWEIS_ZIP_FUNCTIONS(X) \
    X(zip_source_buffer_create)    \
    X(zip_source_free)             \
    X(zip_open_from_source)        \
    X(zip_discard)                 \
    X(zip_get_num_entries)         \
    X(zip_get_name)                \
    X(zip_fopen_index)             \
    X(zip_fread)                   \
    X(zip_fclose)                  \
    X(zip_error_init)              \
    X(zip_error_fini)              \
    X(zip_file_strerror)

// The list above makes the slots here and the lookups in LoadZip, so a function added to it
// reaches both.
struct ZipApi {
    UEBERWEIS_ZIP_FUNCTIONS(UEBERWEIS_FUNCTION_SLOT)
};

ZipApi LoadZip() {
    RuntimeLibrary library("libzip.so.4",
                           QStringLiteral("Für ZIP-Dateien der Bank fehlt die Bibliothek libzip "
                                          "(Paket libzip4)."));
    ZipApi api{};
    UEBERWEIS_ZIP_FUNCTIONS(UEBERWEIS_TAKE_FUNCTION)
    library.RequireAll(QStringLiteral("Die Bibliothek libzip ist zu alt für ZIP-Dateien."));
    return api;
}

// The first signature opens a member's header, as ordinary archives begin; the second is the end
// record, with which an archive without members begins.
bool IsZip(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") || bytes.startsWith("PK\x05\x06");
}

QString TooLarge(qint64 most) {
    return QStringLiteral(
               "ist größer als %1 (ausgepackt); so große Meldungen der Bank werden nicht "
               "gelesen")
        .arg(ByteSizeText(most));
}

// The files in the ZIP file zip, each read up to the limits above, never
// trusting the sizes the ZIP file states.
std::vector<BankDocument> ZipMembers(const QString& shown, const QByteArray& zip) {
    const ZipApi& api = LoadOnce(&LoadZip);
    zip_error_t error;
    api.zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from zip's memory, so zip must
    // outlive the archive.
    zip_source_t* source = api.zip_source_buffer_create(
        zip.constData(), static_cast<zip_uint64_t>(zip.size()), 0, &error);
    zip_t* archive =
        source ? api.zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        // An opened archive takes the source over; only after a failed opening does it still
        // belong to this function.
        if (source) {
            api.zip_source_free(source);
        }
        api.zip_error_fini(&error);
        throw AppError(QStringLiteral("%1: Sie ist keine lesbare ZIP-Datei (beschädigt oder "
                                      "unvollständig).")
                           .arg(shown));
    }
    api.zip_error_fini(&error);
    // Closes the archive on every way out, including the exceptions thrown below. Discarding
    // writes nothing back.
    struct Close {
        const ZipApi& api;
        zip_t* archive;
        ~Close() { api.zip_discard(archive); }
    } close{api, archive};

    std::vector<BankDocument> documents;
    const zip_int64_t count = api.zip_get_num_entries(archive, 0);
    if (count > kMostZipMembers) {
        throw AppError(QStringLiteral("%1: Die ZIP-Datei enthält %2 Dateien; gelesen werden "
                                      "höchstens %3.")
                           .arg(shown)
                           .arg(count)
                           .arg(kMostZipMembers));
    }
    // Counts what is really unpacked from all members together, refused ones included.
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw_name = api.zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        // A member without a readable name is called by its place, counted from 1.
        const QString name = raw_name ? QString::fromUtf8(raw_name) : QString::number(i + 1);
        if (name.endsWith(u'/')) {
            continue;  // a folder
        }
        BankDocument document{shown + QStringLiteral(": ") + name, {}, {}};
        zip_file_t* file = api.zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) {
            document.refusal = QStringLiteral("lässt sich nicht auspacken");
            documents.push_back(document);
            continue;
        }
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const zip_int64_t read = api.zip_fread(file, buffer, sizeof buffer);
            if (read < 0) {
                document.refusal = QStringLiteral("lässt sich nicht auspacken: %1")
                                       .arg(QString::fromUtf8(api.zip_file_strerror(file)));
                break;
            }
            if (read == 0) {
                break;
            }
            total += read;
            // Tested before the append, so bytes never grows past the limit. A member of exactly
            // 67108864 bytes (64 MiB) is still taken, one byte more refuses it.
            if (bytes.size() + read > kMostBankMessageBytes) {
                document.refusal = TooLarge(kMostBankMessageBytes);
                break;
            }
            // Leaves the loop without throwing here, so that the member is closed first; the test
            // after zip_fclose then raises the error.
            if (total > kMostZipBytes) {
                break;
            }
            bytes.append(buffer, static_cast<qsizetype>(read));
        }
        api.zip_fclose(file);
        if (total > kMostZipBytes) {
            throw AppError(QStringLiteral("%1: Die ZIP-Datei packt sich zu mehr als %2 aus; sie "
                                          "wird nicht gelesen.")
                               .arg(shown, ByteSizeText(kMostZipBytes)));
        }
        // Archives are not unpacked within archives. An earlier refusal is kept, as it names the
        // real reason.
        if (document.refusal.isEmpty() && IsZip(bytes)) {
            document.refusal = QStringLiteral("ist selbst eine ZIP-Datei; bitte zuerst auspacken");
        }
        // What was unpacked before a refusal is dropped, so a document has either bytes or a
        // refusal, never both.
        if (document.refusal.isEmpty()) {
            document.bytes = std::move(bytes);
        }
        documents.push_back(std::move(document));
    }
    return documents;
}

}  // namespace

std::vector<BankDocument> ReadBankDocuments(const QString& path) {
    const QString shown = QFileInfo(path).fileName();
    // Whether it is a ZIP file shows only in the content, so reading gets the larger limit. The
    // smaller one for a single message follows below: a plain file of 100 MiB is refused there, a
    // ZIP file of that size goes on to ZipMembers.
    QByteArray bytes = ReadRegularFile(path, kMostZipBytes, QStringLiteral("Die Datei"));
    if (IsZip(bytes)) {
        return ZipMembers(shown, bytes);
    }
    if (bytes.size() > kMostBankMessageBytes) {
        return {{shown, {}, TooLarge(kMostBankMessageBytes)}};
    }
    return {{shown, std::move(bytes), {}}};
}
