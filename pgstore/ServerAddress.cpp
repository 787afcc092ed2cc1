/*
 * Reads what a PostgreSQL address says of itself: whether it holds a password, whether its ports
 * are numbers, whether it goes over the network, and how it may be shown. The facts come from
 * libpq's own parser, whose option array ends with an entry without a keyword; the shown form is
 * made from the text alone. The warning joins both: the facts decide whether there is one, and the
 * shown form goes into its message. The authority file's path is one setting for the whole
 * process.
 */
#include "ServerAddress.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <cstring>

bool HasPassword(const QString& uri) {
    char* parse_error = nullptr;
    PQconninfoOption* options = Pg().PQconninfoParse(uri.toUtf8().constData(), &parse_error);
    if (!options) {
        // Whatever hiding a password takes away was one.
        Pg().PQfreemem(parse_error);
        return ShownServerLocation(uri) != uri;
    }
    bool found = false;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        // An empty password parameter counts as none.
        if (std::strcmp(option->keyword, "password") == 0 && option->val && *option->val) {
            found = true;
        }
    }
    Pg().PQconninfoFree(options);
    return found;
}

bool PortsAreNumbers(const PQconninfoOption* options) {
    // The first port needs digits, later ones may be left empty: "5432,,5433" passes, "abc" and
    // "5432,x" do not.
    static const QRegularExpression ports(QStringLiteral("^[0-9]+(,[0-9]*)*$"));
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::strcmp(option->keyword, "port") == 0 && option->val && *option->val &&
            !ports.match(QString::fromUtf8(option->val)).hasMatch()) {
            return false;
        }
    }
    return true;
}

QString& ServerAuthorityFileSetting() {
    static QString path;
    return path;
}

// Null options give the defaults: no host, not on the network. The options stay the caller's to
// free.
ServerAddressFacts FactsOf(const PQconninfoOption* options) {
    ServerAddressFacts facts;
    QString hostaddr;
    for (const PQconninfoOption* o = options; o && o->keyword; ++o) {
        const QString value = o->val ? QString::fromUtf8(o->val) : QString();
        if (qstrcmp(o->keyword, "host") == 0) {
            facts.host = value;
        } else if (qstrcmp(o->keyword, "hostaddr") == 0) {
            hostaddr = value;
        } else if (qstrcmp(o->keyword, "sslmode") == 0) {
            facts.sslmode = value;
        }
    }
    // Several hosts may be listed; any on the network counts.
    for (const QString& host : facts.host.split(u',')) {
        // A leading / is a socket folder, a leading @ an abstract socket. "db1,/tmp" counts as
        // network because of db1, "/tmp" alone does not.
        facts.network =
            facts.network || (!host.isEmpty() && !host.startsWith(u'/') && !host.startsWith(u'@'));
    }
    // hostaddr holds a numeric IP address, so it means TCP even where host is empty.
    facts.network = facts.network || !hostaddr.isEmpty();
    return facts;
}

bool IsServerLocation(const QString& location) {
    return location.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           location.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

QString ShownServerLocation(const QString& uri) {
    QString shown = uri;
    shown.replace(QRegularExpression(QStringLiteral("^([a-z]+://[^/@?:]*):[^/@?]*@"),
                                     QRegularExpression::CaseInsensitiveOption),
                  QStringLiteral("\\1@"));
    // A parameter is left out by its name as libpq reads it: percent-encoded
    // letters decoded, any case.
    const qsizetype query = shown.indexOf(u'?');
    if (query < 0) {
        return shown;
    }
    QStringList kept;
    for (const QString& parameter : shown.mid(query + 1).split(u'&', Qt::SkipEmptyParts)) {
        // Decoding comes before the comparison, so "p%61ssword=x" is left out as well; the
        // parameters kept stay as they were written.
        const QString name = QUrl::fromPercentEncoding(parameter.section(u'=', 0, 0).toUtf8());
        if (name.trimmed().compare(QStringLiteral("password"), Qt::CaseInsensitive) != 0) {
            kept << parameter;
        }
    }
    return shown.left(query) + (kept.isEmpty() ? QString() : u'?' + kept.join(u'&'));
}

void SetServerAuthorityFile(const QString& path) {
    ServerAuthorityFileSetting() = path;
}

QString UnverifiedConnectionWarning(const QString& uri) {
    if (!IsServerLocation(uri)) {
        return {};
    }
    char* parse_error = nullptr;
    PQconninfoOption* options = Pg().PQconninfoParse(uri.toUtf8().constData(), &parse_error);
    if (!options) {
        Pg().PQfreemem(parse_error);
        return {};
    }
    const ServerAddressFacts facts = FactsOf(options);
    Pg().PQconninfoFree(options);
    // PQconninfoParse fills in no defaults, so an empty sslmode means that the address names none.
    // "sslmode=require" to a network host gives the warning, "sslmode=verify-full" does not.
    if (!facts.network || facts.sslmode.isEmpty() || facts.sslmode == u"verify-full") {
        return {};
    }
    return QStringLiteral(
               "Die Verbindung zum Datenbankserver %1 wird nicht geprüft "
               "(sslmode=%2 in der Anschrift): wer sich im Netz dazwischen stellt, "
               "kann Zahlungsdaten lesen oder ändern.")
        .arg(ShownServerLocation(uri), facts.sslmode);
}
