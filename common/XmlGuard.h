#pragma once

#include <QByteArray>
#include <QString>

// Why an XML document from outside (an invoice, a message of the bank) is
// not handed to libxml2 at all, or "" when it may be: one that is not UTF-8
// (a NUL byte shows it) could hide a DTD from this check, and a DTD could
// only reach out or blow its entities up. what names such documents as the
// user knows them, in the plural: "Rechnungen", "Meldungen der Bank".
QString HostileXmlRefusal(const QByteArray& xml, const QString& what);
// The refusal of a document with a DTD, for a parser that meets one anyway.
QString DtdRefusal(const QString& what);
