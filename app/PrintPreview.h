#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "EscpPage.h"

class Dialogs;
class QLabel;
class QPushButton;
class QScrollArea;

// The preview of one payment order: the page exactly as the printer will
// fill it, scaled to fit and zoomable, with "&Drucken", "Als PDF speichern ..."
// and "Schließen".
class PrintPreview : public QWidget {
    Q_OBJECT

  public:
    // warning, when not empty, is shown above the page: the form would not print.
    PrintPreview(std::vector<PrintedPage> pages, const QString& warning, Dialogs& dialogs,
                 std::function<void()> print, QWidget* parent);

    // The warning above the page, and the buttons below it.
    QLabel* WarningLabel() const { return warning_; }
    QPushButton* PrintButton() const { return print_button_; }
    QPushButton* PdfButton() const { return pdf_button_; }
    QPushButton* CloseButton() const { return close_button_; }
    const std::vector<PrintedPage>& Pages() const { return pages_; }

    // Zoom: 1.0 shows the paper at its true size on the screen.
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    void FitWidth();

    void SaveAsPdf();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowPages();

    std::vector<PrintedPage> pages_;
    QLabel* warning_ = nullptr;
    QPushButton* print_button_ = nullptr;
    QPushButton* pdf_button_ = nullptr;
    QPushButton* close_button_ = nullptr;
    Dialogs& dialogs_;
    std::function<void()> print_;
    QScrollArea* scroll_ = nullptr;
    QLabel* picture_ = nullptr;
    double zoom_ = 1.0;
    bool fitted_ = false;
};
