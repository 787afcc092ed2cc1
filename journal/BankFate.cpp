/*
 * Turns a bank's notes on a payment into texts and back, and picks the one that counts from a
 * list. Notes on the name check are kept apart from those on the money: DecisiveNote skips them,
 * NewestNameCheck takes only them. NameCheckReason joins code and bank name into a reason that
 * NameCheckOf splits again, so the two must keep the same layout.
 */
#include "BankFate.h"

#include <QDate>

#include <array>
#include <utility>

#include "SepaReasons.h"

namespace {

// Read in both directions, so each text must be unique; once a text is changed, FateFromText no
// longer knows the old one.
const std::array<std::pair<FateKind, const char16_t*>, 5> kFateTexts = {{
    {FateKind::NameChecked, u"Namensprüfung"},
    {FateKind::Executed, u"ausgeführt"},
    {FateKind::Booked, u"gebucht"},
    {FateKind::Rejected, u"abgelehnt"},
    {FateKind::Returned, u"zurückgekommen"},
}};

}  // namespace

QString FateText(FateKind kind) {
    for (const auto& [k, text] : kFateTexts) {
        if (k == kind) {
            return QString::fromUtf16(text);
        }
    }
    return {};
}

std::optional<FateKind> FateFromText(const QString& text) {
    for (const auto& [kind, name] : kFateTexts) {
        if (text == QString::fromUtf16(name)) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<BankNote> DecisiveNote(const std::vector<BankNote>& notes) {
    std::optional<BankNote> decisive;
    for (const BankNote& note : notes) {
        if (note.kind == FateKind::NameChecked) {
            continue;  // about the name, not the money
        }
        // Kinds are compared by their enum value, so the order of FateKind is the ranking: a
        // higher kind wins even with an older date. The date decides only within one kind, and on
        // a tie the earlier entry stays.
        if (!decisive || note.kind > decisive->kind ||
            (note.kind == decisive->kind && note.date > decisive->date)) {
            decisive = note;
        }
    }
    return decisive;
}

std::optional<NameCheck> NameCheckOfCode(const QString& code) {
    if (code == u"RCVC") {
        return NameCheck::Match;
    }
    if (code == u"RVMC") {
        return NameCheck::CloseMatch;
    }
    if (code == u"RVNM") {
        return NameCheck::NoMatch;
    }
    if (code == u"RVNA") {
        return NameCheck::NotPossible;
    }
    return std::nullopt;
}

std::optional<NameCheckNote> NameCheckOf(const BankNote& note) {
    if (note.kind != FateKind::NameChecked) {
        return std::nullopt;
    }
    // The reason is a code of four letters, a space and perhaps the bank's name: "RVMC Muster
    // GmbH" gives CloseMatch and "Muster GmbH", a bare "RCVC" an empty name.
    const std::optional<NameCheck> result = NameCheckOfCode(note.reason.left(4));
    if (!result) {
        return std::nullopt;
    }
    return NameCheckNote{*result, note.reason.mid(5).trimmed()};
}

QString NameCheckReason(const QString& code, const QString& bank_name) {
    return bank_name.trimmed().isEmpty() ? code : code + u' ' + bank_name.simplified();
}

QString ShownNameCheck(const NameCheckNote& check) {
    switch (check.result) {
        case NameCheck::Match:
            return QStringLiteral("Name passt");
        case NameCheck::CloseMatch:
            return check.bank_name.isEmpty()
                       ? QStringLiteral("Name passt fast")
                       : QStringLiteral("Name passt fast – die Bank kennt „%1“")
                             .arg(check.bank_name);
        case NameCheck::NoMatch:
            return QStringLiteral("Name passt nicht");
        case NameCheck::NotPossible:
            // Leaves the switch for the text below, which also serves any value without a case.
            break;
    }
    return QStringLiteral("Name nicht prüfbar");
}

std::optional<BankNote> NewestNameCheck(const std::vector<BankNote>& notes) {
    std::optional<BankNote> newest;
    for (const BankNote& note : notes) {
        // With equal dates the later entry wins, unlike in DecisiveNote.
        if (note.kind == FateKind::NameChecked && (!newest || note.date >= newest->date)) {
            newest = note;
        }
    }
    return newest;
}

QString ShownIsoDay(const QString& iso) {
    const QDate date = QDate::fromString(iso, Qt::ISODate);
    // A text that is no ISO date is shown as it stands instead of vanishing; "2024-03-07" becomes
    // "07.03.2024".
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : iso;
}

QString ShownFateDate(const BankNote& note) {
    return ShownIsoDay(note.date);
}

QString ShownFate(const BankNote& note) {
    QString shown = FateText(note.kind) + u' ' + ShownFateDate(note);
    if (!note.reason.isEmpty()) {
        shown += QStringLiteral(": ") + SepaReasonText(note.reason);
    }
    return shown;
}
