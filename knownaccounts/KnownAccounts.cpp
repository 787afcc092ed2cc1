/*
 * Compares an order's payee and account with the payments in the journal and words the result for
 * the user. AccountNewsOf does the look-up and sorts the rows; the question, the note and the
 * short reason are built from the AccountNews it returns and ask the journal nothing more. The
 * small helpers above them shape accounts, counts and days alike in these texts.
 */
#include "KnownAccounts.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

#include "AccountCheck.h"
#include "CountText.h"
#include "PayeeKey.h"
#include "QuotedText.h"

namespace {

QString LastDay(const PaidAccount& paid) {
    const QDateTime time = QDateTime::fromString(paid.last_utc, Qt::ISODate);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy"))
                          : paid.last_utc;
}

QString Payments(int count) {
    return CountText(count, QStringLiteral("Zahlung"), QStringLiteral("Zahlungen"));
}

// "DE12 3456 …, 7 Zahlungen, zuletzt am 03.11.2026 (von der Bank gebucht)"
QString PaidText(const PaidAccount& paid) {
    return QStringLiteral("%1, %2, zuletzt am %3%4")
        .arg(ShownAccount(paid.account), Payments(paid.outputs), LastDay(paid),
             paid.booked ? QStringLiteral(" (von der Bank gebucht)") : QString());
}

QStringList PaidTexts(const std::vector<PaidAccount>& accounts) {
    QStringList texts;
    for (const PaidAccount& paid : accounts) {
        texts << PaidText(paid);
    }
    return texts;
}

}  // namespace

// mid() cuts the last group short by itself, so DE12345678 becomes "DE12 3456 78"; an empty
// account stays empty.
QString ShownAccount(const QString& compact) {
    QString shown;
    for (qsizetype i = 0; i < compact.size(); i += 4) {
        if (!shown.isEmpty()) {
            shown += u' ';
        }
        shown += compact.mid(i, 4);
    }
    return shown;
}

AccountNews AccountNewsOf(Journal& journal, const QString& name, const QString& account) {
    AccountNews news;
    news.name = name.trimmed();
    news.account = CompactAccount(account);
    const QString key = PayeeKey(name);
    // Without a key or an account there is nothing to compare; known stays false and both lists
    // empty, so NewForKnownPayee() is false and no question follows.
    if (key.isEmpty() || news.account.isEmpty()) {
        return news;
    }
    // Each row goes to one place at most. For payee K and account A, a row K/A sets known, K/B
    // goes to payee_accounts, L/A to account_payees, and a row matching neither is dropped.
    for (const PaidAccount& paid : journal.PaidAccounts(key, news.account)) {
        const bool same_payee = paid.payee_key == key;
        const bool same_account = paid.account == news.account;
        if (same_payee && same_account) {
            // One such row is enough to silence the warning: a payee paid to both A and B may be
            // paid to either without a question.
            news.known = true;
        } else if (same_payee) {
            news.payee_accounts.push_back(paid);
        } else if (same_account) {
            news.account_payees.push_back(paid);
        }
    }
    // The newest first: the account the office paid last is the one to call about.
    const auto newest = [](const PaidAccount& a, const PaidAccount& b) {
        // The times are compared as text, which gives the order in time only while they share one
        // ISO format and zone.
        return a.last_utc > b.last_utc;
    };
    std::sort(news.payee_accounts.begin(), news.payee_accounts.end(), newest);
    std::sort(news.account_payees.begin(), news.account_payees.end(), newest);
    return news;
}

// Meant for news where NewForKnownPayee() holds; with no earlier accounts the text after "bisher"
// would be empty.
QString NewAccountQuestion(const AccountNews& news) {
    return QStringLiteral(
               "Neue Bankverbindung für „%1“: bisher %2. Wurde die neue "
               "Bankverbindung %3 auf einem bekannten Weg bestätigt (z. B. Rückruf "
               "unter der bekannten Nummer)?")
        .arg(QuotedText(news.name), PaidTexts(news.payee_accounts).join(QStringLiteral("; ")),
             ShownAccount(news.account));
}

// The two parts are independent: an account new for its payee may also have been paid to others,
// and then both are listed.
QString AccountNewsNote(const AccountNews& news) {
    QStringList lines;
    if (news.NewForKnownPayee()) {
        lines << QStringLiteral(
                     "Neue Bankverbindung: „%1“ wurde bisher auf ein anderes Konto "
                     "bezahlt:")
                     .arg(QuotedText(news.name));
        for (const QString& text : PaidTexts(news.payee_accounts)) {
            lines << QStringLiteral("– ") + text;
        }
        lines << QStringLiteral(
            "Vor der Ausgabe bitte auf einem bekannten Weg bestätigen "
            "lassen (z. B. Rückruf unter der bekannten Nummer).");
    }
    if (!news.account_payees.empty()) {
        lines << QStringLiteral("Dieses Konto wurde schon an Empfänger anderen Namens bezahlt:");
        for (const PaidAccount& paid : news.account_payees) {
            lines << QStringLiteral("– „%1“: %2, zuletzt am %3")
                         .arg(QuotedText(paid.name), Payments(paid.outputs), LastDay(paid));
        }
    }
    return lines.join(u'\n');
}

QString NewAccountReason(const AccountNews& news) {
    QStringList known;
    for (const PaidAccount& paid : news.payee_accounts) {
        known << ShownAccount(paid.account);
    }
    return QStringLiteral("neue Bankverbindung %1 (bisher %2)")
        .arg(ShownAccount(news.account), known.join(QStringLiteral(", ")));
}
