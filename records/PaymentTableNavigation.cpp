/*
 * Moves the current record by position or by key, and walks the stored rows for a caller. The
 * commands that move run Ready first, then Post to save or drop a pending change, then Go, which
 * clamps the position and loads the record. That order matters because Go leaves editing without
 * saving. When Post throws, Go is not reached.
 */
#include "PaymentTable.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "AppError.h"
#include "Collation.h"
#include "SaveConflict.h"
#include "Store.h"

// Moving through the table in the current ordering, and finding keys.

void PaymentTable::Go(qsizetype position) {
    ReleaseLock();
    at_end_ = false;
    state_ = RecordState::Browsing;
    // Tested before the clamp, which needs at least one row for a valid upper bound; Last passes
    // -1 here on an empty table.
    if (Active().Size() == 0) {
        position_ = 0;
        current_rowid_ = 0;
        current_ = PaymentRecord();
        at_end_ = true;
        emit CurrentChanged();
        return;
    }
    position_ = std::clamp<qsizetype>(position, 0, Active().Size() - 1);
    current_rowid_ = Active().At(position_)->rowid;
    LoadCurrent();
    emit CurrentChanged();
}

void PaymentTable::First() {
    Ready();
    Post();
    Go(0);
}

void PaymentTable::Last() {
    Ready();
    Post();
    Go(Active().Size() - 1);
}

void PaymentTable::Next() {
    Ready();
    Post();
    // With three rows and position_ 2, 2 + 1 >= 3 holds, so the last record stays current without
    // being reloaded.
    if (position_ + 1 >= Active().Size()) {
        at_end_ = true;
        return;
    }
    Go(position_ + 1);
}

void PaymentTable::Prior() {
    Ready();
    Post();
    Go(position_ - 1);
}

void PaymentTable::MoveTo(qsizetype position) {
    Ready();
    Post();
    Go(position);
}

bool PaymentTable::AtEnd() const {
    RequireOpen();
    return at_end_;
}

qsizetype PaymentTable::RecordCount() const {
    return open_ ? Active().Size() : 0;
}

qsizetype PaymentTable::Position() const {
    return position_;
}

PaymentRecord PaymentTable::RecordAt(qsizetype position) {
    Ready();
    if (position < 0 || position >= Active().Size()) {
        return {};
    }
    const qint64 rowid = Active().At(position)->rowid;
    // The window holds stored values, so what is being typed has to come from current_.
    if (rowid == current_rowid_ && state_ == RecordState::Editing) {
        return current_;
    }
    if (!FromWindow(position)) {
        FetchWindow(position);
    }
    return *FromWindow(position);
}

void PaymentTable::ScanWithPlaces(
    const std::vector<PaymentField>& fields,
    const std::function<void(qsizetype place, const QString* values)>& visit) {
    Ready();
    Post();
    const qsizetype count = Active().Size();
    // The store hands the rows over by ascending row id, so a list of our
    // places sorted by row id is walked alongside.
    std::vector<std::pair<qint64, qsizetype>> places;
    places.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        places.emplace_back(Active().At(i)->rowid, i);
    }
    std::sort(places.begin(), places.end());
    auto next = places.cbegin();
    store_->ScanFields(fields, [&](qint64 rowid, const QString* row) {
        // Places (3,1), (5,0), (9,2) against store rows 3, 7, 9: row 3 visits place 1, row 7 skips
        // the vanished 5 and visits nothing, row 9 visits place 2.
        while (next != places.cend() && next->first < rowid) {
            ++next;
        }
        if (next != places.cend() && next->first == rowid) {
            visit(next->second, row);
        }
    });
    Go(count - 1);
    // Has to follow Go, which clears the flag.
    at_end_ = true;
}

void PaymentTable::SelectIndex(const QString& name) {
    Ready();
    OrderingKind kind;
    if (name == QStringLiteral("IIdent")) {
        kind = OrderingKind::IIdent;
    } else if (name == QStringLiteral("IName")) {
        kind = OrderingKind::IName;
    } else {
        throw AppError(QStringLiteral("Index '%1' nicht gefunden").arg(name));
    }
    // The name is checked before this, so an unknown one leaves a pending change untouched.
    Post();
    Built(kind);
    emit AboutToResetRows();
    ordering_ = kind;
    if (current_rowid_ != 0) {
        position_ = Active().PositionOf(&entries_.At(current_rowid_));
    }
    // The window's bounds count places in the previous ordering and would now yield the wrong
    // rows.
    ForgetWindow();
    emit RowsReset();
}

OrderingKind PaymentTable::CurrentOrdering() const {
    return ordering_;
}

bool PaymentTable::FindKeyExact(const QString& text) {
    Ready();
    Post();
    const qsizetype position = Active().FindExact(text);
    if (position < 0) {
        return false;
    }
    Go(position);
    return true;
}

void PaymentTable::FindNearest(const QString& text) {
    Ready();
    Post();
    if (Active().Size() == 0) {
        return;
    }
    Go(std::min(Active().LowerBound(SortKey(text)), Active().Size() - 1));
}
