#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The most a single message of the bank may hold, unpacked, and all the
// messages of one ZIP file together: a year of statements is a few MB.
inline constexpr qint64 kMostBankMessageBytes = 64LL * 1024 * 1024;
inline constexpr qint64 kMostZipBytes = 512LL * 1024 * 1024;
inline constexpr int kMostZipMembers = 10000;

// One message of the bank as it came: an XML file, or a file in a ZIP file.
struct BankDocument {
    QString name;  // "auszug.xml", or "kontoauszuege.zip: 2026-12-17.xml"
    QByteArray bytes;
    // Why it cannot be read (then bytes is empty), as it follows "Sie ":
    // "ist selbst eine ZIP-Datei; …", "lässt sich nicht auspacken".
    QString refusal;
};

// The messages in the file at path: the file itself, or each file in it
// when it is a ZIP file. The sizes above are kept whatever a ZIP file says
// of itself. A file that cannot be read at all raises AppError.
std::vector<BankDocument> ReadBankDocuments(const QString& path);
