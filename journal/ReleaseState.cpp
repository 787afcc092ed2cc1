/*
 * Words how an order stands with its release, as a refusal before an output and as a short state
 * for lists. ReleaseRefusal picks the kind of refusal from the state and fills the pattern that
 * ReleaseRefusalPattern gives for it. ShownRelease tests the same fields in the same order, so
 * both tell the same story.
 */
#include "ReleaseState.h"

QString ReleaseRefusalPattern(ReleaseRefusalKind kind) {
    switch (kind) {
        case ReleaseRefusalKind::UsedUp:
            return QStringLiteral(
                "Die Freigabe der Anordnung (Ident %1) ist mit einer Ausgabe verbraucht; für "
                "eine weitere Ausgabe muss sie neu freigegeben werden.");
        case ReleaseRefusalKind::ChangedSince:
            return QStringLiteral(
                "Die Anordnung (Ident %1) wurde nach ihrer Freigabe geändert und muss neu "
                "freigegeben werden%2.");
        // Leaves the switch for the return below, which thereby also ends the function for a value
        // outside the enum.
        case ReleaseRefusalKind::NotReleased:
            break;
    }
    // Only the role is to be filled in now. The single arg call puts "%1" and "%2" back as
    // themselves, and they stay open for ident and editor.
    return QStringLiteral(
               "Die Anordnung (Ident %1) ist nicht freigegeben. Freigeben darf, wer die Rolle "
               "%3 hat und sie nicht zuletzt selbst geändert hat%2.")
        .arg(QStringLiteral("%1"), QStringLiteral("%2"), kReleaseRole);
}

QString ReleaseRefusal(const QString& ident, const ReleaseState& state) {
    if (state.AllowsOutput()) {
        return {};
    }
    const QString entered =
        state.entered_by.isEmpty()
            ? QString()
            : QStringLiteral(" (zuletzt geändert von %1)").arg(state.entered_by);
    // A change outweighs use: an order that was released, put out and then changed is reported as
    // ChangedSince, not UsedUp.
    const ReleaseRefusalKind kind =
        state.released_by.isEmpty()
            ? ReleaseRefusalKind::NotReleased
            : (state.still_valid && state.used ? ReleaseRefusalKind::UsedUp
                                               : ReleaseRefusalKind::ChangedSince);
    const QString pattern = ReleaseRefusalPattern(kind);
    // The UsedUp pattern has no %2, so the editor's name would find no place in it.
    return kind == ReleaseRefusalKind::UsedUp ? pattern.arg(ident.trimmed())
                                              : pattern.arg(ident.trimmed(), entered);
}

QString ShownRelease(const ReleaseState& state, bool brief) {
    if (!state.required) {
        return {};
    }
    if (state.released_by.isEmpty()) {
        return QStringLiteral("nicht freigegeben");
    }
    if (!state.still_valid) {
        return QStringLiteral("seit der Freigabe geändert");
    }
    if (state.used) {
        return QStringLiteral("Freigabe verbraucht (ausgegeben)");
    }
    if (brief) {
        return QStringLiteral("freigegeben von %1").arg(state.released_by);
    }
    return QStringLiteral("freigegeben von %1 am %2").arg(state.released_by, state.released_at);
}
