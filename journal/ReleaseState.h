#pragma once

#include <QString>

// The group roles a login on a server may be given: who enters orders, who
// releases them, who puts them out (prints, SEPA files, GiroCodes).
inline const QString kEnterRole = QStringLiteral("ueberweis_erfassen");
inline const QString kReleaseRole = QStringLiteral("ueberweis_freigeben");
inline const QString kOutputRole = QStringLiteral("ueberweis_ausgeben");

// Where a table demands a second person's release before an order goes out:
// how one order stands.
struct ReleaseState {
    bool required = false;     // the table demands it
    QString entered_by;        // who changed the order last (the server's login)
    QString released_by;       // empty: not released
    QString released_at;       // "18.12.2026 10:42"
    bool still_valid = false;  // released, and unchanged since
    bool used = false;         // an output used the release up: the next needs a new one
    // How the releaser had a new account of a payee paid before confirmed,
    // as the server keeps it with the release; empty: none was needed.
    QString account_confirmation;

    bool AllowsOutput() const {
        return !required || (!released_by.isEmpty() && still_valid && !used);
    }
};

// Why an order may not go out: the wordings of the program and of the
// server's own check alike, with %1 for the order's ident and %2 for
// " (zuletzt geändert von NAME)" or nothing.
enum class ReleaseRefusalKind { NotReleased, ChangedSince, UsedUp };
QString ReleaseRefusalPattern(ReleaseRefusalKind kind);

// Why the order with ident may not go out, or "" when it may: "Die
// Anordnung (Ident 17) ist nicht freigegeben. Freigeben darf, wer die Rolle
// ueberweis_freigeben hat und sie nicht zuletzt selbst geändert hat
// (zuletzt geändert von anna)."
QString ReleaseRefusal(const QString& ident, const ReleaseState& state);

// The state as the lists say it: "freigegeben von bernd am 18.12.2026
// 10:42", "nicht freigegeben", "" where none is needed; brief (for the
// window's title) leaves the time out.
QString ShownRelease(const ReleaseState& state, bool brief = false);
