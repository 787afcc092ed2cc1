#pragma once

#include <QLineEdit>

#include <functional>

#include "PaymentRecord.h"

class PaymentTable;

// An edit bound to one field of the table's current record: it shows the
// field, and typing into it puts the record into editing and sets the field.
class DbEdit : public QLineEdit {
    Q_OBJECT

  public:
    DbEdit(PaymentTable& table, PaymentField field, QWidget* parent);

    PaymentField Field() const { return field_; }
    // Whether the whole text is selected when the edit gets the focus
    // other than by a mouse click.
    void SetAutoSelect(bool on) { auto_select_ = on; }
    // Shows the current record's value (keeps the cursor when it is the same).
    void ShowField();
    // Selects as entering the edit by the keyboard does.
    void SelectAsEntered();
    // A check of the text as it stands: a failing one gets a red frame and
    // its German text as the tooltip; typing, saving and printing go on.
    void SetCheck(std::function<QString(const QString&)> check);
    // What the check finds wrong with the text now; empty when nothing.
    QString Problem() const { return problem_; }
    // A warning about the value that is no fault of the text (a payee's new
    // account): an orange frame and note as the tooltip, while the check
    // finds nothing wrong. Empty: none.
    void SetNote(const QString& note);
    QString Note() const { return note_; }

  signals:
    // The user changed the text; the window hands it to the table.
    void Typed(DbEdit* edit, const QString& text);

  protected:
    void focusInEvent(QFocusEvent* event) override;

  private:
    PaymentTable& table_;
    PaymentField field_;
    bool auto_select_ = true;
    std::function<QString(const QString&)> check_;
    QString problem_;
    QString note_;
    void Check(const QString& text);
    void ShowMarks();
};
