/*
 * Checks raw XML bytes before parsing and words the refusal.
 */
#include "XmlGuard.h"

QString HostileXmlRefusal(const QByteArray& xml, const QString& what) {
    // Comes first because UTF-16 puts zero bytes between the letters, where the search for
    // "<!DOCTYPE" finds nothing.
    if (xml.contains('\0')) {
        return QStringLiteral("Sie ist kein XML in UTF-8, wie es %1 sind.").arg(what);
    }
    if (xml.contains("<!DOCTYPE")) {
        return DtdRefusal(what);
    }
    return {};
}

QString DtdRefusal(const QString& what) {
    return QStringLiteral(
               "Sie enthält eine DTD (<!DOCTYPE …>); %1 haben keine, sie wird nicht gelesen.")
        .arg(what);
}
