/*
 * Validates a payment document against an XML schema with libxml2 and turns the first complaint
 * into a German sentence. Schema() finds and parses the schema at the first check and keeps it for
 * the life of the program, so later checks share it. SepaSchemaProblem() streams the document
 * through a validator of its own, whose complaints go to a FirstError on the stack. An empty text
 * means that nothing was found, while a check that cannot be carried out at all raises AppError.
 */
#include "SepaSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <mutex>

#include "AppError.h"
#include "LibXml.h"

namespace {

const char kSchemaName[] = "pain.001.001.09.xsd";

// The first error libxml2 reports, with where it was.
struct FirstError {
    QString text;

    // Has the signature of libxml2's structured error callback; self is the FirstError registered
    // along with it, which must outlive the context that reports to it. Later errors are dropped,
    // as they are often only consequences of the first.
    static void Take(void* self, xmlError* error) {
        auto* first = static_cast<FirstError*>(self);
        if (!first->text.isEmpty() || !error) {
            return;
        }
        const QString message = QString::fromUtf8(error->message).trimmed();
        // libxml2's message names the element ("Element '{namespace}Nm': …");
        // the element goes first, libxml2's own words after it.
        static const QRegularExpression element(
            QStringLiteral("^Element '(?:\\{[^}]*\\})?([^']+)'"));
        const QRegularExpressionMatch named = element.match(message);
        // "Element '{urn:x}Nm': ..." yields "Nm", while a message of another form gives only its
        // line. The message is filled in last, so a "%1" inside it is not taken for a placeholder.
        first->text =
            named.hasMatch()
                ? QStringLiteral("Element %1 in Zeile %2 entspricht nicht dem Schema (%3)")
                      .arg(named.captured(1))
                      .arg(error->line)
                      .arg(message)
                : QStringLiteral("Zeile %1 entspricht nicht dem Schema (%2)")
                      .arg(error->line)
                      .arg(message);
    }
};

// Holds the function itself: it may run when the program ends, after the
// loaded functions' own record is gone.
struct SchemaDeleter {
    // Null only while no schema is held: unique_ptr does not call its deleter for a null pointer.
    decltype(&xmlSchemaFree) free = nullptr;
    void operator()(xmlSchema* schema) const { free(schema); }
};

// The parsed schema, read once.
xmlSchema* Schema() {
    static std::unique_ptr<xmlSchema, SchemaDeleter> schema;
    static std::mutex mutex;
    // Held through the whole parse, so that two threads checking at once do not both read the
    // schema. A failure leaves schema empty, and the next call tries again.
    const std::lock_guard lock(mutex);
    if (schema) {
        return schema.get();
    }
    const QString path = SepaSchemaPath();
    if (path.isEmpty()) {
        throw AppError(QStringLiteral("Das Schema %1 für SEPA-Dateien fehlt; das Programm ist "
                                      "nicht vollständig installiert.")
                           .arg(QString::fromLatin1(kSchemaName)));
    }
    const LibXmlApi& libxml = LibXml();
    xmlSchemaParserCtxt* parser =
        libxml.xmlSchemaNewParserCtxt(QFile::encodeName(path).constData());
    FirstError error;
    libxml.xmlSchemaSetParserStructuredErrors(parser, &FirstError::Take, &error);
    // The deleter is handed over together with the pointer, as a default one would hold no
    // function to free the schema with.
    schema = std::unique_ptr<xmlSchema, SchemaDeleter>(libxml.xmlSchemaParse(parser),
                                                       SchemaDeleter{libxml.xmlSchemaFree});
    // Freed before the result is looked at, so the throw below leaks nothing. The parsed schema
    // does not need its parser context any more.
    libxml.xmlSchemaFreeParserCtxt(parser);
    if (!schema) {
        throw AppError(QStringLiteral("Das Schema %1 für SEPA-Dateien lässt sich nicht lesen: %2")
                           .arg(QDir::toNativeSeparators(path), error.text));
    }
    return schema.get();
}

}  // namespace

QString SepaSchemaPath() {
    QStringList candidates;
    // The program's folder is known to Qt only once an application object exists; without one,
    // only the build tree is searched.
    if (QCoreApplication::instance()) {
        candidates << QDir(QCoreApplication::applicationDirPath())
                          .filePath(QStringLiteral("../share/ueberweis/") +
                                    QString::fromLatin1(kSchemaName));
    }
    candidates << QStringLiteral(UEBERWEIS_BUILD_SCHEMA);
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isFile()) {
            // The first candidate that is a file wins. The canonical path has ".." and symbolic
            // links resolved, so messages show the real place.
            return QFileInfo(candidate).canonicalFilePath();
        }
    }
    return {};
}

QString SepaSchemaProblem(const QByteArray& xml) {
    // Fetched before anything is allocated by hand: Schema() may raise, and then there is nothing
    // to free.
    xmlSchema* schema = Schema();
    const LibXmlApi& libxml = LibXml();
    FirstError error;
    // Checked as it is read, without building a tree of the document; never
    // reaching out to the network.
    xmlParserInputBuffer* input = libxml.xmlParserInputBufferCreateMem(
        xml.constData(), static_cast<int>(xml.size()), XML_CHAR_ENCODING_UTF8);
    if (!input) {
        throw AppError(QStringLiteral("Für die Prüfung der SEPA-Datei fehlt Speicher."));
    }
    xmlSchemaValidCtxt* validator = libxml.xmlSchemaNewValidCtxt(schema);
    libxml.xmlSchemaSetValidStructuredErrors(validator, &FirstError::Take, &error);
    libxml.xmlSchemaSetValidOptions(validator, 0);
    // Frees input, whatever the outcome.
    const int result =
        libxml.xmlSchemaValidateStream(validator, input, XML_CHAR_ENCODING_UTF8, nullptr, nullptr);
    libxml.xmlSchemaFreeValidCtxt(validator);
    // An empty return means valid, so a failure that libxml2 gave no message for needs a text of
    // its own.
    if (result != 0 && error.text.isEmpty()) {
        return QStringLiteral("Das Dokument entspricht nicht dem Schema.");
    }
    return error.text;
}
