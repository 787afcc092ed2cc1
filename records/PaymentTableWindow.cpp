/*
 * Keeps a contiguous run of records in memory and refills it from the store when a position
 * outside it is asked for. The new range depends on where that position lies relative to the old
 * window.
 */
#include "PaymentTable.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "AppError.h"
#include "Collation.h"
#include "SaveConflict.h"
#include "Store.h"

// The rows read ahead around the current record.

namespace {

// Rows read ahead: a walk through the table reads many at a time, a jump
// only a few around its target.
constexpr qsizetype kWalkWindow = 256;
constexpr qsizetype kJumpBehind = 8;
constexpr qsizetype kJumpAhead = 24;

}  // namespace

void PaymentTable::LoadCurrent() {
    if (!FromWindow(position_)) {
        FetchWindow(position_);
    }
    current_ = *FromWindow(position_);
}

void PaymentTable::ForgetWindow() {
    window_.clear();
    window_begin_ = window_end_ = 0;
}

const PaymentRecord* PaymentTable::FromWindow(qsizetype position) const {
    if (position < window_begin_ || position >= window_end_) {
        return nullptr;
    }
    return &window_[position - window_begin_];
}

void PaymentTable::FetchWindow(qsizetype position) {
    const qsizetype size = Active().Size();
    qsizetype begin;
    qsizetype end;
    // After a jump to 1000 the window is [992, 1024); stepping on to 1024 reads [1024, 1280),
    // stepping back to 991 reads [736, 992). An emptied window ends at 0, so position 0 counts as
    // a forward walk.
    if (position == window_end_) {
        begin = position;
        end = position + kWalkWindow;
    } else if (position == window_begin_ - 1) {
        end = position + 1;
        begin = end - kWalkWindow;
    } else {
        begin = position - kJumpBehind;
        end = position + kJumpAhead;
    }
    begin = std::max<qsizetype>(begin, 0);
    end = std::min(end, size);
    ForgetWindow();
    std::vector<qint64> rowids;
    rowids.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        rowids.push_back(Active().At(i)->rowid);
    }
    // The bounds are set only after the read, so a throw leaves an empty window.
    window_ = store_->ReadRows(rowids);
    window_begin_ = begin;
    window_end_ = end;
}
