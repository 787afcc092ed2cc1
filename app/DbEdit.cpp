/*
 * Keeps a line edit in step with one table field and marks doubtful values. ShowField writes with
 * setText, which emits textChanged but not textEdited, so showing a record runs the check again
 * without reporting it as typing. Check and note each keep their own text and leave the look to
 * ShowMarks.
 */
#include "DbEdit.h"

#include <QFocusEvent>

#include "PaymentTable.h"

DbEdit::DbEdit(PaymentTable& table, PaymentField field, QWidget* parent)
    : QLineEdit(parent), table_(table), field_(field) {
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { emit Typed(this, text); });
}

void DbEdit::ShowField() {
    setReadOnly(!table_.IsOpen());
    const QString value = table_.IsOpen() ? table_.Field(field_) : QString();
    if (text() != value) {
        setText(value);
    }
}

void DbEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // A mouse click places the cursor itself, which selecting everything would undo.
    if (event->reason() != Qt::MouseFocusReason) {
        SelectAsEntered();
    }
}

void DbEdit::SelectAsEntered() {
    if (auto_select_) {
        selectAll();
    } else if (hasSelectedText()) {
        deselect();
        end(false);
    }
}

void DbEdit::SetCheck(std::function<QString(const QString&)> check) {
    check_ = std::move(check);
    connect(this, &QLineEdit::textChanged, this, &DbEdit::Check);
    // The text already there is checked now, as textChanged comes only with the next change.
    Check(text());
}

void DbEdit::Check(const QString& text) {
    const QString problem = check_ ? check_(text) : QString();
    // While the message stays the same, typing on does not set the style sheet again.
    if (problem == problem_) {
        return;
    }
    problem_ = problem;
    ShowMarks();
}

void DbEdit::SetNote(const QString& note) {
    if (note == note_) {
        return;
    }
    note_ = note;
    ShowMarks();
}

void DbEdit::ShowMarks() {
    // Only a marked edit changes its look; one without a mark keeps the
    // window's own colours and frame. A fault of the text comes first.
    const QString& shown = problem_.isEmpty() ? note_ : problem_;
    setStyleSheet(!problem_.isEmpty() ? QStringLiteral("QLineEdit { border: 2px solid #e00000; }")
                  : !note_.isEmpty()  ? QStringLiteral("QLineEdit { border: 2px solid #ff8c00; }")
                                      : QString());
    setToolTip(shown);
    setAccessibleDescription(shown);
}
