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
    if (event->reason() == Qt::MouseFocusReason) {
        return;
    }
    if (auto_select_) {
        selectAll();
    } else if (hasSelectedText()) {
        deselect();
        end(false);
    }
}
