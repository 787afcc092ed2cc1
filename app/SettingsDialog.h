#pragma once

#include <QDialog>

#include "Dialogs.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// "Einstellungen" (Alt+O): the table's place, the printer, the form's
// offsets with the calibration page, the SEPA file's options; the file
// they go into is named at the foot.
class SettingsDialog : public QDialog {
  public:
    SettingsDialog(const SettingsRequest& request, QWidget* parent);
    SettingsRequest Values() const;

  private:
    SettingsRequest request_;
    QLineEdit* daten_path_ = nullptr;
    QLineEdit* certificate_ = nullptr;
    QComboBox* printer_ = nullptr;
    QComboBox* pins_ = nullptr;
    QComboBox* full_line_ = nullptr;
    QSpinBox* offset_right_ = nullptr;
    QSpinBox* offset_down_ = nullptr;
    QLineEdit* sepa_party_ = nullptr;
    QCheckBox* basic_charset_ = nullptr;
    QLineEdit *street_ = nullptr, *building_ = nullptr, *postcode_ = nullptr, *town_ = nullptr,
              *country_ = nullptr;
    QCheckBox* file_per_block_ = nullptr;
    QCheckBox* batch_booking_ = nullptr;
};
