#include "BankFate.h"

#include <QDate>

#include <array>
#include <utility>

#include "SepaReasons.h"

namespace {

const std::array<std::pair<FateKind, const char16_t*>, 4> kFateTexts = {{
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
        if (!decisive || note.kind > decisive->kind ||
            (note.kind == decisive->kind && note.date > decisive->date)) {
            decisive = note;
        }
    }
    return decisive;
}

QString ShownIsoDay(const QString& iso) {
    const QDate date = QDate::fromString(iso, Qt::ISODate);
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
