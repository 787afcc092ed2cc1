#pragma once

#include <QDialog>

#include "Dialogs.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "SEPA-Datei eines Tages": the date of the orders (today preset), an
// execution date of its own or each order's, the orders the file takes and
// those it leaves out with the reason, and the file's name.
class SepaDayDialog : public QDialog {
  public:
    SepaDayDialog(const SepaDayRequest& request, QWidget* parent);
    SepaDayChoice Choice() const;

  private:
    void Refresh();
    void ChooseFile();

    SepaDayRequest request_;
    QDateEdit* date_ = nullptr;
    QCheckBox* own_execution_ = nullptr;
    QDateEdit* execution_ = nullptr;
    QTreeWidget* orders_ = nullptr;
    QLabel* summary_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* write_ = nullptr;
};
