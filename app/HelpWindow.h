#pragma once

#include <QDialog>

// The program's help (F1): what each key does, the settings, the journal,
// SEPA files, invoices and statements, in a few German paragraphs. A window
// beside the form, which stays as it is.
class HelpWindow : public QDialog {
  public:
    explicit HelpWindow(QWidget* owner);
};

// The help's text, as HTML.
QString HelpHtml();
